// Printers for the page: the system's list, raw jobs, and page print requests handed to the
// window. The same names on every platform; yazici_posix.cpp talks to CUPS, yazici_windows.cpp
// to the Windows spooler.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"
#include "core/json.hpp"
#include "core/kanca.hpp"
#include "core/platform.hpp"

namespace kavlen {

// A printer as the system lists it.
struct YaziciBilgi {
    std::string ad;          // as the system spells it (UTF-8)
    bool varsayilan = false;
    std::string durum;       // a state text where the system gives one, else empty
    bool duraklatildi = false;
    bool kapali = false;     // off, unplugged or set to work offline
    bool operator==(const YaziciBilgi&) const = default;
};

// The page's texts for what went wrong.
inline constexpr std::string_view yaziciYokHatasi = "Yazıcı bulunamadı: ";
inline constexpr std::string_view varsayilanYokHatasi = "Varsayılan yazıcı yok: sistemde bir yazıcıyı varsayılan yapın";
inline constexpr std::string_view duraklatildiHatasi = "Yazıcı duraklatılmış: ";
inline constexpr std::string_view kapaliHatasiYazici = "Yazıcı kapalı ya da bağlı değil: ";
inline constexpr std::string_view biriktiriciYokHatasi =
    windowsMu ? "Yazdırma hizmeti (Yazdırma Biriktiricisi) çalışmıyor" : "Yazdırma hizmeti (CUPS) çalışmıyor";
inline constexpr std::string_view yazdirmaHatasi = "Yazdırılamadı: ";

// The system's printers; the spooler's absence is an error, no printers an empty list.
Sonuc<std::vector<YaziciBilgi>> yazicilar();
// Sends `veri` unchanged as a raw job (no driver rendering) to the named printer, or to the
// default one when `yazici` is empty. Returns when the system has accepted the job.
Sonuc<void> hamYazdir(const std::string& yazici, std::string_view veri);

// The printer a job goes to: the named one, or the default for an empty name; one that is
// paused or off is refused, so no job waits unseen in its queue.
Sonuc<YaziciBilgi> yaziciSec(const std::vector<YaziciBilgi>& liste, const std::string& ad);

// A page print request of the page, with its fields read ("wrong kind counts as absent").
struct SayfaYazdirma {
    std::string yazici;         // empty: the default printer
    double genislikMm = 0;      // 0: the printer's own paper
    double yukseklikMm = 0;     // 0 with a width: a roll page of that width
    std::optional<double> kenarMm;  // all four margins; absent: the system's
    int kopya = 1;
    bool arkaPlan = false;      // print background colours and images
    bool operator==(const SayfaYazdirma&) const = default;
};
// Reads the request; a size or margin out of reason is refused with a Turkish text.
Sonuc<SayfaYazdirma> sayfaYazdirmaOku(const json& m);

// Roll pages have no height of their own: the page is as long as its content, within limits.
// The content is measured on screen; the print's pagination needs a little more, or a last
// line that ends at the page's edge goes onto a second page.
inline constexpr double ruloPayiMm = 5;
inline constexpr double enKisaRuloMm = 20;
inline constexpr double enUzunRuloMm = 3000;
double ruloYuksekligiMm(double icerikMm, double kenarMm);

// The window's page printing, set by the window library (above this one); unset, "yazdir"
// answers that this window cannot print pages.
extern Kanca<Sonuc<void>(const SayfaYazdirma& istek)> sayfaYazdirKancasi;
inline constexpr std::string_view sayfaYazdirmaYokHatasi = "Bu pencere sayfa yazdıramıyor";

}  // namespace kavlen
