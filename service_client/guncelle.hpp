// Update check and installation, and the technician's service login state.
#pragma once
#include <string>

#include "core/hata.hpp"
#include "core/json.hpp"

namespace kavlen {

struct GuncellemeBilgisi {
    bool Var = false;
    std::string Surum;
    std::string Notlar;
    bool Zorunlu = false;
    bool Indirilebilir = false;
    std::string Sha256;
};

void servisKoduAyarla(const std::string& kod);
std::string servisKodu();
bool servisAcik();
json guncellemeIstegi();
Sonuc<GuncellemeBilgisi> guncellemeDenetle();
Sonuc<void> guncellemeUygula();

}  // namespace kavlen
