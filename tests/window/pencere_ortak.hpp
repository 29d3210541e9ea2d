// Helpers shared by the window tests.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"

namespace kavlen::test {

inline std::string dosyaIcerigi(const std::string& y) {
    std::ifstream f(kavlen::yol(y), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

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
    return a;
}

}  // namespace kavlen::test
