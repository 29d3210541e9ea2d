// The wizard over real loopback HTTP: guard, page, icon, operation names and bodies,
// and the rules of one opening (close watcher, early window return, time limit).
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/json.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;
using namespace std::chrono_literals;

namespace {

const std::string retGovdesi = "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";

void ortakBasliklar(const HamYanit& y, const std::string& neden) {
    EXPECT_EQ(y.baslik("cache-control"), "no-store") << neden;
    EXPECT_EQ(y.baslik("x-frame-options"), "DENY") << neden;
}

}  // namespace

TEST_F(SihirbazTest, YetkisizIsteklerAyniRetYanitiniAlir) {
    const std::string p = std::to_string(sunucu->port());
    const std::string dogru = jetonOrnegi;
    struct Durum {
        const char* neden;
        HamIstek istek;
    };
    const std::vector<Durum> tablo = {
        {"HEAD with the token", {"HEAD", "/bilgi", "", {{"X-Jeton", dogru}}, ""}},
        {"PUT with the token", {"PUT", "/bilgi", "", {{"X-Jeton", dogru}}, "{}"}},
        {"lower-case get", {"get", "/", "", {}, ""}},
        {"POST without token", {"POST", "/bilgi", "", {}, "{}"}},
        {"POST with a wrong token", {"POST", "/bilgi", "", {{"X-Jeton", "AbCdEfGhIjKlMnOpQrStUv-X"}}, "{}"}},
        {"POST with a shorter token", {"POST", "/bilgi", "", {{"X-Jeton", dogru.substr(0, 23)}}, "{}"}},
        {"POST with a longer token", {"POST", "/bilgi", "", {{"X-Jeton", dogru + "A"}}, "{}"}},
        {"POST with an empty token", {"POST", "/bilgi", "", {{"X-Jeton", ""}}, "{}"}},
        {"POST from a rebound name", {"POST", "/bilgi", "kotu.example:" + p, {{"X-Jeton", dogru}}, "{}"}},
        {"page from a rebound name", {"GET", "/", "kotu.example:" + p, {}, ""}},
        {"page on another port", {"GET", "/", "127.0.0.1:1", {}, ""}},
        {"page without port", {"GET", "/", "127.0.0.1", {}, ""}},
        {"page without a key", {"GET", "/", "", {}, ""}},
        {"service page without a key", {"GET", "/servis", "", {}, ""}},
        {"page with a key never given", {"GET", "/?giris=AbCdEfGhIjKlMnOpQrStUv-X", "", {}, ""}},
        {"page with an empty key", {"GET", "/?giris=", "", {}, ""}},
        {"page with a made-up cookie", {"GET", "/", "", {{"Cookie", "kavlen-sihirbaz-" + p + "=" + dogru}}, ""}},
        {"page for a name that begins with ours", {"GET", "/", "127.0.0.1.evil.example:" + p, {}, ""}},
        {"POST for a name that begins with ours", {"POST", "/bilgi", "localhost.evil.example:" + p, {{"X-Jeton", dogru}}, "{}"}},
        {"icon from a rebound name", {"GET", "/ikon.png", "kotu.example", {}, ""}},
        // U+017F folds to "s" in a general comparison; Host names are compared as ASCII.
        {"long s in localhost", {"GET", "/", "localho\xC5\xBFt:" + p, {}, ""}},
        {"long s in the operation's host", {"POST", "/bilgi", "localho\xC5\xBFt:" + p, {{"X-Jeton", dogru}}, "{}"}},
        {"POST from another site's page", {"POST", "/bilgi", "", {{"X-Jeton", dogru}, {"Origin", "http://kotu.example"}}, "{}"}},
        {"POST with Origin of another port", {"POST", "/bilgi", "", {{"X-Jeton", dogru}, {"Origin", "http://127.0.0.1:1"}}, "{}"}},
        {"POST with Origin over https", {"POST", "/bilgi", "", {{"X-Jeton", dogru}, {"Origin", "https://127.0.0.1:" + p}}, "{}"}},
        {"POST with Origin null", {"POST", "/bilgi", "", {{"X-Jeton", dogru}, {"Origin", "null"}}, "{}"}},
        {"POST marked cross-site", {"POST", "/bilgi", "", {{"X-Jeton", dogru}, {"Sec-Fetch-Site", "cross-site"}}, "{}"}},
        {"page marked cross-site", {"GET", "/", "", {{"Sec-Fetch-Site", "Cross-Site"}}, ""}},
        {"page with Origin of another site", {"GET", "/", "", {{"Origin", "http://kotu.example:" + p}}, ""}},
    };
    for (const auto& d : tablo) {
        HamYanit y = istekGonder(sunucu->port(), d.istek);
        EXPECT_EQ(y.durum, 403) << d.neden;
        ortakBasliklar(y, d.neden);
        EXPECT_EQ(y.baslik("content-type"), "text/plain; charset=utf-8") << d.neden;
        EXPECT_EQ(y.baslik("x-content-type-options"), "nosniff") << d.neden;
        if (d.istek.yontem == "HEAD") EXPECT_EQ(y.govde, "") << d.neden;
        else EXPECT_EQ(y.govde, retGovdesi) << d.neden;
        EXPECT_EQ(y.govde.find(jetonOrnegi), std::string::npos) << d.neden;
    }
    EXPECT_TRUE(kayit->hepsi().empty());
    EXPECT_FALSE(s->hazir.atesEdildi());
}

