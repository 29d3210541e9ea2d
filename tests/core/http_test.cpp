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

namespace kavlen {
namespace {

// Redirects between two real servers (two origins): a body goes only where it was sent, and
// the server it would have gone to hears nothing.
TEST(HttpIstemci, YonlendirmeGovdeyiBaskaSunucuyaTasimaz) {
    TestSunucu b([](const TestIstek& i) { return TestYanit::metin(200, "B:" + i.yontem + ":" + i.hedef + ":" + i.govde); });
    std::string hedefB = b.adres("/al");
    TestSunucu a([&](const TestIstek& i) {
        if (i.hedef.starts_with("/kod/")) {
            int kod = std::stoi(i.hedef.substr(5, 3));
            return TestYanit::yonlendir(kod, i.hedef.ends_with("/ayni") ? "/al" : hedefB);
        }
        return TestYanit::metin(200, "A:" + i.yontem + ":" + i.hedef + ":" + i.govde);
    });
    struct Vaka {
        const char* ad;
        std::string yontem, yol;
        std::string beklenen;  // the body of the final reply; empty: refused
    } vakalar[] = {
        {"POST, 307 to another server", "POST", "/kod/307", ""},
        {"POST, 308 to another server", "POST", "/kod/308", ""},
        {"POST, 307 on the same server", "POST", "/kod/307/ayni", "A:POST:/al:kimlik"},
        {"POST, 303 to another server: a GET without the body", "POST", "/kod/303", "B:GET:/al:"},
        {"POST, 302 to another server: a GET without the body", "POST", "/kod/302", "B:GET:/al:"},
        {"GET, 307 to another server", "GET", "/kod/307", "B:GET:/al:"},
    };
    for (const auto& v : vakalar) {
        const int onceB = b.istekSayisi();
        HttpIstemci c(10s);
        HttpIstek istek = get(a.adres(v.yol));
        istek.yontem = v.yontem;
        if (v.yontem == "POST") istek.govde = "kimlik";
        auto y = c.al(istek, 1024);
        if (v.beklenen.empty()) {
            ASSERT_FALSE(y) << v.ad;
            EXPECT_NE(y.error().metin.find("başka bir sunucuya"), std::string::npos) << v.ad << ": " << y.error().metin;
            EXPECT_EQ(b.istekSayisi(), onceB) << v.ad << ": the other server was asked";
        } else {
            ASSERT_TRUE(y) << v.ad << ": " << y.error().metin;
            EXPECT_EQ(y->govde, v.beklenen) << v.ad;
        }
    }
}

// The rule itself, for what a loopback test cannot serve (TLS).
TEST(HttpIstemci, YonlendirmeKurallari) {
    struct Vaka {
        const char* ad;
        std::string adres, yontem;
        bool govde;
        int durum;
        std::string konum;
        std::string sonraki;  // empty: refused
        std::string sonrakiYontem = {};
    } vakalar[] = {
        {"https to http", "https://satici.example/a", "GET", false, 302, "http://satici.example/b", ""},
        {"https to http in capitals", "https://satici.example/a", "GET", false, 301, "HTTP://indir.example/x", ""},
        {"https to another https host", "https://satici.example/a", "GET", false, 302, "https://cdn.example/b",
         "https://cdn.example/b", "GET"},
        {"scheme-relative keeps https", "https://satici.example/a", "GET", false, 302, "//cdn.example/b",
         "https://cdn.example/b", "GET"},
        {"http to https", "http://satici.example/a", "GET", false, 302, "https://satici.example/b",
         "https://satici.example/b", "GET"},
        {"to another scheme", "https://satici.example/a", "GET", false, 302, "file:///etc/passwd", ""},
        {"relative path", "https://satici.example/api/x?y=1", "GET", false, 302, "z", "https://satici.example/api/z", "GET"},
        {"POST body on the same origin, default port written out", "https://satici.example/a", "POST", true, 307,
         "https://SATICI.example:443/b", "https://SATICI.example:443/b", "POST"},
        {"POST body to another port", "http://127.0.0.1:80/a", "POST", true, 308, "http://127.0.0.1:81/a", ""},
        {"POST body over to https on the same host", "http://satici.example/a", "POST", true, 307, "https://satici.example/a", ""},
        {"POST, 303 elsewhere: no body", "https://satici.example/a", "POST", true, 303, "https://cdn.example/b",
         "https://cdn.example/b", "GET"},
    };
    for (const auto& v : vakalar) {
        auto y = yonlendirmeAdimi(v.adres, v.yontem, v.govde, v.durum, v.konum);
        if (v.sonraki.empty()) {
            EXPECT_FALSE(y) << v.ad << ": " << (y ? y->adres : "");
            continue;
        }
        ASSERT_TRUE(y) << v.ad << ": " << y.error().metin;
        EXPECT_EQ(y->adres, v.sonraki) << v.ad;
        EXPECT_EQ(y->yontem, v.sonrakiYontem) << v.ad;
        EXPECT_EQ(y->govdeVar, v.sonrakiYontem == "POST") << v.ad;
    }
}

}  // namespace
}  // namespace kavlen
