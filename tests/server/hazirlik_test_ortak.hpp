// Shared by the preparation tests of every platform.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "server/hazirlik.hpp"
#include "server/phpini.hpp"
#include "server/test_sunucu.hpp"
#include "server/zip_yazici.hpp"
#include "test_ortak.hpp"

namespace kavlen {
inline namespace hazirlik_test {

namespace fs = std::filesystem;
using test::GeciciKlasor;
using test::dosyaIcerigi;
using test::TestIstek;
using test::TestSunucu;
using test::TestYanit;
using test::ZipGirdisi;

inline void dosyaKoy(const std::string& p, const std::string& icerik) {
    fs::create_directories(yol(p).parent_path());
    std::ofstream(yol(p), std::ios::binary) << icerik;
}

inline std::string sahtePhp() {
    return dosyaIcerigi(std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/php_surum/" + phpProgramAdi);
}

// A package shaped like PHP for Windows around our stand-in program; no intl DLL in it.
inline std::string paket(const std::string& surum) {
    static const std::string php = sahtePhp();
    std::vector<ZipGirdisi> g = {{.ad = phpProgramAdi, .veri = php}, {.ad = "php8.dll", .veri = "dll"},
                                 {.ad = "surum.txt", .veri = surum}};
    for (const char* e : {"curl", "mbstring", "openssl", "pdo_sqlite", "sqlite3", "opcache"})
        g.push_back({.ad = std::string("ext/php_") + e + ".dll", .veri = e, .tanimlayici = true});
    return test::zipYap(g);
}

struct Rapor {
    std::string adim;
    int yuzde;
    bool operator==(const Rapor&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rapor& r) { return o << r.yuzde << " " << r.adim; }

class HazirlikTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sahtePhp().empty()) << "stand-in php not built";
        eskiPath_ = ortamDegiskeni("PATH");
        // The system's php on PATH would end every run at its first step.
        if constexpr (!windowsMu) test::ortamKoy("PATH", "/kavlen-yok");
        test::ortamKoy("KAVLEN_PHP_SITESI", site.adres(""));
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        hazirlik.calisiyor = hazirlik.tamam = false;
        hazirlik.adim = hazirlik.hata = "";
        hazirlik.yuzde = 0;
        hazirlik.izleyici = [this](const std::string& a, int y) { raporlar.push_back({a, y}); };
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> l(hazirlik.kilit);
            hazirlik.izleyici = nullptr;
        }
        test::ortamKoy("PATH", eskiPath_);
        for (const char* d : {"KAVLEN_PHP_SITESI", "KAVLEN_SAHTE_PHP_CIKTI", "KAVLEN_SAHTE_PHP_KOD"}) test::ortamKoy(d, "");
    }
    std::string veriPhp(const char* ad = "") { return veri.yol() + "/php/" + ad; }
    std::string logMetni() { return dosyaIcerigi(gunlukDosyasi(std::chrono::system_clock::now())); }

    test::VeriKlasoru veri{"-veri-Gülşen"};
    GeciciKlasor program{"-program"};
    // The folders the preparation works in: this test's data and program folders.
    Yerler yer = Yerler::veriIle(veri.yol(), program.yol());
    std::vector<Rapor> raporlar;
    // Serves what `yanitla` says; the default is a listing that must not be needed.
    std::function<TestYanit(const TestIstek&)> yanitla = [](const TestIstek&) { return TestYanit::metin(404, ""); };
    TestSunucu site{[this](const TestIstek& i) { return yanitla(i); }};

private:
    std::string eskiPath_;
};

}  // namespace hazirlik_test
}  // namespace kavlen
