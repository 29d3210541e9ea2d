#include "server/indir.hpp"

#include <filesystem>
#include <system_error>

#include "core/indir.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "server/hazirlik.hpp"

namespace kavlen {

namespace {

constexpr std::chrono::minutes indirmeSuresi{30};
constexpr int enCokYonlendirme = 10;
constexpr long long mebibayt = 1024 * 1024;

}  // namespace

Sonuc<void> indir(const std::string& adres, const std::string& hedef, const std::string& beklenenOzet,
                  const std::string& etiket, int basYuzde, int sonYuzde) {
    HttpIstek istek;
    istek.adres = adres;
    IndirmeAyari ayar;
    ayar.sure = indirmeSuresi;
    ayar.enCokYonlendirme = enCokYonlendirme;
    ayar.ilerleme = [&](long long alinan, long long bildirilen) {
        if (bildirilen <= 0) return;
        hazirlik.yaz(bicimle("%s (%d / %d MB)", {etiket, alinan / mebibayt, bildirilen / mebibayt}),
                     static_cast<int>(basYuzde + (sonYuzde - basYuzde) * alinan / bildirilen));
    };
    auto r = dosyaIndir(istek, hedef, ayar);
    if (!r) {
        switch (r.error().tur) {
            case HataTuru::baglanti: return hata(etiket + ": bağlantı kurulamadı");
            case HataTuru::kesildi: return hata(etiket + ": indirme yarıda kesildi");
            default: return std::unexpected(r.error());  // the system's text about the file
        }
    }
    if (!r->dosya) return hata(bicimle("%s: sunucu %d döndürdü", {etiket, r->bas.durum}));

    if (beklenenOzet.empty()) return {};
    if (!esitHarfsiz(r->ozet, beklenenOzet)) {
        std::error_code ec;
        std::filesystem::remove(yol(hedef), ec);
        return hata(etiket + ": dosya doğrulanamadı (SHA-256 tutmadı)");
    }
    return {};
}

}  // namespace kavlen
