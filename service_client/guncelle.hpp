// Update check and installation, and the technician's service login state.
#pragma once
#include <chrono>
#include <string>

#include "core/hata.hpp"
#include "core/json.hpp"
#include "core/kanca.hpp"

namespace kavlen {

struct Yerler;

struct GuncellemeBilgisi {
    bool Var = false;
    std::string Surum;
    std::string Baslik;
    std::string Notlar;
    bool Zorunlu = false;
    bool Indirilebilir = false;
    std::string Mesaj;
    std::string Sha256;
};

// The record as the wizard page reads it: empty texts and a false "zorunlu" left out.
json guncellemeJson(const GuncellemeBilgisi& b);
// The record from a check reply; members of the wrong kind count as empty/false.
GuncellemeBilgisi guncellemeBilgisiCoz(const json& yanit);

// The expected Authenticode signer of update installers, from the build settings; empty means
// the SHA-256 check alone. Read when an update is installed; tests replace it.
extern std::string guncellemeImzacisi;

// Run after the installer of version `surum` is verified and before it starts: stops what uses
// the data and copies it. An error stops the update (the installer is not started).
extern Kanca<Sonuc<void>(const Yerler& y, const std::string& surum)> guncellemeOncesiKancasi;

void servisKoduAyarla(const std::string& kod);
std::string servisKodu();
// How long a technician's service login lasts.
inline constexpr std::chrono::hours servisOturumuSuresi{4};
// A service login is open while the stored end time lies in the future, and no further ahead
// than a login lasts.
bool servisAcik();
json guncellemeIstegi();
Sonuc<GuncellemeBilgisi> guncellemeDenetle(const Yerler& y);
// Checks, downloads, verifies and starts the installer; no error means it was started.
Sonuc<void> guncellemeUygula(const Yerler& y);

// The installer's path in the data folder for a version, or an error when the version text
// could lead the file out of the data folder or is no valid file name on Windows.
Sonuc<std::string> guncellemeDosyasi(const Yerler& y, const std::string& surum);

}  // namespace kavlen
