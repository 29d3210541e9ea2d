// The ZIP writer against our own reader and, where they are installed, unzip and bsdtar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/zip_yaz.hpp"
#include "server/zip.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

namespace fs = std::filesystem;
using test::dosyaIcerigi;

std::string gurultu(std::size_t n, unsigned x) {
    std::string s(n, '\0');
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace

// Empty, small, larger than one buffer (both compressible and not), a name with Turkish letters
// in a folder, a file from the disk and the first bytes of one: each comes back unchanged.
TEST(ZipYaz, OkuyucumuzVeDisAraclarAyniIcerigiGorur) {
    test::GeciciKlasor k("-zip-yaz-ğüş");
    const std::string kaynak = k.yol() + "/kaynak.bin";
    const std::string buyuk = gurultu(300000, 7);
    ASSERT_TRUE(dosyaYaz(kaynak, buyuk));
    const std::vector<std::pair<std::string, std::string>> bellek = {
        {"bos.txt", ""},
        {"kisa.txt", "merhaba\n"},
        {"gunluk/2025-03 günlük.log", std::string(500000, 'a') + "son\n"},
        {"gurultu.bin", gurultu(200000, 3)},
    };
    const std::string arsiv = k.yol() + "/tanı.zip";
    {
        ZipYazici z(arsiv);
        for (const auto& [ad, veri] : bellek) ASSERT_TRUE(z.ekle(ad, veri)) << ad;
        ASSERT_TRUE(z.dosyaEkle("dosyadan/tam.bin", kaynak));
        ASSERT_TRUE(z.dosyaEkle("dosyadan/bas.bin", kaynak, 1000));
        EXPECT_FALSE(dosyaVar(arsiv)) << "visible before it is whole";
        ASSERT_TRUE(z.bitir());
    }
    EXPECT_FALSE(dosyaVar(arsiv + ".yaziliyor"));

    const std::string acilan = k.yol() + "/acilan";
    ASSERT_TRUE(zipAc(arsiv, acilan));
    for (const auto& [ad, veri] : bellek) EXPECT_EQ(dosyaIcerigi(acilan + "/" + ad), veri) << ad;
    EXPECT_EQ(dosyaIcerigi(acilan + "/dosyadan/tam.bin"), buyuk);
    EXPECT_EQ(dosyaIcerigi(acilan + "/dosyadan/bas.bin"), buyuk.substr(0, 1000));

    for (const auto& [arac, arg] : {std::pair<const char*, const char*>{"unzip", "-tq"}, {"bsdtar", "-tf"}}) {
        const std::string p = yoldaBul(arac);
        if (p.empty()) continue;
        SurecAyar a;
        a.program = p;
        a.argumanlar = {arg, arsiv};
        a.ciktiYakala = a.hataYakala = true;
        auto r = surecCalistir(a, std::chrono::seconds(30));
        ASSERT_TRUE(r) << arac;
        EXPECT_EQ(r->cikisKodu, 0) << arac << ": " << r->cikti;
        if (std::string(arac) == "bsdtar") {
            for (const char* ad : {"gunluk/2025-03 günlük.log", "dosyadan/bas.bin", "bos.txt"})
                EXPECT_NE(r->cikti.find(ad), std::string::npos) << r->cikti;
        }
    }
}

// A failure leaves no archive and no temporary file behind, and is reported by bitir too.
TEST(ZipYaz, HataArsivBirakmaz) {
    test::GeciciKlasor k;
    const std::string arsiv = k.yol() + "/a.zip";
    ZipYazici z(arsiv);
    ASSERT_TRUE(z.ekle("a.txt", "a"));
    auto r = z.dosyaEkle("yok.txt", k.yol() + "/yok.txt");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tur, HataTuru::dosyaAcma);
    // A missing source is the caller's to decide on: the archive goes on.
    ASSERT_TRUE(z.bitir());
    ASSERT_TRUE(zipAc(arsiv, k.yol() + "/ac"));
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/ac/a.txt"), "a");

    ZipYazici y(k.yol() + "/klasor-yok/b.zip");
    EXPECT_FALSE(y.ekle("a.txt", "a"));
    EXPECT_FALSE(y.bitir());
    EXPECT_FALSE(dosyaVar(k.yol() + "/klasor-yok/b.zip"));
}

}  // namespace kavlen
