// Start figures of the embedded window on a display (tests/gtk/ekranda.sh gives one):
//   exec -> the application page's load event, ours against a bare WebKitGTK viewer opened
//           on the same page of an already running bare `php -S` (PHP's start hidden behind
//           the engine's would make them equal), and beside it the sequential peer (bare
//           `php -S` started, and the moment it accepts, the bare viewer);
//   exec -> the first window mapped on the display, ours against the bare viewer's;
//   resident memory of the host process (not the engine's web process) with the page open,
//           against the bare viewer's.
//   acilis_olcum PROGRAM GOSTERICI KAYNAK   (KAVLEN_BENCH_TUR rounds, default 5)
// The page reports its own load event (performance.timeOrigin + now(), wall clock) to a
// wrapper around the application's router, the same for every contender.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "olcum_ortak.hpp"

namespace fs = std::filesystem;
using kavlen::olcum::baglanir;
using kavlen::olcum::ortanca;

namespace {

constexpr auto sinir = std::chrono::seconds(30);

double simdiMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- first window mapped: every MapNotify of a top-level window on the display ------------

std::mutex haritaKilidi;
std::vector<double> eslemeler;  // wall clock, ms

void eslemeleriIzle() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "ekran açılamadı\n");
        std::exit(1);
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    std::thread([d] {
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) {
                std::lock_guard l(haritaKilidi);
                eslemeler.push_back(simdiMs());
            }
        }
    }).detach();
}

double ilkEslemeSonra(double t0) {
    std::lock_guard l(haritaKilidi);
    for (double t : eslemeler)
        if (t >= t0) return t;
    return 0;
}

// ---- processes ---------------------------------------------------------------------------

