// Folders, log and state in a folder whose name is not ASCII, through the wide Win32 calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"
#include "test_ortak.hpp"

using namespace kavlen;

TEST(WindowsOrtam, TurkceKlasorAdlari) {
    test::GeciciKlasor k;
    const std::string veriKlasoru = yolBirlestir({k.yol(), "Gülşen Çağrı", "Kavlen", "MEROX"});
    test::VeriKoru veri(veriKlasoru);
    ASSERT_TRUE(klasorOlustur(yolBirlestir({veriKlasoru, "gunluk"})));
    EXPECT_TRUE(std::filesystem::is_directory(yol(veriKlasoru)));
    // The folder name must reach the file system as written, not through the ANSI code page.
    bool bulundu = false;
    for (auto& e : std::filesystem::directory_iterator(yol(k.yol())))
        bulundu |= e.path().filename().wstring() == L"G\u00fcl\u015fen \u00c7a\u011fr\u0131";
    EXPECT_TRUE(bulundu);

    Durum d;
    d.ServisBitis = "2025-03-01T14:05:09+03:00";
    d.Port = 47812;
    ASSERT_TRUE(durumGuncelle([&](Durum& x) { x = d; }));
    EXPECT_EQ(durumOku(), d);

    gunluk("yerel sunucu yeniden başlatılıyor");
    std::string son = sonGunluk(yolBirlestir({veriKlasoru, "gunluk"}));
    ASSERT_FALSE(son.empty());
    EXPECT_TRUE(bitiyor(kuyruk(son, 1), " yerel sunucu yeniden başlatılıyor"));

    // The runtime under the data folder wins over the one beside the program.
    const std::string programKlasoru = yolBirlestir({k.yol(), "Program Dosyaları"});
    const Yerler y = Yerler::veriIle(veriKlasoru, programKlasoru);
    for (const auto& kok : {programKlasoru, veriKlasoru}) {
        ASSERT_TRUE(klasorOlustur(yolBirlestir({kok, "php"})));
        std::ofstream(yol(yolBirlestir({kok, "php", "php.exe"}))) << "x";
    }
    EXPECT_EQ(y.phpYolu(), yolBirlestir({veriKlasoru, "php", "php.exe"}));
    EXPECT_NE(y.phpYolu().find('\\'), std::string::npos);
    std::filesystem::remove(yol(yolBirlestir({veriKlasoru, "php", "php.exe"})));
    EXPECT_EQ(y.phpYolu(), yolBirlestir({programKlasoru, "php", "php.exe"}));
}

TEST(WindowsOrtam, TekOrnekMutexi) {
    std::string kod = "test-" + std::to_string(GetCurrentProcessId());
    EXPECT_TRUE(tekOrnekAl(kod));
    EXPECT_FALSE(tekOrnekAl(kod));  // the mutex now exists: a second start is not the first
}

TEST(WindowsOrtam, ProgramYoluBuProgram) {
    auto p = programYolu();
    ASSERT_TRUE(p);
    EXPECT_TRUE(bitiyor(harfKatla(*p), "test_core.exe")) << *p;
}
