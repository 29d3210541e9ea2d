// The crash folder: names that sort by time, the report at the next start, the bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/cokme.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

void bos(const std::string& ad) { ASSERT_TRUE(dosyaYaz(yolBirlestir({test::etkinYerler().cokmeKlasoru(), ad}), "x")); }

std::vector<std::string> adlar() {
    std::vector<std::string> v;
    for (const auto& y : cokmeDosyalari(test::etkinYerler())) v.push_back(yolMetni(yol(y).filename()));
    return v;
}

}  // namespace

TEST(Cokme, DosyaAdiZamanUrunVeSurumTasir) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    auto an = std::chrono::system_clock::from_time_t(std::mktime(&t));
    EXPECT_EQ(cokmeDosyaAdi(an, 42, "txt"), "20250301-090507-" + etkinUrun().Kod + "-" + masaustuSurum + "-42.txt");
}

// Each listed crash is logged once with its path; a second start reports nothing more. The
// folder keeps the newest crashes (both files of one crash count as one), room left for one
// more, and leaves other files alone.
TEST(Cokme, BildirimBirKezVeKlasorSinirli) {
    test::VeriKlasoru v;
    ASSERT_TRUE(klasorOlustur(test::etkinYerler().cokmeKlasoru()));
    const std::string ek = "-" + etkinUrun().Kod + "-6.1.0-1";
    for (int i = 1; i <= 7; ++i) {
        std::string g = "2025030" + std::to_string(i) + "-120000" + ek;
        bos(g + ".dmp");
        bos(g + ".txt");
    }
    bos("baska.txt");
    ASSERT_TRUE(dosyaYaz(cokmeBildirimDosyasi(test::etkinYerler()), "20250306-120000" + ek + ".dmp\n20250307-120000" + ek + ".txt\n"));

    oncekiCokmeleriBildir(test::etkinYerler());
    std::string g = v.gunlukMetni();
    for (const char* ad : {"20250306-120000", "20250307-120000"})
        EXPECT_NE(g.find("önceki çalışma çöktü: " + yolBirlestir({test::etkinYerler().cokmeKlasoru(), std::string(ad) + ek})),
                  std::string::npos)
            << g;
    EXPECT_FALSE(dosyaVar(cokmeBildirimDosyasi(test::etkinYerler())));
    std::vector<std::string> beklenen;
    for (int i = 4; i <= 7; ++i)
        for (const char* u : {".dmp", ".txt"}) beklenen.push_back("2025030" + std::to_string(i) + "-120000" + ek + u);
    EXPECT_EQ(adlar(), beklenen);
    EXPECT_TRUE(dosyaVar(yolBirlestir({test::etkinYerler().cokmeKlasoru(), "baska.txt"})));
    EXPECT_EQ(sonCokme(test::etkinYerler()), "20250307-120000" + ek + ".txt");

    oncekiCokmeleriBildir(test::etkinYerler());
    EXPECT_EQ(v.gunlukMetni(), g);
}

TEST(Cokme, KlasorBosken) {
    test::VeriKlasoru v;
    oncekiCokmeleriBildir(test::etkinYerler());
    EXPECT_EQ(sonCokme(test::etkinYerler()), "");
    EXPECT_TRUE(cokmeDosyalari(test::etkinYerler()).empty());
    EXPECT_EQ(v.gunlukMetni(), "");
}