pid_t baslat(const std::vector<std::string>& arg, const std::vector<std::string>& ortam, const std::string& klasor = {}) {
    pid_t p = fork();
    if (p == 0) {
        if (!klasor.empty() && chdir(klasor.c_str()) != 0) _exit(127);
        for (const auto& o : ortam) putenv(const_cast<char*>(o.c_str()));
        int bos = open("/dev/null", O_RDWR);
        dup2(bos, 0);
        dup2(bos, 1);
        dup2(bos, 2);
        std::vector<char*> a;
        for (const auto& s : arg) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    return p;
}

void bitir(pid_t p) {
    if (p <= 0) return;
    kill(p, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(p, nullptr, WNOHANG) == p) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
}

int bosPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

long yerlesikBellekKb(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/status");
    std::string s;
    while (std::getline(f, s))
        if (s.rfind("VmRSS:", 0) == 0) return std::strtol(s.c_str() + 6, nullptr, 10);
    return 0;
}

std::string oku(const std::string& y) {
    std::ifstream f(y, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The page's load time (wall clock, ms) once it has reported; 0 after the limit.
double yuklemeBekle(const std::string& dosya, pid_t izlenen) {
    auto son = std::chrono::steady_clock::now() + sinir;
    while (std::chrono::steady_clock::now() < son) {
        std::string m = oku(dosya);
        if (!m.empty() && m.back() == '\n') return std::strtod(m.c_str(), nullptr);
        if (izlenen > 0 && waitpid(izlenen, nullptr, WNOHANG) == izlenen) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
}

int calistir(const std::string& komut) { return std::system(komut.c_str()); }

// The last word of the program's "--surum" line: the version its server hands the application.
std::string surumu(const std::string& program) {
    std::string satir;
    if (FILE* f = popen(("'" + program + "' --surum").c_str(), "r")) {
        char t[256];
        while (std::fgets(t, sizeof t, f)) satir += t;
        pclose(f);
    }
    while (!satir.empty() && std::isspace(static_cast<unsigned char>(satir.back()))) satir.pop_back();
    return satir.substr(satir.find_last_of(' ') + 1);
}

// The router wrapper: /__yuklendi writes the reported time; every page gets the reporting script.
constexpr const char* sarmalayici = R"PHP(<?php
if (parse_url($_SERVER['REQUEST_URI'] ?? '', PHP_URL_PATH) === '/__yuklendi') {
    file_put_contents(__DIR__ . '/yuklendi.txt', ($_GET['t'] ?? '0') . "\n", FILE_APPEND | LOCK_EX);
    header('Cache-Control: no-store');
    return true;
}
ob_start(static fn(string $b): string => str_replace('</body>',
    "<script>addEventListener('load',function(){fetch('/__yuklendi?t='+(performance.timeOrigin+performance.now()))})</script></body>", $b));
return require __DIR__ . '/merox-router-asil.php';
)PHP";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "kullanım: acilis_olcum PROGRAM GOSTERICI KAYNAK\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]), gosterici = fs::absolute(argv[2]), kaynak = fs::absolute(argv[3]);
    const int tur = std::getenv("KAVLEN_BENCH_TUR") ? std::atoi(std::getenv("KAVLEN_BENCH_TUR")) : 5;
    char sablon[] = "/tmp/kavlen-acilis.XXXXXX";
    const std::string kok = mkdtemp(sablon);
    const std::string app = kok + "/app", veri = kok + "/veri", calisma = kok + "/calisma";
    fs::copy(kaynak + "/examples/app", app, fs::copy_options::recursive);
    fs::rename(app + "/merox-router.php", app + "/merox-router-asil.php");
    std::ofstream(app + "/merox-router.php") << sarmalayici;
    fs::create_directories(veri + "/depo");
    fs::create_directories(calisma);
    const int port = bosPort();
    std::ofstream(veri + "/durum.json") << "{\"port\":" << port << "}\n";
    if (calistir("printf '%s' '{\"kip\":\"masaustu\",\"urun\":\"merox\",\"firma\":\"Ölçüm\",\"ad\":\"Ayşe Yılmaz\","
                 "\"eposta\":\"a@b.tr\",\"parola\":\"uzun-bir-parola-9\",\"telefon\":\"0212 000 00 00\"}' | "
                 "MEROX_CONFIG=" + veri + "/config.php MEROX_DEPO=" + veri + "/depo MEROX_URUN=merox php " + app +
                 "/cli/masaustu.php kur >/dev/null") != 0) {
        std::fprintf(stderr, "uygulama kurulamadı\n");
        return 1;
    }
    const std::string rapor = app + "/yuklendi.txt";
    // The bare php -S serves the page ours does: the set-up application with its data, as our
    // server's environment points it there (without it the page is the "not set up" one).
    const std::vector<std::string> uygulamaOrtami = {"MEROX_CONFIG=" + veri + "/config.php", "MEROX_DEPO=" + veri + "/depo",
                                                     "MEROX_URUN=merox", "MEROX_MASAUSTU_SURUM=" + surumu(program)};
    eslemeleriIzle();

    // The figures of one contender that opens a window, one value a counted round.
    struct Pencereli {
        std::vector<double> yuk, esl, bel;
    };
    Pencereli bizim, yalin;
    std::vector<double> sirali;
    // The engines' helper processes outlive their window for a moment: each contender starts on a
    // quiet machine, and the order turns every round.
    auto dinlen = [] { std::this_thread::sleep_for(std::chrono::milliseconds(800)); };
    bool sayilir = false;
    // A window process `p` started at `t0`: its page's load, its first window on the display and
    // its memory with the page open; the process is ended either way.
    auto penceresiniOlc = [&](pid_t p, double t0, Pencereli& o) -> bool {
        double y = yuklemeBekle(rapor, p);
        if (y == 0) {
            bitir(p);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        long bel = yerlesikBellekKb(p);
        double e = ilkEslemeSonra(t0);
        bitir(p);
        if (sayilir) {
            o.yuk.push_back(y - t0);
            o.esl.push_back(e ? e - t0 : 0);
            o.bel.push_back(static_cast<double>(bel));
        }
        return true;
    };
    // Ours: exec of the program, which starts PHP and the window itself.
    auto biz = [&]() -> bool {
        fs::remove(rapor);
        double t0 = simdiMs();
        pid_t p = baslat({program}, {"KAVLEN_VERI=" + veri, "KAVLEN_UYGULAMA=" + app, "KAVLEN_SUNUCU=http://127.0.0.1:9",
                                     "XDG_RUNTIME_DIR=" + calisma});
        bool ok = penceresiniOlc(p, t0, bizim);
        for (int j = 0; j < 500 && baglanir(port); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ok;
    };
    // The bare viewer on a bare php -S that is already serving.
    auto gosterme = [&]() -> bool {
        int p2 = bosPort();
        std::string adres = "http://127.0.0.1:" + std::to_string(p2) + "/";
        pid_t php = baslat({"php", "-S", "127.0.0.1:" + std::to_string(p2), app + "/merox-router.php"}, uygulamaOrtami, app);
        for (int j = 0; j < 5000 && !baglanir(p2); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dinlen();
        fs::remove(rapor);
        double t0 = simdiMs();
        bool ok = penceresiniOlc(baslat({gosterici, adres}, {}), t0, yalin);
        bitir(php);
        return ok;
    };
    // The sequential peer: bare php -S, and the moment it accepts, the bare viewer.
    auto sirayla = [&]() -> bool {
        int p3 = bosPort();
        std::string adres = "http://127.0.0.1:" + std::to_string(p3) + "/";
        fs::remove(rapor);
        double t0 = simdiMs();
        pid_t php = baslat({"php", "-S", "127.0.0.1:" + std::to_string(p3), app + "/merox-router.php"}, uygulamaOrtami, app);
        while (!baglanir(p3) && simdiMs() - t0 < 10000) std::this_thread::sleep_for(std::chrono::microseconds(250));
        pid_t g = baslat({gosterici, adres}, {});
        double y = yuklemeBekle(rapor, g);
        bitir(g);
        bitir(php);
        if (y == 0) return false;
        if (sayilir) sirali.push_back(y - t0);
        return true;
    };
    struct Yarismaci {
        const char* ad;
        std::function<bool()> f;
    };
    std::vector<Yarismaci> sira = {{"programın", biz}, {"göstericinin", gosterme}, {"sıralı eşin", sirayla}};
    // Round 0 warms the caches of both engines and is not counted.
    for (int i = 0; i <= tur; ++i) {
        sayilir = i > 0;
        for (std::size_t k = 0; k < sira.size(); ++k) {
            const auto& y = sira[(k + static_cast<std::size_t>(i)) % sira.size()];
            dinlen();
            if (!y.f()) {
                std::fprintf(stderr, "%s sayfası yüklenmedi\n", y.ad);
                fs::remove_all(kok);
                return 1;
            }
        }
    }
    fs::remove_all(kok);

    const double by = ortanca(bizim.yuk), gy = ortanca(yalin.yuk), sy = ortanca(sirali);
    const double be = ortanca(bizim.esl), ge = ortanca(yalin.esl);
    const double bb = ortanca(bizim.bel), gb = ortanca(yalin.bel);
    std::printf("açılış → uygulama sayfasının load olayı (%d tur, ortanca): kavlen %.1f ms, çalışan php -S üzerinde yalın "
                "WebKitGTK göstericisi %.1f ms, oran %.2fx (hedef <= 1.05)\n",
                tur, by, gy, by / gy);
    std::printf("  sıralı eş (yalın php -S, kabul edince yalın gösterici): %.1f ms, oran %.2fx\n", sy, by / sy);
    std::printf("açılış → ilk pencere ekranda: kavlen %.1f ms, yalın gösterici %.1f ms, oran %.2fx (hedef <= 0.5)\n", be, ge,
                be / ge);
    std::printf("sayfa açıkken ana sürecin yerleşik belleği: kavlen %.1f MiB, yalın gösterici %.1f MiB, oran %.2fx "
                "(hedef <= 1.2)\n",
                bb / 1024, gb / 1024, bb / gb);
    return 0;
}
