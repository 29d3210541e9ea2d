#include "core/ortam.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/arkaplan.hpp"
#include "core/metin.hpp"
#include "core/ortam_ic.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yazma_uyarisi.hpp"
#include "core/yerler.hpp"

namespace fs = std::filesystem;

namespace kavlen {

namespace {
// The log's folder and the state file; the lock is only for the moment a test moves them.
std::mutex yerKilidi;
std::string gunlukKlasoruYolu, durumDosyasiYolu;
}  // namespace

void kayitYerleriniAyarla(const Yerler& y) {
    std::lock_guard l(yerKilidi);
    gunlukKlasoruYolu = y.veri.empty() ? std::string() : y.gunlukKlasoru();
    durumDosyasiYolu = y.veri.empty() ? std::string() : y.durumDosyasi();
}

namespace ortam_ic {

std::string gunlukKlasoru() {
    std::lock_guard l(yerKilidi);
    return gunlukKlasoruYolu;
}

std::string durumDosyasi() {
    std::lock_guard l(yerKilidi);
    return durumDosyasiYolu;
}

}  // namespace ortam_ic

namespace {

void yazmaHatasiGoster(const std::string& metin) {
    // A program without a console has nowhere else to print it.
    if constexpr (windowsMu) std::fprintf(stderr, "%s: %s\n", etkinUrun().Ad.c_str(), metin.c_str());
    // Not on the caller's thread: a failed write may come from the window's.
    (void)arkaPlandaCalistir("yazma hatası iletisi", [metin] { mesajKutusuGoster(etkinUrun().Ad, metin); });
}

// Told when a failure starts and again while it lasts; a write that works ends it.
YazmaUyarisi durumUyarisi, gunlukUyarisi;

constexpr const char* yazmaOnerisi =
    " Diskte yer açın ya da veri klasörünün yazılabilir olduğunu denetleyin; program çalışmaya devam ediyor.";

}  // namespace

namespace ortam_ic {

void durumYazildi() { durumUyarisi.basarili(); }

void durumYazilamadi(const Hata& h) {
    if (!durumUyarisi.basarisiz()) return;
    kayitHatasiBildirici("Program ayarları kaydedilemedi (" + h.metin + ")." + yazmaOnerisi);
}

void gunlukYazildi() { gunlukUyarisi.basarili(); }

// The append reports no cause: a small write beside the log finds it.
void gunlukYazilamadi(const std::string& dosya) {
    if (!gunlukUyarisi.basarisiz()) return;
    std::string neden = dosya;
    const std::string deneme = dosya + ".deneme";
    if (auto r = dosyaYaz(deneme, "\n"); !r) neden = r.error().metin;
    std::error_code ec;
    fs::remove(yol(deneme), ec);
    kayitHatasiBildirici("Program günlüğü yazılamadı (" + neden + ")." + yazmaOnerisi);
}

}  // namespace ortam_ic

Kanca<void(const std::string&)> kayitHatasiBildirici{yazmaHatasiGoster};

void kayitHatalariniUnut() {
    durumUyarisi.unut();
    gunlukUyarisi.unut();
    veriDenetiminiUnut();
}

}  // namespace kavlen