TEST_F(SihirbazTest, KendiKokenimizdenIstekKabulEdilir) {
    const std::string p = std::to_string(sunucu->port());
    const std::vector<std::vector<std::pair<std::string, std::string>>> tablo = {
        {},
        {{"Origin", "http://127.0.0.1:" + p}},
        {{"Origin", "http://LOCALHOST:" + p}},
        {{"Sec-Fetch-Site", "same-origin"}},
        {{"Sec-Fetch-Site", "none"}, {"Origin", "http://localhost:" + p}},
    };
    for (const auto& basliklar : tablo) {
        auto b = basliklar;
        b.emplace_back("X-Jeton", jetonOrnegi);
        HamYanit y = istekGonder(sunucu->port(), {"POST", "/bilgi", "", b, "{}"});
        EXPECT_EQ(y.durum, 200) << (basliklar.empty() ? "none" : basliklar[0].second);
        HamYanit sayfaYaniti = sayfa({"GET", "/", "", basliklar, ""});
        EXPECT_EQ(sayfaYaniti.durum, 200) << (basliklar.empty() ? "none" : basliklar[0].second);
    }
}

TEST_F(SihirbazTest, SayfaKipiYolaGoreVeYerTutucularDolu) {
    struct Durum {
        std::string acilan, yol, gosterilen;
    };
    const Durum tablo[] = {
        {"kurulum", "/", "kurulum"},          {"kurulum", "/servis", "servis"},
        {"kurulum", "/servis/x?a=1", "servis"}, {"kurulum", "/baska", "kurulum"},
        {"kurulum", "/bilgi", "kurulum"},     {"servis", "/", "servis"},
        {"servis", "/herhangi", "servis"},
    };
    for (const auto& d : tablo) {
        ac(d.acilan);
        for (std::string host : {"127.0.0.1:", "localhost:", "LocalHost:"}) {
            HamIstek i;
            i.hedef = d.yol;
            i.host = host + std::to_string(sunucu->port());
            HamYanit y = sayfa(i);
            ASSERT_EQ(y.durum, 200) << d.yol << " " << host;
            ortakBasliklar(y, d.yol);
            EXPECT_EQ(y.baslik("content-type"), "text/html; charset=utf-8");
            EXPECT_EQ(y.baslik("content-security-policy"), "default-src 'self' 'unsafe-inline'; img-src 'self' data:");
            EXPECT_EQ(sayfadakiJeton(y.govde), jetonOrnegi);
            EXPECT_NE(y.govde.find("KIP = \"" + d.gosterilen + "\""), std::string::npos) << d.acilan << " " << d.yol;
            EXPECT_NE(y.govde.find(etkinUrun().Ad + " · Kurulum ve Servis"), std::string::npos);
            EXPECT_NE(y.govde.find(etkinUrun().Aciklama + " · " + masaustuSurum), std::string::npos);
            EXPECT_NE(y.govde.find("--ana: " + etkinUrun().Renk), std::string::npos);
            EXPECT_EQ(y.govde.find("{{"), std::string::npos) << "placeholder left in " << d.yol;
        }
    }
}

