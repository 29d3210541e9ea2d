// The program log: one line per event in the month's file of the log folder.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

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
// Path of the month file for a point in time (for tests and readers).
std::string gunlukDosyasi(std::chrono::system_clock::time_point t);
std::string sonGunluk(const std::string& klasor);
std::string kuyruk(const std::string& yol, int n);
// Removes the month files of `klasor` (YYYY-MM.log) more than `ay` months before the month of
// `simdi`; other files stay. Done once at start.
void eskiGunlukleriSil(const std::string& klasor, std::chrono::system_clock::time_point simdi, int ay = 12);

}  // namespace kavlen
