// Raw printing figure: a 4 KiB receipt from the page's "yazici.ham" request (through the
// dispatcher, as the window hands it over) until the job has come out of CUPS at the printer's
// device, against `lp -o raw` of the same bytes to the same queue, in the same run, against a
// CUPS daemon of the benchmark's own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/cups_deneme.hpp"
#include "bridge/yerlesik.hpp"
#include "core/metin.hpp"
#include "olcum_ortak.hpp"

using namespace kavlen;
using Saat = std::chrono::steady_clock;
using kavlen::olcum::ortanca;

namespace {

constexpr int turSayisi = 15;
constexpr std::size_t isBoyu = 4096;
constexpr auto isSuresi = std::chrono::seconds(30);
constexpr double hedef = 1.0;

double ms(Saat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    test::CupsDeneme cups({{"Fis", false, false, true}});
    if (!cups.hazir()) {
        std::fprintf(stderr, "CUPS başlatılamadı:\n%s\n", cups.hataGunlugu().c_str());
        return 1;
    }
    // A receipt's worth of ESC/POS: text lines, the cut and the drawer pulse at the end.
    std::string fis;
    while (fis.size() < isBoyu - 8) fis += "Urun " + std::to_string(fis.size()) + "  12,50 TL\n";
    fis.resize(isBoyu - 8, ' ');
    fis += std::string("\x1dV\x00\x1b\x70\x00\x19\xfa", 8);
    test::GeciciKlasor k{"-bench-yazici"};
    const std::string dosya = k.yol() + "/fis.bin";
    std::ofstream(dosya, std::ios::binary) << fis;
    const std::string ileti = json{{"t", "yazici.ham"}, {"n", 1}, {"b64", base64(fis)}}.dump();
    betikCalistiriciAyarla([](const std::string&) {});

    auto& dl = cups.dinleyici("Fis");
    std::size_t beklenen = 0;
    std::vector<double> biz, lp;
    for (int tur = 0; tur <= turSayisi; ++tur) {
        // Alternating which goes first, so neither always meets a warm daemon.
        for (int sira = 0; sira < 2; ++sira) {
            bool bizde = (tur + sira) % 2 == 0;
            auto b = Saat::now();
            if (bizde) sayfaIletisi(ileti, {});
            else if (std::system(("CUPS_SERVER=" + cups.sunucu() + " lp -s -o raw -d Fis " + dosya).c_str()) != 0)
                return std::fprintf(stderr, "lp başarısız\n"), 1;
            if (!dl.bekle(++beklenen, isSuresi)) return std::fprintf(stderr, "iş gelmedi\n%s", cups.hataGunlugu().c_str()), 1;
            double t = ms(Saat::now() - b);
            if (dl.isler().back() != fis) return std::fprintf(stderr, "gelen baytlar farklı\n"), 1;
            if (tur == 0) continue;  // the first round warms the daemon and the libraries up
            (bizde ? biz : lp).push_back(t);
        }
    }
    double b = ortanca(biz), l = ortanca(lp);
    std::printf("ham yazdırma 4 KiB (istekten işin CUPS'tan çıkışına, %d tur ortanca): lp -o raw %.1f ms, kavlen %.1f ms, "
                "süre oranı %.2fx (hedef <= %.1f)\n",
                turSayisi, l, b, b / l, hedef);
    return 0;
}