// The one-time key of the window's address: traded once for a cookie scripts cannot read and
// other sites do not send, the address cleaned; only the latest key counts.
TEST_F(SihirbazTest, SayfaYalnizAnahtarlaGelenPencereye) {
    const std::string p = std::to_string(sunucu->port());
    auto a1 = s->girisAnahtariVer();
    ASSERT_TRUE(a1);
    HamYanit ilk = istekGonder(sunucu->port(), {"GET", "/?giris=" + *a1, "", {}, ""});
    ASSERT_EQ(ilk.durum, 303);
    ortakBasliklar(ilk, "trade");
    EXPECT_EQ(ilk.baslik("location"), "/");
    EXPECT_EQ(ilk.govde.find(jetonOrnegi), std::string::npos);
    const std::string setCookie = ilk.baslik("set-cookie");
    const std::string cerez = setCookie.substr(0, setCookie.find(';'));
    ASSERT_TRUE(cerez.starts_with("kavlen-sihirbaz-" + p + "=")) << setCookie;
    const std::string deger = cerez.substr(cerez.find('=') + 1);
    EXPECT_EQ(deger.size(), 24u);
    EXPECT_NE(deger, jetonOrnegi);
    EXPECT_NE(deger, *a1);
    for (const char* ozellik : {"; Path=/", "; HttpOnly", "; SameSite=Strict"})
        EXPECT_NE(setCookie.find(ozellik), std::string::npos) << ozellik << " in " << setCookie;

    struct Durum {
        const char* neden;
        HamIstek istek;
        int durum;
        bool jeton;
    };
    auto a2 = s->girisAnahtariVer();
    auto a3 = s->girisAnahtariVer();
    ASSERT_TRUE(a2 && a3);
    const std::vector<Durum> tablo = {
        {"with the cookie", {"GET", "/", "", {{"Cookie", "baska=1; " + cerez}}, ""}, 200, true},
        {"the used key again", {"GET", "/?giris=" + *a1, "", {}, ""}, 403, false},
        {"a key given before the latest", {"GET", "/?giris=" + *a2, "", {}, ""}, 403, false},
        {"the used key with the cookie: sent on to the clean address", {"GET", "/?giris=" + *a1, "", {{"Cookie", cerez}}, ""}, 303, false},
        {"the cookie's value under another wizard's name",
         {"GET", "/", "", {{"Cookie", "kavlen-sihirbaz-1=" + deger}}, ""}, 403, false},
        {"the cookie's value with a byte changed",
         {"GET", "/", "", {{"Cookie", cerez.substr(0, cerez.size() - 1) + (cerez.back() == 'A' ? "B" : "A")}}, ""}, 403, false},
        {"the latest key on the service page", {"GET", "/servis?giris=" + *a3, "", {}, ""}, 303, false},
    };
    for (const auto& d : tablo) {
        HamYanit y = istekGonder(sunucu->port(), d.istek);
        EXPECT_EQ(y.durum, d.durum) << d.neden;
        EXPECT_EQ(sayfadakiJeton(y.govde) == jetonOrnegi, d.jeton) << d.neden;
        if (d.durum == 303) EXPECT_EQ(y.baslik("location"), d.istek.hedef.starts_with("/servis") ? "/servis" : "/") << d.neden;
    }
    // The key once used is of no further use, whoever brings it.
    EXPECT_EQ(istekGonder(sunucu->port(), {"GET", "/?giris=" + *a3, "", {}, ""}).durum, 403);
}

// The ready step's button carries the product's name with its own accusative suffix.
TEST(SihirbazSayfasi, AcmaDugmesiHerUrundeDogruEkle) {
    const std::pair<const char*, const char*> tablo[] = {
        {"tolvex", "TOLVEX'i aç"},
        {"merox", "MEROX Masaüstü'nü aç"},
        {"sarno", "SARNO Kasa'yı aç"},
        {"nuvami", "NUVAMİ'yi aç"},
    };
    ASSERT_EQ(std::size(tablo), urunler.size());
    for (const auto& [kod, dugme] : tablo) {
        std::string sayfa = sihirbazSayfasiMetni(urunler.at(kod), "kurulum", jetonOrnegi);
        EXPECT_NE(sayfa.find(std::string("data-is=\"baslat\">") + dugme + "</button>"), std::string::npos) << kod;
        EXPECT_EQ(sayfa.find("{{"), std::string::npos) << kod;
    }
}

