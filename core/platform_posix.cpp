#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/zaman.hpp"

extern char** environ;

namespace kavlen {
namespace {

// strerror_r comes in two shapes: GNU returns the text, XSI fills the buffer and returns 0.
[[maybe_unused]] std::string strerrorSonucu(const char* metin, const char*, int) { return metin; }
[[maybe_unused]] std::string strerrorSonucu(int r, const char* tampon, int kod) {
    return r == 0 ? std::string(tampon) : "hata " + std::to_string(kod);
}

}  // namespace

std::string errnoMetni(int kod) {
    if (const char* t = errnoTurkce(kod)) return t;
    char b[256] = {0};
    return strerrorSonucu(strerror_r(kod, b, sizeof b), b, kod);
}

std::string hataKoduMetni(const std::error_code& ec) { return errnoMetni(ec.value()); }

AcikDosya dosyaAc(const std::string& y, const char* kip) { return AcikDosya(std::fopen(y.c_str(), kip)); }

bool dosyaKonumla(std::FILE* f, std::uint64_t konum) {
    static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed");
    return fseeko(f, static_cast<off_t>(konum), SEEK_SET) == 0;
}

bool calistirilabilirMi(const std::string& y) {
    struct stat st;
    return ::stat(y.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(y.c_str(), X_OK) == 0;
}

std::tm tmParcala(std::time_t s, bool yerel) {
    std::tm tm{};
    if (yerel) localtime_r(&s, &tm);
    else gmtime_r(&s, &tm);
    return tm;
}

Sonuc<std::string> programYolu() {
    char b[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", b, PATH_MAX);
    if (n <= 0) return hata("program yolu bulunamadı: " + errnoMetni(errno));
    b[n] = 0;
    char gercek[PATH_MAX + 1];
    if (realpath(b, gercek)) return std::string(gercek);
    return std::string(b, n);
}

std::string yerelVeriTabani() {
    std::string x = ortamDegiskeni("XDG_DATA_HOME");
    if (!x.empty()) return yolTemizle(x);
    return yolBirlestir({ortamDegiskeni("HOME"), ".local", "share"});
}

std::string ortamDegiskeni(const char* ad) {
    const char* v = std::getenv(ad);
    return v ? std::string(v) : std::string();
}

namespace {
std::string tekOrnekKilidi(const std::string& kod) {
    std::string kok = ortamDegiskeni("XDG_RUNTIME_DIR");
    if (kok.empty()) kok = ortamDegiskeni("TMPDIR");
    if (kok.empty()) kok = "/tmp";
    return yolBirlestir({kok, "Kavlen-" + kod + ".kilit"});
}
}  // namespace

bool ornekCalisiyor(const std::string& kod) {
    std::string y = tekOrnekKilidi(kod);
    int fd = open(y.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool tutuluyor = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);  // closing drops a lock taken just now
    return tutuluyor;
}

bool tekOrnekAl(const std::string& kod) {
    std::string kok = ortamDegiskeni("XDG_RUNTIME_DIR");
    if (kok.empty()) kok = ortamDegiskeni("TMPDIR");
    if (kok.empty()) kok = "/tmp";
    std::string y = yolBirlestir({kok, "Kavlen-" + kod + ".kilit"});
    int fd = open(y.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock file possible: behave as the first instance
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;  // the descriptor stays open for the life of the process
}

std::vector<long long> oneGetirmeIzniVer(const std::u16string&) { return {}; }

namespace {
// Runs a dialog program and waits for it; its exit status, or -1.
int diyalogCalistir(std::vector<std::string> arg) {
    std::vector<char*> argv;
    for (auto& a : arg) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

void mesajKutusuGoster(const std::string& baslik, const std::string& metin, const std::string& adres) {
    std::cerr << baslik << ": " << metin << (adres.empty() ? "" : "\n" + adres) << std::endl;
    if (ortamDegiskeni("DISPLAY").empty() && ortamDegiskeni("WAYLAND_DISPLAY").empty()) return;
    std::string t = adres.empty() ? metin : metin + "\n\n" + adres;
    if (std::string z = yoldaBul("zenity"); !z.empty()) {
        if (adres.empty()) {
            (void)diyalogCalistir({z, "--error", "--no-wrap", "--no-markup", "--ok-label=Tamam", "--title=" + baslik,
                                   "--text=" + t});
            return;
        }
        if (diyalogCalistir({z, "--question", "--no-wrap", "--no-markup", "--icon-name=dialog-error",
                             "--ok-label=Sayfayı aç", "--cancel-label=Kapat", "--title=" + baslik, "--text=" + t}) == 0)
            if (std::string x = yoldaBul("xdg-open"); !x.empty()) (void)diyalogCalistir({x, adres});
    } else if (std::string k = yoldaBul("kdialog"); !k.empty()) {
        (void)diyalogCalistir({k, "--title", baslik, "--error", t});
    }
}

Sonuc<void> klasorOlustur(const std::string& y) {
    std::string yt = yolTemizle(y);
    std::string birikim;
    for (std::size_t i = 0; i <= yt.size(); ++i) {
        if (i < yt.size() && yt[i] != '/') continue;
        std::string parca = yt.substr(0, i);
        if (parca.empty()) continue;
        if (mkdir(parca.c_str(), 0700) != 0 && errno != EEXIST) return hata("mkdir " + parca + ": " + errnoMetni(errno));
    }
    struct stat st;
    if (stat(yt.c_str(), &st) != 0) return hata("mkdir " + yt + ": " + errnoMetni(errno));
    if (!S_ISDIR(st.st_mode)) return hata("mkdir " + yt + ": " + errnoMetni(ENOTDIR));
    return {};
}

namespace {
Sonuc<void> yaz(const std::string& y, std::string_view icerik, bool diskeKadar) {
    int fd = open(y.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return hata("open " + y + ": " + errnoMetni(errno));
    std::size_t yazilan = 0;
    while (yazilan < icerik.size()) {
        ssize_t n = write(fd, icerik.data() + yazilan, icerik.size() - yazilan);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int e = errno;
            close(fd);
            return hata("write " + y + ": " + errnoMetni(e));
        }
        yazilan += static_cast<std::size_t>(n);
    }
    if (diskeKadar && fsync(fd) != 0) {
        int e = errno;
        close(fd);
        return hata("sync " + y + ": " + errnoMetni(e));
    }
    if (close(fd) != 0) return hata("close " + y + ": " + errnoMetni(errno));
    return {};
}
}  // namespace

Sonuc<void> dosyaYaz(const std::string& y, std::string_view icerik) { return yaz(y, icerik, true); }

Sonuc<void> isaretYaz(const std::string& y, std::string_view icerik) { return yaz(y, icerik, false); }

Sonuc<void> yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
    if (rename(kaynak.c_str(), hedef.c_str()) != 0) return hata("rename " + kaynak + " " + hedef + ": " + errnoMetni(errno));
    return {};
}

bool dosyayaEkle(const std::string& y, std::string_view satir) {
    int fd = open(y.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ssize_t n = write(fd, satir.data(), satir.size());
    close(fd);
    return n == static_cast<ssize_t>(satir.size());
}

void konsolaYaz(const std::string& metin) {
    std::cout << metin << std::flush;
}

DosyaKilidi::DosyaKilidi(const std::string& y) {
    int fd = open(y.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return;
        }
    }
    tutamak_ = fd;
}

DosyaKilidi::~DosyaKilidi() {
    if (tutamak_ != -1) close(static_cast<int>(tutamak_));  // closing releases the lock
}

std::vector<std::string> komutSatiri(int argc, char** argv) {
    std::vector<std::string> a;
    for (int i = 1; i < argc; ++i) a.emplace_back(argv[i]);
    return a;
}

}  // namespace kavlen
