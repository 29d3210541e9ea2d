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

inline void ortamKoy(const char* ad, const char* deger) {
#ifdef _WIN32
    _putenv_s(ad, deger ? deger : "");
#else
    if (deger) setenv(ad, deger, 1);
    else unsetenv(ad);
#endif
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

// A data folder of its own for one test; the program log is read back from it.
class VeriKlasoru {
public:
    VeriKlasoru() : eski_(veriKlasoru) {
        veriKlasoru = k_.yol();
        std::filesystem::create_directories(kavlen::yol(yolBirlestir({veriKlasoru, "gunluk"})));
    }
    ~VeriKlasoru() { veriKlasoru = eski_; }
    const std::string& yol() const { return k_.yol(); }
    std::string dosya(const char* ad) const { return yolBirlestir({k_.yol(), ad}); }
    bool var(const char* ad) const { return dosyaVar(dosya(ad)); }
    std::string gunlukMetni() const { return dosyaIcerigi(sonGunluk(yolBirlestir({k_.yol(), "gunluk"}))); }

private:
    GeciciKlasor k_{"-pencere-Gülşen"};
    std::string eski_;
};

}  // namespace kavlen::test