TEST_F(SihirbazTest, IkonDosyasiAynenGonderilir) {
    const std::string png = test::dosyaIcerigi(std::string(KAVLEN_KAYNAK_KLASORU) + "/resources/ikon-512.png");
    ASSERT_FALSE(png.empty()) << "resources/ikon-512.png missing";
    HamIstek i;
    i.hedef = "/ikon.png";
    HamYanit y = istekGonder(sunucu->port(), i);
    ASSERT_EQ(y.durum, 200);
    ortakBasliklar(y, "icon");
    EXPECT_EQ(y.baslik("content-type"), "image/png");
    EXPECT_TRUE(y.govde == png) << "icon differs from the file, " << y.govde.size() << " bytes";
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto be32 = [&](std::size_t o) {
        return (unsigned(static_cast<unsigned char>(png[o])) << 24) | (unsigned(static_cast<unsigned char>(png[o + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(png[o + 2])) << 8) | unsigned(static_cast<unsigned char>(png[o + 3]));
    };
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 512u);
    EXPECT_EQ(png[25], 6) << "RGBA colour type";
}

TEST_F(SihirbazTest, IslemAdiYoldanEgikCizgilerAtilarakAlinir) {
    for (std::string hedef : {"/bilgi", "//bilgi/", "///bilgi//", "/bilgi?x=1", "/%62ilgi"}) {
        HamIstek i{"POST", hedef, "", {{"X-Jeton", jetonOrnegi}}, ""};
        HamYanit y = istekGonder(sunucu->port(), i);
        ASSERT_EQ(y.durum, 200) << hedef;
        auto j = jsonCoz(y.govde);
        ASSERT_TRUE(j) << hedef;
        EXPECT_EQ((*j)["ok"], true) << hedef;
        EXPECT_EQ((*j)["urun"], etkinUrun().Ad) << hedef;
    }
    for (std::string hedef : {"/Bilgi", "/bilgi/x", "/", "/b ilgi"}) {
        if (hedef.find(' ') != std::string::npos) hedef = "/b%20ilgi";
        HamIstek i{"POST", hedef, "", {{"X-Jeton", jetonOrnegi}}, ""};
        auto j = jsonCoz(istekGonder(sunucu->port(), i).govde);
        ASSERT_TRUE(j) << hedef;
        EXPECT_EQ(*j, (json{{"ok", false}, {"mesaj", "Bilinmeyen işlem."}})) << hedef;
    }
}

TEST_F(SihirbazTest, GovdeNesneDegilseBosNesneSayilir) {
    const std::string buyuk = "{\"kod\":\"" + std::string((1 << 20) + 10, 'a') + "\"}";
    const std::string sinirda = "{\"k\":\"" + std::string((1 << 20) - 10, 'b') + "\"}";
    struct Durum {
        const char* neden;
        std::string govde;
        json beklenen;
    };
    const std::vector<Durum> tablo = {
        {"array", "[1,2,3]", json::object()},
        {"number", "7", json::object()},
        {"empty", "", json::object()},
        {"invalid", "{\"kod\":", json::object()},
        {"over 1 MiB", buyuk, json::object()},
        {"object", "{\"kod\":\"ab\",\"n\":[1]}", json{{"kod", "ab"}, {"n", {1}}}},
        {"object just under 1 MiB", sinirda, json{{"k", std::string((1 << 20) - 10, 'b')}}},
    };
    for (const auto& d : tablo) {
        HamYanit y = islemGonder(sunucu->port(), jetonOrnegi, "servis-giris", d.govde);
        ASSERT_EQ(y.durum, 200) << d.neden;
        auto j = jsonCoz(y.govde);
        ASSERT_TRUE(j) << d.neden;
        EXPECT_EQ((*j)["istek"], d.beklenen) << d.neden;
    }
}

TEST_F(SihirbazTest, YanitSiraliAnahtarliJsonVeSatirSonu) {
    HamYanit y = islemGonder(sunucu->port(), jetonOrnegi, "bilgi");
    ASSERT_EQ(y.durum, 200);
    ortakBasliklar(y, "operation");
    EXPECT_EQ(y.baslik("content-type"), "application/json; charset=utf-8");
    ASSERT_FALSE(y.govde.empty());
    EXPECT_EQ(y.govde.back(), '\n');
    auto j = jsonCoz(y.govde);
    ASSERT_TRUE(j);
    // nlohmann's json keeps keys sorted: dumping the parse gives the same text only when the
    // server wrote them sorted, at every level.
    EXPECT_EQ(y.govde, j->dump() + "\n");
    EXPECT_LT(y.govde.find("\"bilesen_hazir\""), y.govde.find("\"cihaz\""));
    EXPECT_LT(y.govde.find("\"adim\""), y.govde.find("\"yuzde\""));
}

TEST_F(SihirbazTest, BaglantiAcikKalirVeSunucuKapaninciKapanir) {
    std::string cerez;
    ASSERT_EQ(sayfa({}, &cerez).durum, 200);
    HamIstek b{"POST", "/bilgi", "", {{"X-Jeton", jetonOrnegi}}, "{}"};
    HamIstek sayfaIstegi{"GET", "/", "", {{"Cookie", cerez}}, ""};
    auto ys = sirayla(sunucu->port(), {b, sayfaIstegi, b, b});
    for (const auto& y : ys) {
        EXPECT_EQ(y.durum, 200);
        EXPECT_FALSE(y.baglantiKapandi);
    }

    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket soket(ioc);
    soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(sunucu->port())});
    const std::string istek =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sunucu->port()) + "\r\nCookie: " + cerez + "\r\n\r\n";
    asio::write(soket, asio::buffer(istek));
    std::string tampon(64, '\0');
    ASSERT_GT(soket.read_some(asio::buffer(tampon)), 0u);

    // Closing the server ends the open keep-alive connection too.
    auto bitti = std::async(std::launch::async, [&] { sunucu->kapat(); });
    ASSERT_EQ(bitti.wait_for(10s), std::future_status::ready) << "close hangs on an open connection";
    boost::system::error_code ec;
    std::vector<char> kalan(1 << 20);
    asio::read(soket, asio::buffer(kalan), ec);
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_EQ(istekGonder(sunucu->port(), sayfaIstegi).durum, 0) << "listener still open";
}

