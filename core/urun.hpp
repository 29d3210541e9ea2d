// The product catalogue and the build identity.
#pragma once
#include <map>
#include <string>

#include "core/esz.hpp"

namespace kavlen {

struct Urun {
    std::string Kod;
    std::string Ad;
    std::string Aciklama;
    std::string Kip;  // "yerel" or "bulut"
    std::string BulutAdres;
    std::string Renk;
    bool Kiosk = false;
    bool TamEkran = false;
    std::string Baslangic;
    bool Tepside = false;
    std::string Klasor;
    // The name with its accusative suffix ("... açın" texts): Turkish vowel harmony and the
    // buffer letter depend on how the name is read aloud, so it is written out per product.
    std::string Belirtme;
    // Outside kiosk mode window.print() opens the print dialog (office products); otherwise it
    // prints silently to the default printer, as a till expects.
    bool YazdirmaPenceresi = false;
    // The application's database file in its storage folder.
    std::string VeriTabani;
};

extern const std::map<std::string, Urun> urunler;
extern const std::string urunKodu;
extern const std::string masaustuSurum;
// The build's vendor service address; KAVLEN_SUNUCU replaces it in the program's Yerler.
extern const std::string sunucuAdresi;
// Window class name, zero-terminated UTF-16.
extern const std::u16string pencereSinifi;
// One-slot close request: sent after an update has been handed over.
extern TekYuva<bool> kapatIstegi;

// A copy of the build product's row; tolvex when the build's code is unknown.
Urun etkinUrun();
// Fixed local server port of a product; 0 for the hosted ones.
int urunSabitPortu(const std::string& kod);

}  // namespace kavlen
