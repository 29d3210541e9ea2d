// Benchmark helper: a loopback file server, a timed download + verify with memory growth, the
// PHP-shaped archive builder and a timed unpack. bench/calistir.sh compares these with the peer tools.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "core/ozet.hpp"
#include "server/indir.hpp"
#include "server/test_sunucu.hpp"
#include "server/zip.hpp"
#include "server/zip_yazici.hpp"

using namespace kavlen;

namespace {

using Saat = std::chrono::steady_clock;

long long durumDegeri(const char* ad) {
    std::ifstream f("/proc/self/status");
    std::string satir;
    while (std::getline(f, satir))
        if (satir.rfind(ad, 0) == 0) return std::atoll(satir.c_str() + std::strlen(ad)) * 1024;
    return -1;
}

double saniye(Saat::time_point bas) { return std::chrono::duration<double>(Saat::now() - bas).count(); }

int sunucu(const char* dosya) {
    std::ifstream f(dosya, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string govde = s.str();
    test::TestSunucu t([&](const test::TestIstek& i) {
        return test::TestYanit::metin(200, i.hedef == "/kucuk" ? std::string("k") : govde);
    });
    std::cout << t.port() << std::endl;
    // Serves until the script closes our standard input.
    std::string satir;
    while (std::getline(std::cin, satir)) {
    }
    return 0;
}

int indirOlc(const char* adres, const char* hedef, const char* ozet) {
    // One small download first: the transport's one-time set-up (TLS library, resolver) is not
    // what a download costs.
    std::string kucuk = adres;
    kucuk = kucuk.substr(0, kucuk.rfind('/')) + "/kucuk";
    (void)indir(kucuk, std::string(hedef) + ".kucuk", "", "indir", 0, 100);
    std::remove((std::string(hedef) + ".kucuk").c_str());
    long long once = durumDegeri("VmRSS:");
    // Resets the peak resident size, so VmHWM afterwards is the download's own peak.
    std::ofstream("/proc/self/clear_refs") << "5";
    auto bas = Saat::now();
    auto r = indir(adres, hedef, ozet, "indir", 0, 100);
    double t = saniye(bas);
    long long tepe = durumDegeri("VmHWM:");
    if (!r) {
        std::cerr << r.error().metin << "\n";
        return 1;
    }
    std::printf("%.4f %lld\n", t, tepe - once);
    return 0;
}

// About 300 entries and 90 MiB unpacked, like PHP for Windows: a few large DLLs, many small ones.
int paketYap(const char* hedef) {
    std::mt19937_64 r(42);
    std::vector<test::ZipGirdisi> g;
    auto veri = [&](std::size_t n) {
        std::string s(n, '\0');
        // Code-like data: stretches of noise between repeated runs, deflating to roughly 40 %.
        for (std::size_t i = 0; i < n;) {
            std::size_t parca = std::min<std::size_t>(n - i, 64 + r() % 512);
            if (r() % 2) {
                for (std::size_t k = 0; k < parca; ++k) s[i + k] = static_cast<char>(r());
            } else {
                char c = static_cast<char>(r());
                for (std::size_t k = 0; k < parca; ++k) s[i + k] = static_cast<char>(c + (k % 8));
            }
            i += parca;
        }
        return s;
    };
    const std::size_t buyukler[] = {30u << 20, 12u << 20, 8u << 20, 6u << 20, 4u << 20};
    std::size_t toplam = 0;
    for (std::size_t i = 0; i < std::size(buyukler); ++i) {
        g.push_back({.ad = "lib" + std::to_string(i) + ".dll", .veri = veri(buyukler[i])});
        toplam += buyukler[i];
    }
    g.push_back({.ad = "php.exe", .veri = veri(150000)});
    for (int i = 0; g.size() < 300; ++i) {
        std::size_t n = toplam < (90u << 20) ? 20000 + r() % 200000 : 2000;
        std::string ad = i % 3 ? "ext/php_e" + std::to_string(i) + ".dll" : "extras/ssl/f" + std::to_string(i) + ".txt";
        g.push_back({.ad = ad, .veri = veri(n)});
        toplam += n;
    }
    test::zipYaz(std::string(hedef), g);
    std::printf("%zu %zu\n", g.size(), toplam);
    return 0;
}

int acOlc(const char* zip, const char* hedef) {
    auto bas = Saat::now();
    auto r = zipAc(zip, hedef);
    double t = saniye(bas);
    if (!r) {
        std::cerr << r.error().metin << "\n";
        return 1;
    }
    std::printf("%.4f\n", t);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string k = argc > 1 ? argv[1] : "";
    if (k == "sunucu" && argc == 3) return sunucu(argv[2]);
    if (k == "indir" && argc == 5) return indirOlc(argv[2], argv[3], argv[4]);
    if (k == "paket" && argc == 3) return paketYap(argv[2]);
    if (k == "ac" && argc == 4) return acOlc(argv[2], argv[3]);
    std::cerr << "kullanım: kavlen_bench sunucu DOSYA | indir ADRES HEDEF OZET | paket ZIP | ac ZIP KLASOR\n";
    return 2;
}