TEST_F(SihirbazTest, KapanirkenSuredenIslemYanitiniAlir) {
    // The start ends the wizard from inside an operation: its reply must still arrive although
    // the close is under way before the reply is ready.
    auto birak = std::make_shared<std::promise<void>>();
    auto k = sahteKaynaklar(kayit, servis);
    k.cli = [b = birak->get_future().share()](const std::string&, const json&) {
        b.wait();
        return json{{"ok", true}, {"mesaj", "kuruldu"}};
    };
    ac("kurulum", std::move(k));
    const std::string govde = R"({"firma":"Kasa A.Ş.","ad":"Ayşe","eposta":"a@b.tr","parola":"12345678"})";
    auto yanit = std::async(std::launch::async, [&] { return islemGonder(sunucu->port(), jetonOrnegi, "firma-kur", govde); });
    std::this_thread::sleep_for(200ms);  // the operation is waiting in the stand-in
    auto kapanis = std::async(std::launch::async, [&] { sunucu->kapat(); });
    EXPECT_EQ(kapanis.wait_for(300ms), std::future_status::timeout) << "close did not wait for the operation";
    birak->set_value();
    ASSERT_EQ(kapanis.wait_for(10s), std::future_status::ready);
    HamYanit y = yanit.get();
    EXPECT_EQ(y.durum, 200);
    EXPECT_EQ(jsonCoz(y.govde).value_or(json()), (json{{"ok", true}, {"mesaj", "kuruldu"}}));
}

TEST_F(SihirbazTest, BaslikOnSaniyedeGelmezseBaglantiKapanir) {
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket soket(ioc);
    soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(sunucu->port())});
    asio::write(soket, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
    const auto t0 = std::chrono::steady_clock::now();
    auto okuma = std::async(std::launch::async, [&] {
        boost::system::error_code ec;
        std::vector<char> b(4096);
        asio::read(soket, asio::buffer(b), ec);
        return ec;
    });
    ASSERT_EQ(okuma.wait_for(20s), std::future_status::ready) << "unfinished header held beyond the limit";
    const auto gecen = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(okuma.get(), asio::error::eof);
    EXPECT_GE(gecen, 9s);
}

namespace {

namespace asio = boost::asio;

// A raw connection to the wizard; what it sends is the test's own.
struct HamBaglanti {
    asio::io_context ioc;
    asio::ip::tcp::socket soket{ioc};
    explicit HamBaglanti(int port) {
        soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    }
    void gonder(const std::string& s) { asio::write(soket, asio::buffer(s)); }
    // Reads until the server closes; true when it did within `sure`. The bytes read go to `alinan`.
    bool kapanisiBekle(std::chrono::milliseconds sure, std::string* alinan = nullptr) {
        auto okuma = std::async(std::launch::async, [&] {
            boost::system::error_code ec;
            std::string b;
            asio::read(soket, asio::dynamic_buffer(b), ec);
            if (alinan) *alinan = b;
            return ec;
        });
        if (okuma.wait_for(sure) != std::future_status::ready) {
            boost::system::error_code e;
            soket.shutdown(asio::ip::tcp::socket::shutdown_both, e);
            okuma.wait();
            return false;
        }
        auto ec = okuma.get();
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }
};

}  // namespace

