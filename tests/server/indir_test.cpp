#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/metin.hpp"
#include "core/ozet.hpp"
#include "server/hazirlik.hpp"
#include "server/indir.hpp"
#include "server/test_sunucu.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

namespace fs = std::filesystem;
using test::GeciciKlasor;
using test::dosyaIcerigi;
using test::GovdeKipi;
using test::TestIstek;
using test::TestSunucu;
using test::TestYanit;

struct Rapor {
    std::string adim;
    int yuzde;
};

// Records every progress report of the test and puts the record back as it found it.
class RaporKaydi {
public:
    RaporKaydi() {
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        hazirlik.adim = "önceki adım";
        hazirlik.yuzde = 3;
        hazirlik.izleyici = [this](const std::string& a, int y) { raporlar.push_back({a, y}); };
    }
    ~RaporKaydi() {
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        hazirlik.izleyici = nullptr;
    }
    std::vector<Rapor> raporlar;
};

std::string blok() {
    std::string b(65536, '\0');
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919) >> 3);
    return b;
}

TEST(Indir, YuzMebibaytIlerlemesiVeBuyukHarfOzet) {
    constexpr long long boy = 100ll << 20;
    const std::string b = blok();
    Sha256 s;
    for (long long i = 0; i < boy; i += static_cast<long long>(b.size())) s.guncelle(b);
    std::string ozet = buyukHarf(s.bitir());

    TestSunucu sunucu([&](const TestIstek&) {
        TestYanit y;
        y.uretilenBoy = boy;
        y.blok = b;
        return y;
    });
    GeciciKlasor k;
    std::string hedef = k.yol() + "/paket.zip";
    RaporKaydi kayit;
    auto r = indir(sunucu.adres("/paket.zip"), hedef, ozet, "PHP indiriliyor", 5, 80);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(fs::file_size(yol(hedef)), static_cast<std::uintmax_t>(boy));

    auto& v = kayit.raporlar;
    ASSERT_FALSE(v.empty());
    bool yarida = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_TRUE(basliyor(v[i].adim, "PHP indiriliyor (")) << v[i].adim;
        EXPECT_GE(v[i].yuzde, 5);
        EXPECT_LE(v[i].yuzde, 80);
        if (i) {
            EXPECT_GE(v[i].yuzde, v[i - 1].yuzde);
        }
        // The first report at 50 MiB comes within one chunk of halfway: 5 + 75 * 50 / 100, truncated.
        if (!yarida && v[i].adim == "PHP indiriliyor (50 / 100 MB)") {
            yarida = true;
            EXPECT_EQ(v[i].yuzde, 42);
        }
    }
    EXPECT_TRUE(yarida);
    EXPECT_EQ(v.back().adim, "PHP indiriliyor (100 / 100 MB)");
    EXPECT_EQ(v.back().yuzde, 80);
}

TEST(Indir, UzunluksuzYanitIlerlemeBildirmez) {
    for (GovdeKipi kip : {GovdeKipi::parcali, GovdeKipi::uzunluksuz}) {
        TestSunucu sunucu([&](const TestIstek&) {
            TestYanit y;
            y.uretilenBoy = 3 << 20;
            y.kip = kip;
            return y;
        });
        GeciciKlasor k;
        RaporKaydi kayit;
        ASSERT_TRUE(indir(sunucu.adres(), k.yol() + "/p", "", "Visual C++ indiriliyor", 2, 15));
        EXPECT_EQ(fs::file_size(yol(k.yol() + "/p")), 3u << 20);
        EXPECT_TRUE(kayit.raporlar.empty());
        EXPECT_EQ(hazirlikGorunumu().yuzde, 3);
        EXPECT_EQ(hazirlikGorunumu().adim, "önceki adım");
    }
}

TEST(Indir, OzetKurallari) {
    const std::string govde = "paket içeriği";
    const std::string dogru = sha256Hex(govde);
    struct Vaka {
        std::string ozet;
        bool kabul;
    } vakalar[] = {{"", true}, {dogru, true}, {buyukHarf(dogru), true}, {sha256Hex("başka"), false},
                   {dogru.substr(1), false}};
    TestSunucu sunucu([&](const TestIstek&) { return TestYanit::metin(200, govde); });
    for (const auto& v : vakalar) {
        GeciciKlasor k;
        std::string hedef = k.yol() + "/p.zip";
        auto r = indir(sunucu.adres(), hedef, v.ozet, "PHP indiriliyor", 5, 80);
        if (v.kabul) {
            ASSERT_TRUE(r) << r.error().metin;
            EXPECT_EQ(dosyaIcerigi(hedef), govde);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().metin, "PHP indiriliyor: dosya doğrulanamadı (SHA-256 tutmadı)");
            EXPECT_FALSE(fs::exists(yol(hedef)));
        }
    }
}

