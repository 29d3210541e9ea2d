// Crash capture on POSIX: fatal signals are caught on an alternate stack and write a backtrace
// and the memory map with async-signal-safe calls only; everything else is prepared at start.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "core/cokme.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"

namespace kavlen {
namespace {

constexpr int yakalananlar[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int enCokCerceve = 128;
constexpr std::size_t yiginBoyu = 256 * 1024;

// Prepared at start; the handler only reads them.
char klasor[4096];
char adEki[256];     // "-merox-6.2.0-"
char baslik[512];    // "MEROX Masaüstü 6.2.0 çöktü\n"
char programSatiri[4200];
long utcFarki = 0;   // seconds east of UTC when the handlers were installed
alignas(16) char yigin[yiginBoyu];
std::atomic<bool> isleniyor{false};

struct Tampon {
    char b[256];
    std::size_t n = 0;
    void ekle(const char* s) {
        while (*s && n < sizeof b) b[n++] = *s++;
    }
    void sayi(unsigned long long v, int en_az = 1, unsigned taban = 10) {
        char t[32];
        int k = 0;
        do {
            unsigned d = static_cast<unsigned>(v % taban);
            t[k++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= taban;
        } while (v && k < 32);
        while (k < en_az && k < 32) t[k++] = '0';
        while (k > 0 && n < sizeof b) b[n++] = t[--k];
    }
};

void yaz(int fd, const char* s, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}
void yaz(int fd, const char* s) { yaz(fd, s, std::strlen(s)); }
void yaz(int fd, const Tampon& t) { yaz(fd, t.b, t.n); }

const char* sinyalAdi(int s) {
    switch (s) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
    }
    return "?";
}

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm): no library call.
void tarih(long long gun, int& y, unsigned& a, unsigned& g) {
    gun += 719468;
    const long long cag = (gun >= 0 ? gun : gun - 146096) / 146097;
    const unsigned dog = static_cast<unsigned>(gun - cag * 146097);
    const unsigned yoe = (dog - dog / 1460 + dog / 36524 - dog / 146096) / 365;
    const unsigned doy = dog - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    g = doy - (153 * mp + 2) / 5 + 1;
    a = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + cag * 400 + (a <= 2));
}

// "20251231-235959" in local time, with the offset taken at start.
void zamanDamgasi(Tampon& t, Tampon& okunur) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    long long s = ts.tv_sec + utcFarki;
    long long gun = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    long long saniye = s - gun * 86400;
    int y;
    unsigned a, g;
    tarih(gun, y, a, g);
    auto parca = [&](Tampon& x, bool ayrac) {
        x.sayi(static_cast<unsigned long long>(y), 4);
        if (ayrac) x.ekle("-");
        x.sayi(a, 2);
        if (ayrac) x.ekle("-");
        x.sayi(g, 2);
        x.ekle(ayrac ? " " : "-");
        x.sayi(static_cast<unsigned long long>(saniye / 3600), 2);
        if (ayrac) x.ekle(":");
        x.sayi(static_cast<unsigned long long>(saniye / 60 % 60), 2);
        if (ayrac) x.ekle(":");
        x.sayi(static_cast<unsigned long long>(saniye % 60), 2);
    };
    parca(t, false);
    parca(okunur, true);
}

