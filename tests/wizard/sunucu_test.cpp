// The wizard over real loopback HTTP: guard, page, icon, operation names and bodies,
// and the rules of one opening (close watcher, early window return, time limit).
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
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
        {"icon from a rebound name", {"GET", "/ikon.png", "kotu.example", {}, ""}},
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
            HamYanit y = istekGonder(sunucu->port(), i);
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

TEST_F(SihirbazTest, IkonDosyasiAynenGonderilir) {
    std::ifstream f(std::string(KAVLEN_KAYNAK_KLASORU) + "/resources/ikon-512.png", std::ios::binary);
    ASSERT_TRUE(f) << "resources/ikon-512.png missing";
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string png = ss.str();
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
    HamIstek b{"POST", "/bilgi", "", {{"X-Jeton", jetonOrnegi}}, "{}"};
    HamIstek sayfa{"GET", "/", "", {}, ""};
    auto ys = sirayla(sunucu->port(), {b, sayfa, b, b});
    for (const auto& y : ys) {
        EXPECT_EQ(y.durum, 200);
        EXPECT_FALSE(y.baglantiKapandi);
    }

    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket soket(ioc);
    soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(sunucu->port())});
    const std::string istek = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sunucu->port()) + "\r\n\r\n";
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
    EXPECT_EQ(istekGonder(sunucu->port(), sayfa).durum, 0) << "listener still open";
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
