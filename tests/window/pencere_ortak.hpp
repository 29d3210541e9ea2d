// Helpers shared by the window tests.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"

namespace kavlen {
// The embedded window's markers by the names the data folder holds them under; a running
// window's marker carries its profile and process ("yerlesik.calisiyor.uygulama.1234"), the
// bare name is the one earlier versions left.
inline constexpr const char* calisiyorIsareti = "yerlesik.calisiyor";
inline constexpr const char* cokmeIsareti = "yerlesik.cokme";
inline constexpr const char* kapaliIsareti = "yerlesik.kapali";
}  // namespace kavlen

namespace kavlen::test {

// The running-window markers in the folder, by name.
inline std::vector<std::string> calisiyorIsaretleri(const std::string& klasor) {
    std::vector<std::string> l;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(kavlen::yol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = kavlen::yolMetni(it->path().filename());
        if (ad.starts_with(calisiyorIsareti)) l.push_back(ad);
    }
    std::sort(l.begin(), l.end());
    return l;
}
inline std::vector<std::string> calisiyorIsaretleri(const VeriKlasoru& v) { return calisiyorIsaretleri(v.yol()); }


inline void dosyaKoy(const std::string& y, const std::string& icerik) {
    std::filesystem::create_directories(kavlen::yol(y).parent_path());
    std::ofstream f(kavlen::yol(y), std::ios::binary);
    f << icerik;
}

inline PencereAyar pencereAyari(std::string adres, std::string profil, bool tamEkr = false, bool kiosk = false,
                               int genislik = 0, int yukseklik = 0) {
    PencereAyar a;
    a.Adres = std::move(adres);
    a.Profil = std::move(profil);
    a.TamEkr = tamEkr;
    a.Kiosk = kiosk;
    a.Genislik = genislik;
    a.Yukseklik = yukseklik;
    a.Yerler = etkinYerler();
    return a;
}

// Runs `ac` (a window's whole run) with a close asked before the window could be reached, as a
// close that comes while the window is still opening. Returns whether the window closed by that
// request; when it was lost, the window is closed from outside after 15 s so the test can end.
template <class Ac>
bool acilirkenKapatilir(Ac ac) {
    std::atomic<bool> dondu{false}, kayboldu{false};
    PencereAcilisi acilis;
    pencereKapat();
    std::thread bekci([&] {
        for (int i = 0; i < 150 && !dondu; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (!dondu) {
            kayboldu = true;
            pencereKapat();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    ac();
    dondu = true;
    bekci.join();
    return !kayboldu;
}

}  // namespace kavlen::test