void kopyala(int hedef, const char* kaynak) {
    int fd = ::open(kaynak, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char b[4096];
    for (;;) {
        ssize_t n = ::read(fd, b, sizeof b);
        if (n <= 0) break;
        yaz(hedef, b, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

void isleyici(int sinyal, siginfo_t* bilgi, void*) {
    const int eskiErrno = errno;
    if (!isleniyor.exchange(true)) {
        Tampon damga, okunur;
        zamanDamgasi(damga, okunur);
        Tampon ad;
        for (std::size_t i = 0; i < damga.n; ++i) ad.b[ad.n++] = damga.b[i];
        ad.ekle(adEki);
        ad.sayi(static_cast<unsigned long long>(::getpid()));
        ad.ekle(".txt");
        ad.b[ad.n < sizeof ad.b ? ad.n : sizeof ad.b - 1] = '\0';

        char yolu[4096 + 300];
        std::size_t k = 0;
        for (const char* p = klasor; *p && k < sizeof yolu - 1;) yolu[k++] = *p++;
        if (k < sizeof yolu - 1) yolu[k++] = '/';
        for (std::size_t i = 0; i < ad.n && k < sizeof yolu - 1; ++i) yolu[k++] = ad.b[i];
        yolu[k] = '\0';

        int fd = ::open(yolu, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            yaz(fd, baslik);
            Tampon s;
            s.ekle("sinyal: ");
            s.ekle(sinyalAdi(sinyal));
            s.ekle(" (");
            s.sayi(static_cast<unsigned long long>(sinyal));
            s.ekle("), kod ");
            s.sayi(static_cast<unsigned long long>(bilgi ? static_cast<unsigned>(bilgi->si_code) : 0u));
            if (bilgi && bilgi->si_code <= 0) {
                s.ekle(", gönderen süreç ");
                s.sayi(static_cast<unsigned long long>(bilgi->si_pid));
            } else if (bilgi) {
                s.ekle(", adres 0x");
                s.sayi(reinterpret_cast<unsigned long long>(bilgi->si_addr), 1, 16);
            }
            s.ekle("\n");
            yaz(fd, s);
            Tampon z;
            z.ekle("zaman: ");
            for (std::size_t i = 0; i < okunur.n; ++i) z.b[z.n++] = okunur.b[i];
            z.ekle("\nsüreç: ");
            z.sayi(static_cast<unsigned long long>(::getpid()));
            z.ekle(", iş parçacığı: ");
            z.sayi(static_cast<unsigned long long>(::syscall(SYS_gettid)));
            z.ekle("\n");
            yaz(fd, z);
            yaz(fd, programSatiri);
            yaz(fd, "\ngeri izleme:\n");
            void* cerceveler[enCokCerceve];
            int n = ::backtrace(cerceveler, enCokCerceve);
            ::backtrace_symbols_fd(cerceveler, n, fd);
            yaz(fd, "\nbellek haritası:\n");
            kopyala(fd, "/proc/self/maps");
            ::fsync(fd);
            ::close(fd);

            std::size_t j = 0;
            char liste[4096 + 300];
            for (const char* p = klasor; *p && j < sizeof liste - 1;) liste[j++] = *p++;
            for (const char* p = "/bildirilecek"; *p && j < sizeof liste - 1;) liste[j++] = *p++;
            liste[j] = '\0';
            int lf = ::open(liste, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (lf >= 0) {
                yaz(lf, ad.b, ad.n);
                yaz(lf, "\n");
                ::close(lf);
            }
        }
    }
    // The default action ends the process as the signal would have: the blocked signal is
    // raised again and delivered when this handler returns (a fault repeats by itself).
    ::signal(sinyal, SIG_DFL);
    ::raise(sinyal);
    errno = eskiErrno;
}

void kopyalaSinirli(char* hedef, std::size_t boy, const std::string& s) {
    std::size_t n = s.size() < boy - 1 ? s.size() : boy - 1;
    std::memcpy(hedef, s.data(), n);
    hedef[n] = '\0';
}

}  // namespace

long long surecKimligi() { return static_cast<long long>(::getpid()); }

void cokmeYakalamaKur(const Yerler& y) {
    (void)klasorOlustur(y.cokmeKlasoru());
    kopyalaSinirli(klasor, sizeof klasor, y.cokmeKlasoru());
    const Urun u = etkinUrun();
    kopyalaSinirli(adEki, sizeof adEki, "-" + u.Kod + "-" + masaustuSurum + "-");
    kopyalaSinirli(baslik, sizeof baslik, u.Ad + " " + masaustuSurum + " çöktü\n");
    auto p = programYolu();
    kopyalaSinirli(programSatiri, sizeof programSatiri, "program: " + (p ? *p : std::string("?")) + "\n");
    std::tm z = yerelZaman(std::chrono::system_clock::now());
    utcFarki = z.tm_gmtoff;

    // backtrace loads its unwinder on first use, which allocates: done now, not in a handler.
    void* cerceve[4];
    int n = ::backtrace(cerceve, 4);
    if (int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC); bos >= 0) {
        ::backtrace_symbols_fd(cerceve, n, bos);
        ::close(bos);
    }

    stack_t ss{};
    ss.ss_sp = yigin;
    ss.ss_size = sizeof yigin;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = isleyici;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : yakalananlar) ::sigaction(s, &sa, nullptr);
}

}  // namespace kavlen
