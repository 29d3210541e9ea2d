// Folders, the program log and the persisted state file.
#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/hata.hpp"
#include "core/kanca.hpp"

namespace kavlen {

struct Yerler;

// ---- folders ---------------------------------------------------------------------------
std::string veriKoku();
// The program as a shell finds it on PATH, or empty: a name with a folder in it is taken as it
// is; on Windows "name.exe" is tried before "name" when the name has no extension.
std::string yoldaBul(std::string_view program);
// Joins with the platform separator and cleans the result (no doubled or trailing separator).
std::string yolBirlestir(std::initializer_list<std::string_view> parcalar);
std::string yolTemizle(std::string_view yol);
bool dosyaVar(const std::string& yol);

// ---- where the log and the state file are -----------------------------------------------
// Every part writes the log and reads the state, so these two are set once by the program at
// start, from its Yerler, rather than handed to each (tests point them at a folder of their
// own). Until then the log drops its lines and the state reads as empty.
void kayitYerleriniAyarla(const Yerler& y);

// ---- program log -----------------------------------------------------------------------
// A value of a log line: %s text, %d integer, %v error text or true/false.
struct GunlukDeger {
    std::variant<std::string, long long, bool> d;
    GunlukDeger(std::string s) : d(std::move(s)) {}
    GunlukDeger(std::string_view s) : d(std::string(s)) {}
    GunlukDeger(const char* s) : d(std::string(s)) {}
    GunlukDeger(const Hata& h) : d(h.metin) {}
    GunlukDeger(bool b) : d(b) {}
    GunlukDeger(int i) : d(static_cast<long long>(i)) {}
    GunlukDeger(long i) : d(static_cast<long long>(i)) {}
    GunlukDeger(long long i) : d(i) {}
    GunlukDeger(unsigned i) : d(static_cast<long long>(i)) {}
    GunlukDeger(unsigned long i) : d(static_cast<long long>(i)) {}
    GunlukDeger(unsigned long long i) : d(static_cast<long long>(i)) {}
};
std::string bicimle(std::string_view bicim, const std::vector<GunlukDeger>& degerler);
void gunlukYaz(std::string_view mesaj);
// The same at a given time (the month file follows `t`).
void gunlukYaz(std::string_view mesaj, std::chrono::system_clock::time_point t);
// Appends one line to the month's log; never fails towards the caller.
template <class... A>
void gunluk(std::string_view bicim, A&&... degerler) {
    gunlukYaz(bicimle(bicim, {GunlukDeger(std::forward<A>(degerler))...}));
}
// Told when the state file, the log or the data folder stops taking writes, and again while
// it lasts (yazma_uyarisi.hpp): the text names the cause. By default a message box (also on
// standard error on POSIX); the program shows it over the page while a window is open.
extern Kanca<void(const std::string& metin)> kayitHatasiBildirici;
// Forgets that they were told (tests).
void kayitHatalariniUnut();
// Path of the month file for a point in time (for tests and readers).
std::string gunlukDosyasi(std::chrono::system_clock::time_point t);
std::string sonGunluk(const std::string& klasor);
std::string kuyruk(const std::string& yol, int n);
// Removes the month files of `klasor` (YYYY-MM.log) more than `ay` months before the month of
// `simdi`; other files stay. Done once at start.
void eskiGunlukleriSil(const std::string& klasor, std::chrono::system_clock::time_point simdi, int ay = 12);

// A failure that repeats: the first line of a streak is written at once, the repeats are only
// counted, and the count is written once when the streak ends (another message, `sessizlik`
// without a repeat, or bitir).
class GunlukSerisi {
public:
    explicit GunlukSerisi(std::chrono::milliseconds sessizlik);
    ~GunlukSerisi();
    GunlukSerisi(const GunlukSerisi&) = delete;
    GunlukSerisi& operator=(const GunlukSerisi&) = delete;

    void yaz(std::string_view mesaj);
    template <class... A>
    void yaz(std::string_view bicim, A&&... degerler) {
        yaz(std::string_view(bicimle(bicim, {GunlukDeger(std::forward<A>(degerler))...})));
    }
    // Ends the streak when it has been quiet for `sessizlik`.
    void yokla();
    void bitir();

private:
    void bitirKilitli();
    std::mutex m_;
    std::chrono::milliseconds sessizlik_;
    std::string mesaj_;
    long long sayi_ = 0;
    std::chrono::steady_clock::time_point son_{};
};

// ---- state file ------------------------------------------------------------------------
struct Durum {
    std::string ServisBitis;
    std::string SonGuncelleme;
    std::optional<bool> Kiosk;
    std::optional<bool> TamEkran;
    std::optional<bool> TamEkrBaslat;
    long long Port = 0;
    bool operator==(const Durum&) const = default;
};

std::string durumDosyasi();
std::string durumMetni(const Durum& d);
Durum durumCoz(std::string_view metin);
Durum durumOku();
// While one lives on a thread, durumOku there reads the file once and answers the later calls
// from that reading (a write through durumYaz or durumGuncelle on the thread replaces it): one
// request of the wizard reads the state file at most once.
class DurumOkumaKapsami {
public:
    DurumOkumaKapsami();
    ~DurumOkumaKapsami();
    DurumOkumaKapsami(const DurumOkumaKapsami&) = delete;
    DurumOkumaKapsami& operator=(const DurumOkumaKapsami&) = delete;
};
Sonuc<void> durumYaz(const Durum& d);
// Read, change and write back under durumKilidi and a lock file shared with other processes.
Sonuc<void> durumGuncelle(const std::function<void(Durum&)>& degisiklik);

}  // namespace kavlen
