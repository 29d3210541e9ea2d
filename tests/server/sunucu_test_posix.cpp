// The real application with the real php: the server answers on its page and the command
// script installs and checks the database through the host's environment.
#include <gtest/gtest.h>

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <filesystem>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "server/sunucu.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
namespace asio = boost::asio;

namespace {

std::string sayfa(int port) {
    try {
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        asio::write(s, asio::buffer(std::string("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")));
        std::string y;
        boost::system::error_code ec;
        asio::read(s, asio::dynamic_buffer(y), ec);
        return y;
    } catch (...) {
        return {};
    }
}

}  // namespace

TEST(GercekUygulama, KurulumDenetimVeSunucu) {
    test::VeriKlasoru veri("-veri ğ", {"depo"});
    programKlasoru.clear();
    test::OrtamKoru uygulama("KAVLEN_UYGULAMA", std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app");
    struct Temizle {
        ~Temizle() { yerelSunucu.durdur(); }
    } temizle;
    ASSERT_FALSE(phpYolu().empty());
    ASSERT_TRUE(durumGuncelle([](Durum& d) { d.Port = bosPort(); }).has_value());

    json kur = {{"kip", "masaustu"}, {"urun", "merox"},       {"firma", "Gülşen Ticaret"},
                {"ad", "Ayşe Yılmaz"}, {"eposta", "ayse@ornek.com.tr"}, {"parola", "uzun-bir-parola-9"},
                {"telefon", "0212 000 00 00"}};
    json y = yerelSunucu.cli("kur", kur);
    ASSERT_TRUE(bayrakUye(y, "ok")) << y.dump();
    EXPECT_TRUE(dosyaVar(yolBirlestir({veri.yol(), "config.php"})));

    y = yerelSunucu.cli("vt-denetle", json::object());
    EXPECT_TRUE(bayrakUye(y, "ok")) << y.dump();
    EXPECT_FALSE(metinUye(y, "mesaj").empty());

    auto r = yerelSunucu.baslat(false);
    ASSERT_TRUE(r) << r.error().metin;
    std::string s = sayfa(yerelSunucu.port());
    EXPECT_NE(s.find(" 200 "), std::string::npos) << s.substr(0, 200);
    EXPECT_NE(s.find("Gülşen Ticaret"), std::string::npos);
}

// A "php" that runs but never listens: the start gives up after its wait and does not leave
// the process behind to hold the port later.
TEST(HazirOlmayanSunucu, HataVerilmedenOnceBitirilir) {
    test::VeriKlasoru veri("", {"php", "depo"});
    programKlasoru.clear();
    const std::string php = veri.yol() + "/php/php";
    {
        std::ofstream f(yol(php));
        f << "#!/bin/sh\necho $$ > \"$MEROX_DEPO/sahte.pid\"\nexec sleep 600\n";
    }
    fs::permissions(yol(php), fs::perms::owner_all);
    ASSERT_EQ(phpYolu(), php);
    test::OrtamKoru uygulama("KAVLEN_UYGULAMA", veri.yol());
    ASSERT_TRUE(durumGuncelle([](Durum& d) { d.Port = bosPort(); }).has_value());

    auto r = yerelSunucu.baslat(false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Yerel sunucu başlatılamadı");
    EXPECT_FALSE(yerelSunucu.calisiyor());
    std::ifstream f(yol(veri.yol() + "/depo/sahte.pid"));
    long pid = 0;
    ASSERT_TRUE(f >> pid);
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
    EXPECT_EQ(errno, ESRCH);
}