TEST(Indir, KesikGovdeYarimDosyaBirakir) {
    TestSunucu sunucu([](const TestIstek&) {
        TestYanit y = TestYanit::metin(200, std::string(300000, 'k'));
        y.kip = GovdeKipi::kesik;
        y.bildirilenBoy = 1 << 20;
        return y;
    });
    GeciciKlasor k;
    std::string hedef = k.yol() + "/p.zip";
    // An older file at the path is truncated, not appended to.
    std::ofstream(yol(hedef)) << std::string(2 << 20, 'e');
    auto r = indir(sunucu.adres(), hedef, sha256Hex("x"), "PHP indiriliyor", 5, 80);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "PHP indiriliyor: indirme yarıda kesildi");
    EXPECT_EQ(dosyaIcerigi(hedef), std::string(300000, 'k'));
}

TEST(Indir, DurumVeBaglantiHatalari) {
    std::string kok;
    TestSunucu sunucu([&](const TestIstek& i) {
        if (i.hedef == "/yok") return TestYanit::metin(404, "bulunamadı");
        if (i.hedef == "/yok-yonlen") return TestYanit::yonlendir(302, "/yok");
        if (i.hedef == "/tasindi") return TestYanit::yonlendir(301, kok + "/dosya");
        if (i.hedef.starts_with("/dongu")) return TestYanit::yonlendir(302, "/dongu" + std::to_string(i.hedef.size()));
        if (i.hedef == "/dosya") return TestYanit::metin(200, "asıl dosya");
        return TestYanit::metin(500, "");
    });
    kok = sunucu.adres("");
    unsigned short kapali;
    {
        TestSunucu s([](const TestIstek&) { return TestYanit{}; });
        kapali = s.port();
    }
    struct Vaka {
        std::string adres;
        const char* hata;  // nullptr: success
    } vakalar[] = {
        {sunucu.adres("/tasindi"), nullptr},
        {sunucu.adres("/yok"), "Visual C++ indiriliyor: sunucu 404 döndürdü"},
        {sunucu.adres("/yok-yonlen"), "Visual C++ indiriliyor: sunucu 404 döndürdü"},
        {sunucu.adres("/hata"), "Visual C++ indiriliyor: sunucu 500 döndürdü"},
        {sunucu.adres("/dongu"), "Visual C++ indiriliyor: bağlantı kurulamadı"},
        {"http://127.0.0.1:" + std::to_string(kapali) + "/", "Visual C++ indiriliyor: bağlantı kurulamadı"},
    };
    for (const auto& v : vakalar) {
        GeciciKlasor k;
        std::string hedef = k.yol() + "/vc_redist.x64.exe";
        auto r = indir(v.adres, hedef, "", "Visual C++ indiriliyor", 2, 15);
        if (!v.hata) {
            ASSERT_TRUE(r) << v.adres << ": " << r.error().metin;
            EXPECT_EQ(dosyaIcerigi(hedef), "asıl dosya");
            continue;
        }
        ASSERT_FALSE(r) << v.adres;
        EXPECT_EQ(r.error().metin, v.hata) << v.adres;
        EXPECT_FALSE(fs::exists(yol(hedef))) << v.adres;
    }
}

TEST(Indir, HedefYazilamazsaSistemHatasi) {
    TestSunucu sunucu([](const TestIstek&) { return TestYanit::metin(200, "veri"); });
    GeciciKlasor k;
    std::string hedef = k.yol() + "/olmayan-klasör/p.zip";
    auto r = indir(sunucu.adres(), hedef, "", "PHP indiriliyor", 5, 80);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().metin.find("p.zip"), std::string::npos) << r.error().metin;
    EXPECT_EQ(r.error().metin.find("PHP indiriliyor"), std::string::npos) << r.error().metin;
}

}  // namespace
}  // namespace kavlen
