// Figures of the loopback servers, driven by bench/calistir.sh:
//   sun                       the wizard's server over the real program parts; prints "PORT TOKEN",
//                             serves until standard input closes
//   baslangic PROGRAM TUR     start of the built program to its application window (stand-in
//                             browser), against a bare `php -S` accepting its first connection,
//                             and against that plus the same stand-in browser started at once
//   oldur PROGRAM TUR         PHP of a running program killed, until the port answers again
//   sel PID PORT N            N connections that send a POST header and never the body: the
//                             server's threads and memory before, during and after, and when they end
// Times are in seconds, one figure per line, for the script to compare.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "program/baglanti.hpp"
#include "server/sunucu.hpp"
#include "wizard/sihirbaz.hpp"
#include "olcum_ortak.hpp"
#include "surecler.hpp"

using namespace kavlen;
using kavlen::olcum::baglanir;
using kavlen::olcum::ortanca;
using kavlen::test::phpSurecleri;
namespace fs = std::filesystem;
using Saat = std::chrono::steady_clock;

namespace {

const std::string kaynak = KAVLEN_KAYNAK_KLASORU;
const std::string derleme = KAVLEN_DERLEME_KLASORU;

double sn(Saat::duration d) { return std::chrono::duration<double>(d).count(); }

// Polls every 200 µs until `kosul` holds; false after `sure`.
template <class F>
bool bekle(F kosul, std::chrono::seconds sure = std::chrono::seconds(30)) {
    auto son = Saat::now() + sure;
    while (!kosul()) {
        if (Saat::now() > son) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::string sistemPhp() {
    for (const auto& d : bol(ortamDegiskeni("PATH"), ':'))
        if (!d.empty() && fs::exists(d + "/php")) return d + "/php";
    return {};
}

// A data folder with the reference application set up, as after the first run's wizard.
struct Kurulum {
    std::string kok, veri, klasor;
    int port = 0;
    Kurulum() {
        kok = (fs::temp_directory_path() / ("kavlen-olcum-" + std::to_string(::getpid()))).string();
        veri = kok + "/veri";
        klasor = kok + "/k";
        fs::create_directories(veri + "/depo");
        fs::create_directories(veri + "/gunluk");
        fs::create_directories(klasor + "/bin");
        Yerler y = Yerler::veriIle(veri);
        y.uygulama = kaynak + "/examples/app";
        kayitYerleriniAyarla(y);
        yerelSunucu.yerleriAyarla(y);
        port = bosPort();
        (void)durumGuncelle([&](Durum& d) { d.Port = port; });
        json kur = {{"kip", "masaustu"}, {"urun", etkinUrun().Kod}, {"firma", "Ölçüm"}, {"ad", "Ayşe Yılmaz"},
                    {"eposta", "a@b.tr"},  {"parola", "uzun-bir-parola-9"}, {"telefon", "0212 000 00 00"}};
        json r = yerelSunucu.cli("kur", kur);
        if (!bayrakUye(r, "ok")) std::fprintf(stderr, "kurulum: %s\n", r.dump().c_str());
        fs::copy_file(derleme + "/sahte/tarayici_sahte", klasor + "/bin/chromium", fs::copy_options::overwrite_existing);
        fs::create_symlink(sistemPhp(), klasor + "/bin/php");
    }
    ~Kurulum() {
        std::error_code ec;
        fs::remove_all(kok, ec);
    }
    std::string kayit() const { return klasor + "/tarayici.txt"; }
    std::string bitir() const { return klasor + "/bitir"; }
    std::shared_ptr<Surec> programiBaslat(const std::string& program) const {
        SurecAyar s;
        s.program = program;
        s.ortamEk = {{"KAVLEN_VERI", veri},
                     {"KAVLEN_UYGULAMA", kaynak + "/examples/app"},
                     {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"XDG_RUNTIME_DIR", klasor},
                     {"PATH", klasor + "/bin"},
                     {"KAVLEN_SAHTE_KAYIT", kayit()},
                     {"KAVLEN_SAHTE_BITIR", bitir()}};
        // The window is the stand-in browser's, also when this runs on a desktop.
        s.ortamSil = {"DISPLAY", "WAYLAND_DISPLAY"};
        auto p = surecBaslat(s);
        return p ? *p : nullptr;
    }
    void temizle() const {
        std::error_code ec;
        fs::remove(kayit(), ec);
        fs::remove(bitir(), ec);
    }
};

int baslangic(const std::string& program, int tur) {
    Kurulum k;
    std::vector<double> biz, php, phpPencere;
    for (int i = 0; i < tur; ++i) {
        k.temizle();
        auto t0 = Saat::now();
        auto p = k.programiBaslat(program);
        // A program that ended without a window is reported at once, with what held the port.
        if (!p || !bekle([&] { return fs::exists(k.kayit()) || p->bitti(); }) || !fs::exists(k.kayit())) {
            std::fprintf(stderr, "program açılmadı; günlüğü:\n");
            for (const auto& g : fs::directory_iterator(k.veri + "/gunluk"))
                if (std::ifstream f(g.path()); f) std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(f), {}).c_str());
            return 1;
        }
        biz.push_back(sn(Saat::now() - t0));
        std::ofstream(k.bitir()) << "0";
        if (!p->bekle(std::chrono::seconds(15))) p->sonlandir();
        // Its PHP ends with it; the port must be free for the next round.
        (void)bekle([&] { return !baglanir(k.port); }, std::chrono::seconds(5));

        SurecAyar a;
        a.program = sistemPhp();
        int port = bosPort();
        a.argumanlar = {"-S", "127.0.0.1:" + std::to_string(port), kaynak + "/examples/app/merox-router.php"};
        a.klasor = kaynak + "/examples/app";
        auto t1 = Saat::now();
        auto s = surecBaslat(a);
        if (!s || !bekle([&] { return baglanir(port); })) {
            std::fprintf(stderr, "php -S dinlemedi\n");
            return 1;
        }
        php.push_back(sn(Saat::now() - t1));
        // The least a host can do next: the same stand-in browser, started at once.
        k.temizle();
        SurecAyar t;
        t.program = k.klasor + "/bin/chromium";
        t.argumanlar = {"--app=http://127.0.0.1:" + std::to_string(port) + "/"};
        t.ortamEk = {{"KAVLEN_SAHTE_KAYIT", k.kayit()}, {"KAVLEN_SAHTE_BITIR", k.bitir()}};
        auto b = surecBaslat(t);
        if (!b || !bekle([&] { return fs::exists(k.kayit()); })) {
            std::fprintf(stderr, "tarayıcı açılmadı\n");
            return 1;
        }
        phpPencere.push_back(sn(Saat::now() - t1));
        std::ofstream(k.bitir()) << "0";
        if (!(*b)->bekle(std::chrono::seconds(5))) (*b)->sonlandir();
        (*s)->sonlandir();
        (void)(*s)->bekle(std::chrono::seconds(5));
    }
    std::printf("%.4f %.4f %.4f\n", ortanca(biz), ortanca(php), ortanca(phpPencere));
    return 0;
}

int oldur(const std::string& program, int tur) {
    Kurulum k;
    k.temizle();
    auto p = k.programiBaslat(program);
    if (!p || !bekle([&] { return fs::exists(k.kayit()); })) {
        std::fprintf(stderr, "program açılmadı\n");
        return 1;
    }
    std::vector<double> sureler;
    for (int i = 0; i < tur; ++i) {
        // Apart by more than the least interval of restarts: each death is a first one.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        auto pidler = phpSurecleri(k.port);
        if (pidler.size() != 1) {
            std::fprintf(stderr, "php süreci bulunamadı\n");
            break;
        }
        auto t0 = Saat::now();
        ::kill(pidler[0], SIGKILL);
        if (!bekle([&] {
                auto simdi = phpSurecleri(k.port);
                return simdi.size() == 1 && simdi[0] != pidler[0] && baglanir(k.port);
            })) {
            std::fprintf(stderr, "yeniden sunmadı\n");
            break;
        }
        sureler.push_back(sn(Saat::now() - t0));
    }
    std::ofstream(k.bitir()) << "0";
    if (!p->bekle(std::chrono::seconds(15))) p->sonlandir();
    if (sureler.empty()) return 1;
    std::printf("%.4f %.4f %.4f\n", ortanca(sureler), *std::min_element(sureler.begin(), sureler.end()),
                *std::max_element(sureler.begin(), sureler.end()));
    return 0;
}

int sun() {
    Kurulum k;
    auto jeton = yeniJeton();
    if (!jeton) return 1;
    auto s = std::make_shared<Sihirbaz>("kurulum", *jeton, gercekKaynaklar(yerelSunucu.yerler()));
    auto r = SihirbazSunucusu::ac(s);
    if (!r) return 1;
    std::printf("%d %s\n", (*r)->port(), jeton->c_str());
    std::fflush(stdout);
    std::string satir;
    while (std::getline(std::cin, satir)) {
    }
    (*r)->kapat();
    return 0;
}

struct SurecDurumu {
    long long is = 0, bellekKiB = 0;
};

SurecDurumu surecDurumu(int pid) {
    SurecDurumu d;
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string satir;
    while (std::getline(f, satir)) {
        if (satir.starts_with("Threads:")) d.is = std::stoll(satir.substr(8));
        if (satir.starts_with("VmRSS:")) d.bellekKiB = std::stoll(satir.substr(6));
    }
    return d;
}

int sel(int pid, int port, int n) {
    auto once = surecDurumu(pid);
    const std::string bas = "POST /bilgi HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n";
    std::vector<int> soketler;
    for (int i = 0; i < n; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) break;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::send(s, bas.data(), bas.size(), MSG_NOSIGNAL) < 0) {
            ::close(s);
            continue;
        }
        soketler.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto sirasinda = surecDurumu(pid);
    // Which connections the server has ended (refused beyond the cap, or timed out).
    auto acikKalan = [&] {
        int acik = 0;
        for (int s : soketler) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) {
                ++acik;
                continue;
            }
            char b[512];
            ssize_t r = ::recv(s, b, sizeof b, MSG_DONTWAIT);
            if (r > 0) {
                // A refusal reply: the close follows it.
                if (::recv(s, b, sizeof b, MSG_DONTWAIT) != 0) ++acik;
            }
        }
        return acik;
    };
    int bekleyen = acikKalan();
    auto t0 = Saat::now();
    bool bitti = bekle([&] { return acikKalan() == 0; }, std::chrono::seconds(60));
    double sure = sn(Saat::now() - t0) + 1.0;
    auto sonra = surecDurumu(pid);
    for (int s : soketler) ::close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto bos = surecDurumu(pid);
    // sent held threads_before threads_during rss_before rss_during time_to_all_closed threads_after rss_after rss_idle
    std::printf("%zu %d %lld %lld %lld %lld %s %lld %lld %lld\n", soketler.size(), bekleyen, once.is, sirasinda.is,
                once.bellekKiB, sirasinda.bellekKiB, bitti ? std::to_string(sure).c_str() : "-1", sonra.is,
                sonra.bellekKiB, bos.bellekKiB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 1 && a[0] == "sun") return sun();
    if (a.size() == 3 && a[0] == "baslangic") return baslangic(a[1], std::stoi(a[2]));
    if (a.size() == 3 && a[0] == "oldur") return oldur(a[1], std::stoi(a[2]));
    if (a.size() == 4 && a[0] == "sel") return sel(std::stoi(a[1]), std::stoi(a[2]), std::stoi(a[3]));
    std::fprintf(stderr, "kullanım: sunucu_olcum sun | baslangic PROGRAM TUR | oldur PROGRAM TUR | sel PID PORT N\n");
    return 2;
}
