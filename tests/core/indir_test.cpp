// The one download loop of the program: what provisioning and updates both build on.
#include "core/indir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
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

TEST(DosyaIndir, GovdeDosyayaVeOzeteAyniBaytlarlaGider) {
    const std::string govde = std::string(200000, 'a') + "son";
    std::string gelenGovde, gelenYontem;
    TestSunucu sunucu([&](const TestIstek& i) {
        gelenYontem = i.yontem;
        gelenGovde = i.govde;
        TestYanit y = TestYanit::metin(200, govde);
        y.basliklar.emplace_back("X-Content-SHA256", "bildirilen");
        return y;
    });
    GeciciKlasor k("-indir-ğ");
    const std::string hedef = yolBirlestir({k.yol(), "kurulum-ş.exe"});
    HttpIstek istek;
    istek.yontem = "POST";
    istek.adres = sunucu.adres("/al");
    istek.govde = "{\"surum\":\"1\"}";
    std::vector<std::pair<long long, long long>> ilerleme;
    IndirmeAyari ayar;
    ayar.ilerleme = [&](long long a, long long b) { ilerleme.emplace_back(a, b); };

    auto r = dosyaIndir(istek, hedef, ayar);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_TRUE(r->dosya);
    EXPECT_EQ(r->bas.durum, 200);
    EXPECT_EQ(r->bas.baslik("X-Content-SHA256"), "bildirilen");
    EXPECT_EQ(r->ozet, sha256Hex(govde));
    EXPECT_EQ(r->boyut, static_cast<long long>(govde.size()));
    EXPECT_EQ(dosyaIcerigi(hedef), govde);
    EXPECT_EQ(gelenYontem, "POST");
    EXPECT_EQ(gelenGovde, istek.govde);
    ASSERT_FALSE(ilerleme.empty());
    for (std::size_t i = 0; i < ilerleme.size(); ++i) {
        EXPECT_EQ(ilerleme[i].second, static_cast<long long>(govde.size()));
        if (i) {
            EXPECT_GT(ilerleme[i].first, ilerleme[i - 1].first);
        }
    }
    EXPECT_EQ(ilerleme.back().first, static_cast<long long>(govde.size()));
}

// A reply the caller does not take as the file leaves an older file alone and keeps only the
// start of its body.
TEST(DosyaIndir, DosyaSayilmayanYanitDosyayaDokunmaz) {
    struct Vaka {
        const char* ad;
        TestYanit yanit;
        std::size_t sinir;
        std::string govde;
    } vakalar[] = {
        {"404, gövde tutulmaz", TestYanit::metin(404, "bulunamadı"), 0, ""},
        {"403, sınır içinde", TestYanit::metin(403, "{\"mesaj\":\"Yetkisiz\"}"), 1024, "{\"mesaj\":\"Yetkisiz\"}"},
        {"200 JSON, sınırda kesilir", TestYanit::metin(200, std::string(5000, 'j')), 100, std::string(100, 'j')},
    };
    vakalar[2].yanit.basliklar.emplace_back("Content-Type", "application/json");
    for (auto& v : vakalar) {
        TestSunucu sunucu([&](const TestIstek&) { return v.yanit; });
        GeciciKlasor k;
        const std::string hedef = k.yol() + "/eski";
        std::ofstream(yol(hedef)) << "önceki indirme";
        HttpIstek istek;
        istek.adres = sunucu.adres();
        IndirmeAyari ayar;
        ayar.dosyaMi = [](const HttpYanit& y) {
            return y.durum == 200 && y.baslik("Content-Type").find("json") == std::string::npos;
        };
        ayar.digerGovdeSiniri = v.sinir;
        auto r = dosyaIndir(istek, hedef, ayar);
        ASSERT_TRUE(r) << v.ad << ": " << r.error().metin;
        EXPECT_FALSE(r->dosya) << v.ad;
        EXPECT_EQ(r->bas.durum, v.yanit.durum) << v.ad;
        EXPECT_EQ(r->govde, v.govde) << v.ad;
        EXPECT_EQ(dosyaIcerigi(hedef), "önceki indirme") << v.ad;
    }
}

TEST(DosyaIndir, HataTurleri) {
    unsigned short kapali;
    {
        TestSunucu s([](const TestIstek&) { return TestYanit{}; });
        kapali = s.port();
    }
    TestSunucu sunucu([](const TestIstek& i) {
        if (i.hedef == "/kesik") {
            TestYanit y = TestYanit::metin(200, std::string(3000, 'k'));
            y.kip = GovdeKipi::kesik;
            y.bildirilenBoy = 9000;
            return y;
        }
        if (i.hedef == "/sonsuz" || i.hedef == "/buyuk") {
            TestYanit y;
            y.kip = i.hedef == "/sonsuz" ? GovdeKipi::parcali : GovdeKipi::uzunluklu;
            y.uretilenBoy = 4 << 20;
            return y;
        }
        return TestYanit::metin(200, "veri");
    });
    GeciciKlasor k;
    struct Vaka {
        const char* ad;
        std::string adres, hedef;
        HataTuru tur;
        long long sinir = -1;
    } vakalar[] = {
        {"bağlantı yok", "http://127.0.0.1:" + std::to_string(kapali) + "/", k.yol() + "/a", HataTuru::baglanti},
        {"gövde kesik", sunucu.adres("/kesik"), k.yol() + "/b", HataTuru::kesildi},
        {"klasör yok", sunucu.adres(), k.yol() + "/olmayan/c", HataTuru::dosyaAcma},
        // Stopped at the limit, however the body comes.
        {"uzunluksuz gövde sınırı aşar", sunucu.adres("/sonsuz"), k.yol() + "/d", HataTuru::buyuk, 100000},
        {"bildirilen uzunluk sınırı aşar", sunucu.adres("/buyuk"), k.yol() + "/e", HataTuru::buyuk, 100000},
    };
    for (const auto& v : vakalar) {
        HttpIstek istek;
        istek.adres = v.adres;
        IndirmeAyari ayar;
        ayar.enCokBoyut = v.sinir;
        auto r = dosyaIndir(istek, v.hedef, ayar);
        ASSERT_FALSE(r) << v.ad;
        EXPECT_EQ(r.error().tur, v.tur) << v.ad << ": " << r.error().metin;
        EXPECT_FALSE(r.error().metin.empty()) << v.ad;
    }
    // The partial body of a cut transfer stays; a file error names the path.
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/b"), std::string(3000, 'k'));
    // Nothing past the limit was written; a length announced past it wrote nothing at all.
    EXPECT_LE(dosyaIcerigi(k.yol() + "/d").size(), 100000u);
    EXPECT_FALSE(dosyaVar(k.yol() + "/e"));
    HttpIstek istek;
    istek.adres = sunucu.adres();
    auto r = dosyaIndir(istek, k.yol() + "/olmayan/c", IndirmeAyari{});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().metin.starts_with(k.yol() + "/olmayan/c: ")) << r.error().metin;
}

}  // namespace
}  // namespace kavlen