TEST_F(SihirbazTest, DuranIstemciHerAsamadaKesilir) {
    SunucuSinirlari kisa;
    kisa.baslik = 300ms;
    kisa.govde = 300ms;
    kisa.bosta = 300ms;
    ac("kurulum", {}, kisa);
    const std::string p = std::to_string(sunucu->port());
    const std::string bilgi = "POST /bilgi HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nX-Jeton: " + jetonOrnegi +
                              "\r\nContent-Length: 2\r\n\r\n{}";
    struct Durum {
        const char* neden;
        std::string gonderilen;
        bool yanitVar;
        std::string damla = {};  // then sent a byte at a time, one every 50 ms, while the connection lasts
    };
    const std::vector<Durum> tablo = {
        {"half a header", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n", false},
        // Every byte comes well within the limit; the whole body does not.
        {"a body trickled a byte at a time",
         "POST /bilgi HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nX-Jeton: " + jetonOrnegi + "\r\nContent-Length: 60\r\n\r\n",
         false, "{\"a\":\"" + std::string(52, 'x') + "\"}"},
        {"a header promising a body that never comes",
         "POST /bilgi HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nX-Jeton: " + jetonOrnegi +
             "\r\nContent-Length: 100\r\n\r\n{\"a\":",
         false},
        {"the same without a token",
         "POST /firma-kur HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nContent-Length: 100\r\n\r\n", false},
        {"a kept-alive connection left idle after a reply", bilgi, true},
    };
    for (const auto& d : tablo) {
        HamBaglanti b(sunucu->port());
        b.gonder(d.gonderilen);
        std::atomic<bool> bitti{false};
        std::thread damlatan([&] {
            for (char c : d.damla) {
                if (bitti) return;
                boost::system::error_code ec;
                asio::write(b.soket, asio::buffer(&c, 1), ec);
                if (ec) return;
                std::this_thread::sleep_for(50ms);
            }
        });
        std::string alinan;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(b.kapanisiBekle(10s, &alinan)) << d.neden << ": still open";
        // Closed by its limit, not let go when the client ran out of bytes (3 s for the trickle).
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << d.neden;
        bitti = true;
        damlatan.join();
        EXPECT_EQ(alinan.starts_with("HTTP/1.1 200"), d.yanitVar) << d.neden;
    }
    // The server still answers afterwards.
    EXPECT_EQ(islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum, 200);
}

namespace {

// A stream of replies cut at each one's Content-Length: the head (status line and fields) and
// the body. A reply whose length is missing or runs past the stream ends the list.
std::vector<std::pair<std::string, std::string>> yanitlaraBol(std::string_view s, bool govdesiz = false) {
    std::vector<std::pair<std::string, std::string>> v;
    while (!s.empty()) {
        auto son = s.find("\r\n\r\n");
        if (son == std::string_view::npos) break;
        std::string bas(s.substr(0, son + 4));
        auto uz = bas.find("\r\nContent-Length: ");
        if (uz == std::string::npos) break;
        const std::size_t boy = govdesiz ? 0 : std::stoul(bas.substr(uz + 18));
        if (s.size() < son + 4 + boy) break;
        v.emplace_back(std::move(bas), std::string(s.substr(son + 4, boy)));
        s.remove_prefix(son + 4 + boy);
    }
    return v;
}

}  // namespace

// Requests sent together, read late or in the older protocol: every reply comes whole, in
// order, with the keep-alive the request asked for, and the connection ends where it should.
TEST_F(SihirbazTest, BirlikteGelenIsteklerSirasiylaVeEksiksizYanitlanir) {
    const std::string png = test::dosyaIcerigi(std::string(KAVLEN_KAYNAK_KLASORU) + "/resources/ikon-512.png");
    ASSERT_FALSE(png.empty()) << "resources/ikon-512.png missing";
    const std::string p = std::to_string(sunucu->port());
    const std::string host = "Host: 127.0.0.1:" + p + "\r\n";
    const std::string bilgi = "POST /bilgi HTTP/1.1\r\n" + host + "X-Jeton: " + jetonOrnegi + "\r\nContent-Length: 2\r\n\r\n{}";
    const std::string bilgiSon = "POST /bilgi HTTP/1.1\r\n" + host + "X-Jeton: " + jetonOrnegi +
                                 "\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
    const std::string ikon = "GET /ikon.png HTTP/1.1\r\n" + host + "\r\n";
    const std::string ikonSon = "GET /ikon.png HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    auto kez = [](const std::string& s, int n) {
        std::string o;
        for (int i = 0; i < n; ++i) o += s;
        return o;
    };
    struct Vaka {
        const char* ad;
        std::string gonderilen;
        std::size_t yanitSayisi;
        std::function<void(std::size_t i, const std::string& bas, const std::string& govde)> denetle;
        bool gecOku = false;  // the client waits before it reads
        bool govdesiz = false;
    };
    const std::vector<Vaka> vakalar = {
        {"2000 polls in one write, the last asking to close", kez(bilgi, 1999) + bilgiSon, 2000,
         [](std::size_t i, const std::string& bas, const std::string& govde) {
             EXPECT_TRUE(bas.starts_with("HTTP/1.1 200 OK\r\n")) << i << bas;
             EXPECT_EQ(bas.find("Connection:") != std::string::npos, i == 1999) << i << bas;
             auto j = jsonCoz(govde);
             EXPECT_TRUE(j && (*j)["ok"] == true) << i << govde;
         }},
        {"icons sent together to a client that reads late", kez(ikon, 499) + ikonSon, 500,
         [&](std::size_t i, const std::string& bas, const std::string& govde) {
             EXPECT_TRUE(bas.starts_with("HTTP/1.1 200 OK\r\n")) << i << bas;
             EXPECT_TRUE(govde == png) << i << ": " << govde.size() << " bytes";
         },
         true},
        {"HTTP/1.0 kept alive, then not",
         "GET /ikon.png HTTP/1.0\r\n" + host + "Connection: keep-alive\r\n\r\nGET /ikon.png HTTP/1.0\r\n" + host + "\r\n", 2,
         [&](std::size_t i, const std::string& bas, const std::string& govde) {
             EXPECT_TRUE(bas.starts_with("HTTP/1.0 200 OK\r\n")) << i << bas;
             EXPECT_EQ(bas.find("Connection: keep-alive\r\n") != std::string::npos, i == 0) << i << bas;
             EXPECT_TRUE(govde == png) << i;
         }},
        // A refusal ends the connection: the request behind it is not served.
        {"HEAD refused, with the length of what it does not send", "HEAD /bilgi HTTP/1.1\r\n" + host + "\r\n" + bilgi, 1,
         [](std::size_t, const std::string& bas, const std::string& govde) {
             EXPECT_TRUE(bas.starts_with("HTTP/1.1 403 Forbidden\r\n")) << bas;
             EXPECT_NE(bas.find("\r\nConnection: close\r\n"), std::string::npos) << bas;
             EXPECT_NE(bas.find("\r\nContent-Length: " + std::to_string(retGovdesi.size()) + "\r\n"), std::string::npos) << bas;
             EXPECT_EQ(govde, "");
         },
         false, true},
    };
    for (const auto& v : vakalar) {
        asio::io_context ioc;
        asio::ip::tcp::socket soket(ioc);
        soket.open(asio::ip::tcp::v4());
        // A small window: the server cannot hand over the replies faster than they are read.
        soket.set_option(asio::socket_base::receive_buffer_size(4096));
        soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(sunucu->port())});
        auto gonderme = std::async(std::launch::async, [&] {
            boost::system::error_code ec;
            asio::write(soket, asio::buffer(v.gonderilen), ec);
        });
        if (v.gecOku) std::this_thread::sleep_for(300ms);
        std::string alinan;
        auto okuma = std::async(std::launch::async, [&] {
            boost::system::error_code ec;
            asio::read(soket, asio::dynamic_buffer(alinan), ec);
            return ec;
        });
        ASSERT_EQ(okuma.wait_for(20s), std::future_status::ready) << v.ad << ": the connection stayed open";
        EXPECT_EQ(okuma.get(), asio::error::eof) << v.ad;
        gonderme.wait();
        auto yanitlar = yanitlaraBol(alinan, v.govdesiz);
        EXPECT_EQ(yanitlar.size(), v.yanitSayisi) << v.ad;
        for (std::size_t i = 0; i < yanitlar.size(); ++i) v.denetle(i, yanitlar[i].first, yanitlar[i].second);
    }
}

