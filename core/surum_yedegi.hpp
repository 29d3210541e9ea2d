// Copies of the application data taken when the program's version changes, so that a new
// version that damages the data at its first step, or does not start at all, can be undone.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/hata.hpp"
#include "core/yerler.hpp"

namespace kavlen {

// How many version-change copies stay in the backups folder; older ones are removed after a new
// copy is complete.
inline constexpr int surumYedegiSiniri = 5;

// A copy's folder in Yerler::guncellemeYedekleri: this and its time stamp.
inline constexpr const char* surumYedekleriOneki = "surum-";

struct SurumYedegi {
    std::string klasor;  // full path
    std::string onceki;  // version the data belonged to ("" when unknown)
    std::string yeni;    // version it was taken for
    std::string zaman;   // RFC 3339
    long long sira = 0;  // when, finer than the stamp: the order of copies made in one second
};

// Copies depo (without its logs) and config.php of the data folder into a new dated folder in
// the backups folder. The copy appears under its final name only when it is whole; a failure
// (a full disk) removes what was written and returns the error. Keeps the newest
// surumYedegiSiniri copies.
Sonuc<SurumYedegi> surumYedegiAl(const Yerler& y, const std::string& onceki, const std::string& yeni);
// The complete copies, newest first.
std::vector<SurumYedegi> surumYedekleri(const Yerler& y);
// Whether the data folder holds anything of the application's (config.php, or a file in depo
// outside its logs).
bool uygulamaVerisiVar(const Yerler& y);
// Puts the copy's depo and config.php back in place of the current ones; the current logs stay.
// The switch is made by renames, and tamamlanmamisGeriYukleme finishes one cut short.
Sonuc<void> surumYedeginiGeriYukle(const Yerler& y, const SurumYedegi& yedek);
void tamamlanmamisGeriYukleme(const Yerler& y);

// The version in the health mark, empty when there is none.
std::string saglikliSurum(const Yerler& y);
Sonuc<void> saglikliIsaretle(const Yerler& y, const std::string& surum);

// Left by whatever put the previous version back (the start switch after a failed update, or
// the service panel); read by that version at its next start.
struct GeriDonus {
    std::string surum;   // the version given up
    std::string onceki;  // the version started again
    std::string neden;   // "baslamadi", "saglik-yok", "elle"
    bool veriGeri = true;  // restore the copy taken for `surum`
    bool islendi = false;
    std::string zaman;
};
std::optional<GeriDonus> geriDonusOku(const Yerler& y);
Sonuc<void> geriDonusYaz(const Yerler& y, const GeriDonus& g);
// The Turkish sentence for the user about a handled return.
std::string geriDonusMetni(const GeriDonus& g, const std::string& urunAdi);

}  // namespace kavlen
