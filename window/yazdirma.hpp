// Page printing of the embedded window. What is printed where, and whether window.print()
// asks the user, is decided here; the platform files only measure the page and print a plan.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/yazici.hpp"
#include "core/hata.hpp"
#include "core/urun.hpp"

namespace kavlen {

// One print as the platform carries it out.
struct YazdirmaPlani {
    std::string yazici;          // the system's name; the default printer's own name when none was asked for
    bool varsayilanYazici = false;  // the page named no printer
    double genislikMm = 0;       // 0: the printer's own paper (then yukseklikMm is 0 too)
    double yukseklikMm = 0;
    bool rulo = false;           // the height comes from the page's content
    std::optional<double> kenarMm;
    int kopya = 1;
    bool arkaPlan = false;
    bool operator==(const YazdirmaPlani&) const = default;
};

// The printer is checked against the system's list (unknown, paused, off, no default).
Sonuc<YazdirmaPlani> yazdirmaPlani(const SayfaYazdirma& istek, const std::vector<YaziciBilgi>& yazicilar);

// The two things a platform does on the window thread; each answers through its callback
// exactly once (later on the window thread too).
struct YazdirmaIlkelleri {
    // The height of the current document's content, in millimetres at 96 px per inch.
    std::function<void(std::function<void(Sonuc<double>)> bitti)> icerikYuksekligiMm;
    // Prints the current document by the plan, without a dialog; answers when the system has the job.
    std::function<void(const YazdirmaPlani& plan, std::function<void(Sonuc<void>)> bitti)> yazdir;
};

// A page print request, from a message task: the plan, a roll measured, the print, and the
// wait for the system's answer. `uiDa` queues work for the window thread (false: no window).
inline constexpr std::chrono::seconds sayfaYazdirmaSuresi{90};
Sonuc<void> sayfaYazdirmaCalistir(const SayfaYazdirma& istek, const std::vector<YaziciBilgi>& yazicilar,
                                  const YazdirmaIlkelleri& ilkeller,
                                  const std::function<bool(std::function<void()>)>& uiDa,
                                  std::chrono::milliseconds sure = sayfaYazdirmaSuresi);

// window.print() of the page: silent (to the default printer) unless the product keeps the
// print dialog for its office users outside kiosk mode.
bool pencereYazdirmaSessiz(bool kiosk, const Urun& urun);

// Serves the page's "yazdir" requests with this window's primitives (the printers listed at
// each request); sayfaYazdirmayiKaldir ends that when the window goes.
void sayfaYazdirmayiKur(YazdirmaIlkelleri ilkeller, std::function<bool(std::function<void()>)> uiDa);
void sayfaYazdirmayiKaldir();
// Where those requests get the printer list: unset, the system's; tests put theirs here.
extern Kanca<Sonuc<std::vector<YaziciBilgi>>()> yazicilarKancasi;
// window.print() in the window: true when it is printed silently to the default printer (queued
// behind the page's other prints), false when the platform's print dialog is to be shown.
bool pencereYazdirIstegi(bool kiosk);

inline constexpr std::string_view yazdirmaZamanAsimi = "Yazdırma yanıt vermedi: yazıcıyı ve yazdırma hizmetini denetleyin";
inline constexpr std::string_view pencereKapandiYazdirma = "Pencere kapandı, sayfa yazdırılamadı";

}  // namespace kavlen