TEST_F(SihirbazTest, SiniriAsanBaglantilarHemenReddedilirSayfaCalisir) {
    SunucuSinirlari az;
    az.enCokBaglanti = 4;
    ac("kurulum", {}, az);
    const std::string p = std::to_string(sunucu->port());
    const std::string bilgi = "POST /bilgi HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nX-Jeton: " + jetonOrnegi +
                              "\r\nContent-Length: 2\r\n\r\n{}";
    // The page's own kept-alive connection, opened before the flood.
    HamBaglanti sayfa(sunucu->port());
    auto yanit = [&](HamBaglanti& b) {
        b.gonder(bilgi);
        asio::streambuf t;
        boost::system::error_code ec;
        asio::read_until(b.soket, t, "\r\n\r\n", ec);
        std::string bas(asio::buffers_begin(t.data()), asio::buffers_end(t.data()));
        // Take the rest of the body so the next reply starts clean.
        auto uz = bas.find("Content-Length: ");
        if (uz == std::string::npos) return bas;
        std::size_t boy = std::stoul(bas.substr(uz + 16));
        std::size_t basBoyu = bas.find("\r\n\r\n") + 4;
        if (bas.size() < basBoyu + boy) asio::read(b.soket, t, asio::transfer_exactly(basBoyu + boy - bas.size()), ec);
        t.consume(t.size());
        return bas;
    };
    ASSERT_TRUE(yanit(sayfa).starts_with("HTTP/1.1 200"));

    // Connections that were served and stay open fill the cap: none of them gives way.
    std::vector<std::unique_ptr<HamBaglanti>> sessiz;
    for (int i = 0; i < 3; ++i) {
        sessiz.push_back(std::make_unique<HamBaglanti>(sunucu->port()));
        ASSERT_TRUE(yanit(*sessiz.back()).starts_with("HTTP/1.1 200"));
    }
    ASSERT_TRUE(bekleKadar([&] { return islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum == 503; }, 10s));
    for (int i = 0; i < 5; ++i) {
        HamBaglanti fazla(sunucu->port());
        std::string alinan;
        EXPECT_TRUE(fazla.kapanisiBekle(5s, &alinan)) << "connection beyond the cap kept open";
        EXPECT_TRUE(alinan.starts_with("HTTP/1.1 503")) << alinan;
    }
    EXPECT_TRUE(yanit(sayfa).starts_with("HTTP/1.1 200")) << "the page's connection stopped working";

    // Once the silent ones are gone, new connections are served again.
    sessiz.clear();
    EXPECT_TRUE(bekleKadar([&] { return islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum == 200; }, 10s));
}

