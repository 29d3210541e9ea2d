#include "core/urun.hpp"

#include "kavlen_ayar.hpp"

namespace kavlen {

const std::map<std::string, Urun> urunler = {
    {"tolvex",
     {"tolvex", "TOLVEX", "Market ve mağaza kasası", "yerel", "", "#e21e26", false, false, "", false, "TOLVEX",
      "TOLVEX'i", false, "merox.sqlite"}},
    {"merox",
     {"merox", "MEROX Masaüstü", "Ön muhasebe, genel muhasebe ve ERP", "yerel", "", "#e21e26", false, false, "", false,
      "MEROX", "MEROX Masaüstü'nü", true, "merox.sqlite"}},
    {"sarno",
     {"sarno", "SARNO Kasa", "Restoran, kafe ve mağaza satış noktası", "bulut", KAVLEN_AYAR_SARNO_ADRES, "#e21e26",
      false, false, "giris", false, "SARNO", "SARNO Kasa'yı", false, "merox.sqlite"}},
    {"nuvami",
     {"nuvami", "NUVAMİ", "Kurumsal e-posta", "bulut", KAVLEN_AYAR_NUVAMI_ADRES, "#0a0f1c", false, false, "posta", true,
      "NUVAMI", "NUVAMİ'yi", true, "merox.sqlite"}},
};

const std::string urunKodu = KAVLEN_AYAR_URUN;
const std::string masaustuSurum = KAVLEN_AYAR_SURUM;
const std::string sunucuAdresi = KAVLEN_AYAR_SUNUCU;
const std::u16string pencereSinifi = u"KavlenUygulama";
TekYuva<bool> kapatIstegi;

Urun etkinUrun() {
    auto it = urunler.find(urunKodu);
    return it != urunler.end() ? it->second : urunler.at("tolvex");
}

int urunSabitPortu(const std::string& kod) {
    if (kod == "tolvex") return 47811;
    if (kod == "merox") return 47812;
    return 0;
}

}  // namespace kavlen
