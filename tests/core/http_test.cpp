#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/http.hpp"
#include "server/test_sunucu.hpp"

namespace kavlen {
namespace {

using namespace std::chrono_literals;
using test::GovdeKipi;
using test::TestIstek;
using test::TestSunucu;
using test::TestYanit;

struct Akis {
    bool basladi = false;
    HttpYanit bas;
    std::string govde;
};

HttpIstek get(const std::string& adres) {
    HttpIstek i;
    i.adres = adres;
    return i;
}

Sonuc<HttpYanit> akit(HttpIstemci& c, const std::string& adres, Akis& a) {
    HttpIstek istek = get(adres);
    return c.gonder(
        istek,
        [&](const HttpYanit& y) {
            a.basladi = true;
            a.bas = y;
        },
        [&](const char* p, std::size_t n) {
            EXPECT_TRUE(a.basladi) << "body before head";
            a.govde.append(p, n);
            return true;
        });
}

TEST(HttpIstemci, GovdeKipleri) {
    std::string buyuk;
    for (int i = 0; i < 300000; ++i) buyuk += static_cast<char>('a' + i % 26);
    struct Vaka {
        GovdeKipi kip;
        long long uzunluk;
    } vakalar[] = {{GovdeKipi::uzunluklu, static_cast<long long>(buyuk.size())},
                   {GovdeKipi::parcali, -1},
                   {GovdeKipi::uzunluksuz, -1}};
    for (const auto& v : vakalar) {
        TestSunucu s([&](const TestIstek&) {
            TestYanit y = TestYanit::metin(200, buyuk);
            y.kip = v.kip;
            y.basliklar.emplace_back("X-Deneme", "Değer 1");
            return y;
        });
        HttpIstemci c(10s);
        Akis a;
        auto y = akit(c, s.adres("/dosya"), a);
        ASSERT_TRUE(y) << y.error().metin;
        EXPECT_EQ(y->durum, 200);
        EXPECT_EQ(a.bas.uzunluk, v.uzunluk);
        EXPECT_EQ(a.bas.baslik("x-deneme"), "Değer 1");
        EXPECT_EQ(a.govde, buyuk);
    }
}

TEST(HttpIstemci, PostGovdesiVeBasliklariGider) {
    TestSunucu s([](const TestIstek& i) {
        return TestYanit::metin(201, i.yontem + "|" + i.hedef + "|" + i.baslik("Content-Type") + "|" + i.govde);
    });
    HttpIstemci c(10s);
    HttpIstek istek;
    istek.yontem = "POST";
    istek.adres = s.adres("/api/surum?x=1");
    istek.basliklar = {{"Content-Type", "application/json"}};
    istek.govde = R"({"ürün":"merox"})";
    auto y = c.al(istek, 1 << 20);
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ(y->durum, 201);
    EXPECT_EQ(y->govde, R"(POST|/api/surum?x=1|application/json|{"ürün":"merox"})");
}

TEST(HttpIstemci, HataDurumuYanitOlarakDoner) {
    TestSunucu s([](const TestIstek&) { return TestYanit::metin(503, "bakımda"); });
    HttpIstemci c(10s);
    auto y = c.al(get(s.adres()), 1024);
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ(y->durum, 503);
    EXPECT_EQ(y->govde, "bakımda");
}

// /y/N redirects N more times (relative, absolute-path and full addresses in turn), then serves.
TestYanit zincir(const TestIstek& i, const std::string& kok) {
    if (i.hedef.starts_with("/y/")) {
        int n = std::stoi(i.hedef.substr(3));
        if (n == 0) return TestYanit::metin(200, "son:" + i.yontem + ":" + i.govde);
        std::string sonraki = std::to_string(n - 1);
        switch (n % 3) {
            case 0: return TestYanit::yonlendir(302, sonraki);
            case 1: return TestYanit::yonlendir(301, "/y/" + sonraki);
            default: return TestYanit::yonlendir(307, kok + "/y/" + sonraki);
        }
    }
    if (i.hedef == "/baska") return TestYanit::yonlendir(303, "/y/0");
    return TestYanit::metin(404, "");
}

TEST(HttpIstemci, YonlendirmeSiniri) {
    std::string kok;
    TestSunucu s([&](const TestIstek& i) { return zincir(i, kok); });
    kok = s.adres("");
    HttpIstemci c(10s, 10);
    auto on = c.al(get(s.adres("/y/10")), 1024);
    ASSERT_TRUE(on) << on.error().metin;
    EXPECT_EQ(on->durum, 200);
    EXPECT_EQ(on->govde, "son:GET:");
    Akis a;
    auto onBir = akit(c, s.adres("/y/11"), a);
    EXPECT_FALSE(onBir);
    EXPECT_FALSE(a.basladi);
}

TEST(HttpIstemci, Yonlendirme303SonrasiGet) {
    TestSunucu s([](const TestIstek& i) { return zincir(i, ""); });
    HttpIstemci c(10s);
    HttpIstek istek = get(s.adres("/baska"));
    istek.yontem = "POST";
    istek.govde = "{}";
    auto y = c.al(istek, 1024);
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_EQ(y->govde, "son:GET:");
}

TEST(HttpIstemci, KesikGovdeHataVerirAmaGelenlerIletilir) {
    TestSunucu s([](const TestIstek&) {
        TestYanit y = TestYanit::metin(200, std::string(5000, 'x'));
        y.kip = GovdeKipi::kesik;
        y.bildirilenBoy = 10000;
        return y;
    });
    HttpIstemci c(10s);
    Akis a;
    auto y = akit(c, s.adres(), a);
    EXPECT_FALSE(y);
    EXPECT_TRUE(a.basladi);
    EXPECT_EQ(a.bas.uzunluk, 10000);
    EXPECT_EQ(a.govde, std::string(5000, 'x'));
}

TEST(HttpIstemci, ToplamSureAsilinca) {
    TestSunucu s([](const TestIstek&) {
        TestYanit y = TestYanit::metin(200, "geç");
        y.gecikme = 5s;
        return y;
    });
    HttpIstemci c(300ms);
    auto bas = std::chrono::steady_clock::now();
    Akis a;
    auto y = akit(c, s.adres(), a);
    EXPECT_FALSE(y);
    EXPECT_FALSE(a.basladi);
    EXPECT_LT(std::chrono::steady_clock::now() - bas, 4s);
}

TEST(HttpIstemci, BaglantiYokkenBaslamaz) {
    unsigned short port;
    {
        TestSunucu s([](const TestIstek&) { return TestYanit{}; });
        port = s.port();
    }
    HttpIstemci c(5s);
    Akis a;
    auto y = akit(c, "http://127.0.0.1:" + std::to_string(port) + "/", a);
    EXPECT_FALSE(y);
    EXPECT_FALSE(a.basladi);
}

TEST(HttpIstemci, AlSiniri) {
    TestSunucu s([](const TestIstek&) {
        TestYanit y;
        y.uretilenBoy = 1000;
        y.kip = GovdeKipi::parcali;
        return y;
    });
    HttpIstemci c(10s);
    auto tam = c.al(get(s.adres()), 1000);
    ASSERT_TRUE(tam) << tam.error().metin;
    EXPECT_EQ(tam->govde.size(), 1000u);
    EXPECT_FALSE(c.al(get(s.adres()), 999));
}

TEST(HttpIstemci, ParcaDurdurursaAktarimBiter) {
    TestSunucu s([](const TestIstek&) {
        TestYanit y;
        y.uretilenBoy = 50LL << 20;
        return y;
    });
    HttpIstemci c(10s);
    std::size_t alinan = 0;
    auto y = c.gonder(
        get(s.adres()), [](const HttpYanit&) {},
        [&](const char*, std::size_t n) {
            alinan += n;
            return false;
        });
    EXPECT_FALSE(y);
    EXPECT_GT(alinan, 0u);
    EXPECT_LT(alinan, 50u << 20);
}

}  // namespace
}  // namespace kavlen