namespace {

// Keeps `n` connections to the port open on a thread of its own, each opened again as soon as
// the server ends it: either silent, or asking with a refused request again and again on a
// kept-alive connection.
class Sel {
public:
    Sel(int port, int n, bool istekli) : port_(port), istekli_(istekli) {
        for (int i = 0; i < n; ++i) yuvalar_.push_back(std::make_unique<Yuva>(ioc_));
        for (auto& y : yuvalar_) baglan(*y);
        is_ = std::thread([this] { ioc_.run(); });
    }
    ~Sel() {
        ioc_.stop();
        is_.join();
    }
    int yenidenBaglanma() const { return yeniden_.load(); }

private:
    struct Yuva {
        explicit Yuva(asio::io_context& i) : soket(i) {}
        asio::ip::tcp::socket soket;
        std::string tampon = std::string(4096, '\0');
    };
    void baglan(Yuva& y) {
        boost::system::error_code e;
        y.soket.close(e);
        y.soket.async_connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port_)},
                              [this, &y](boost::system::error_code ec) {
                                  if (ec) return baglan(y);
                                  istekGonder(y);
                              });
    }
    void istekGonder(Yuva& y) {
        if (!istekli_) return oku(y);
        static const std::string ret = "POST /firma-kur HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                       "\r\nContent-Length: 2\r\n\r\n{}";
        asio::async_write(y.soket, asio::buffer(ret), [this, &y](boost::system::error_code ec, std::size_t) {
            if (ec) return yeniden(y);
            oku(y);
        });
    }
    void oku(Yuva& y) {
        y.soket.async_read_some(asio::buffer(y.tampon), [this, &y](boost::system::error_code ec, std::size_t) {
            if (ec) return yeniden(y);
            // A refusal came: ask again on the same connection while it lasts.
            istekGonder(y);
        });
    }
    void yeniden(Yuva& y) {
        ++yeniden_;
        baglan(y);
    }

    int port_;
    bool istekli_;
    asio::io_context ioc_;
    std::vector<std::unique_ptr<Yuva>> yuvalar_;
    std::atomic<int> yeniden_{0};
    std::thread is_;
};

}  // namespace

// As many connections as the cap, held without a token: the page's requests are served all
// the same, each on a connection of its own as a browser may open it.
TEST_F(SihirbazTest, JetonsuzBaglantiSeliSayfayiDisaridaBirakmaz) {
    const std::size_t sinir = SunucuSinirlari{}.enCokBaglanti;
    struct Vaka {
        const char* ad;
        bool istekli;
    } vakalar[] = {
        {"refused requests on kept-alive connections", true},
        {"connections that send nothing", false},
    };
    for (const auto& v : vakalar) {
        ac("kurulum");
        Sel sel(sunucu->port(), static_cast<int>(sinir), v.istekli);
        // The flood has taken the whole cap before the page comes.
        std::this_thread::sleep_for(500ms);
        int hizmet = 0;
        for (int i = 0; i < 45; ++i) {
            HamYanit y = islemGonder(sunucu->port(), jetonOrnegi, "bilgi");
            if (y.durum == 200) ++hizmet;
        }
        EXPECT_EQ(hizmet, 45) << v.ad;
        // A refused request ends its connection.
        if (v.istekli) EXPECT_GT(sel.yenidenBaglanma(), 45) << v.ad;
    }
}
