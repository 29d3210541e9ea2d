// The real application with the real php: the server answers on its page and the command
// script installs and checks the database through the host's environment.
#include <gtest/gtest.h>

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "server/sunucu.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
namespace asio = boost::asio;

namespace {

// One request as raw bytes on its own connection; the whole reply as sent.
std::string hamIstek(int port, const std::string& istek) {
    try {
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        asio::write(s, asio::buffer(istek));
        std::string y;
        boost::system::error_code ec;
        asio::read(s, asio::dynamic_buffer(y), ec);
        return y;
    } catch (...) {
        return {};
    }
}

std::string sayfa(int port) { return hamIstek(port, "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"); }

}  // namespace

TEST(GercekUygulama, KurulumDenetimVeSunucu) {
    test::VeriKlasoru veri("-veri ğ", {"depo"});
    Yerler yer = veri.yerler();
    yer.uygulama = std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app";
    yerelSunucu.yerleriAyarla(yer);
    struct Temizle {
        ~Temizle() { yerelSunucu.durdur(); }
    } temizle;
    ASSERT_FALSE(yer.phpYolu().empty());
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
    Yerler yer = veri.yerler();
    yer.uygulama = veri.yol();
    yerelSunucu.yerleriAyarla(yer);
    const std::string php = veri.yol() + "/php/php";
    {
        std::ofstream f(yol(php));
        f << "#!/bin/sh\necho $$ > \"$MEROX_DEPO/sahte.pid\"\nexec sleep 600\n";
    }
    fs::permissions(yol(php), fs::perms::owner_all);
    ASSERT_EQ(yer.phpYolu(), php);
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

namespace {


std::string istekMetni(const std::string& yontem, const std::string& hedef, const std::string& host,
                       const std::vector<std::string>& basliklar = {}, const std::string& govde = "") {
    std::string r = yontem + " " + hedef + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    for (const auto& b : basliklar) r += b + "\r\n";
    if (yontem == "POST") r += "Content-Length: " + std::to_string(govde.size()) + "\r\n";
    return r + "\r\n" + govde;
}

// The reply without its Date line, which differs from one second to the next.
std::string tarihsiz(std::string y) {
    auto b = y.find("\r\nDate: ");
    if (b != std::string::npos) y.erase(b, y.find("\r\n", b + 2) - b);
    return y;
}

// The test application served by the host, in a folder of its own.
class YonlendiriciTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(yol(veri.yol() + "/depo"));
        fs::copy(yol(std::string(KAVLEN_KAYNAK_KLASORU) + "/tests/server/uygulama"), yol(uygulama.yol()),
                 fs::copy_options::recursive);
        yer.uygulama = uygulama.yol();
        yerelSunucu.yerleriAyarla(yer);
        port = bosPort();
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port; }).has_value());
        auto r = yerelSunucu.baslat(false);
        ASSERT_TRUE(r) << r.error().metin;
    }
    void TearDown() override {
        yerelSunucu.durdur();
    }
    test::GeciciKlasor veri{"-veri"}, uygulama{"-uygulama"};
    test::VeriKoru koru{veri.yol()};
    Yerler yer = Yerler::veriIle(veri.yol());
    int port = 0;
};

}  // namespace

TEST_F(YonlendiriciTest, YabanciAdVeKokenUygulamaCalismadanReddedilir) {
    const std::string p = std::to_string(port);
    const std::string bizim = "127.0.0.1:" + p;
    struct Durum {
        const char* neden;
        std::string istek;
        int durum;
    };
    const std::vector<Durum> tablo = {
        {"page for a rebound name", istekMetni("GET", "/", "evil.example:" + p), 403},
        {"static file for a rebound name", istekMetni("GET", "/statik.txt", "evil.example:" + p), 403},
        {"rebound name without port", istekMetni("GET", "/statik.txt", "evil.example"), 403},
        {"long s in localhost", istekMetni("GET", "/", "localho\xC5\xBFt:" + p), 403},
        {"our name on another port", istekMetni("GET", "/", "127.0.0.1:1"), 403},
        {"POST from another site", istekMetni("POST", "/betik", bizim, {"Origin: http://evil.example:" + p}, "x"), 403},
        {"POST from another port", istekMetni("POST", "/betik", bizim, {"Origin: http://127.0.0.1:1"}, "x"), 403},
        {"POST with Origin null", istekMetni("POST", "/betik", bizim, {"Origin: null"}, "x"), 403},
        {"POST marked cross-site", istekMetni("POST", "/betik", bizim, {"Sec-Fetch-Site: cross-site"}, "x"), 403},
        {"a name that begins with ours", istekMetni("GET", "/", "127.0.0.1.evil.example:" + p), 403},
        {"localhost as a subdomain", istekMetni("GET", "/statik.txt", "localhost.evil.example:" + p), 403},
        {"POST with our host without port", istekMetni("POST", "/betik", bizim, {"Origin: http://127.0.0.1"}, "x"), 403},
        {"POST with our origin over https", istekMetni("POST", "/betik", bizim, {"Origin: https://127.0.0.1:" + p}, "x"), 403},
        {"POST from a name that begins with ours",
         istekMetni("POST", "/betik", bizim, {"Origin: http://127.0.0.1.evil.example:" + p}, "x"), 403},
        {"preflight from another site",
         istekMetni("OPTIONS", "/betik", bizim, {"Origin: http://evil.example", "Access-Control-Request-Method: PUT"}), 403},
        {"preflight marked cross-site", istekMetni("OPTIONS", "/betik", bizim, {"Sec-Fetch-Site: cross-site"}), 403},
        {"preflight from our page", istekMetni("OPTIONS", "/betik", bizim, {"Origin: http://localhost:" + p}), 200},
        {"page on our address", istekMetni("GET", "/", bizim), 200},
        {"page on localhost", istekMetni("GET", "/", "localhost:" + p), 200},
        {"static file on localhost", istekMetni("GET", "/statik.txt", "LocalHost:" + p), 200},
        {"static file on our address", istekMetni("GET", "/statik.txt", bizim), 200},
        {"POST from our page", istekMetni("POST", "/betik", bizim, {"Origin: http://127.0.0.1:" + p}, "x"), 200},
        {"POST from localhost", istekMetni("POST", "/betik", bizim, {"Origin: http://localhost:" + p}, "x"), 200},
        {"a link from elsewhere only reads", istekMetni("GET", "/betik", bizim, {"Sec-Fetch-Site: cross-site"}), 200},
    };
    for (const auto& d : tablo) {
        std::string y = hamIstek(port, d.istek);
        ASSERT_TRUE(y.starts_with("HTTP/1.1 " + std::to_string(d.durum) + " ")) << d.neden << ":\n" << y.substr(0, 300);
        if (d.durum == 403) {
            EXPECT_TRUE(y.ends_with("\r\n\r\nYetkisiz istek.\n")) << d.neden;
            EXPECT_NE(y.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << d.neden;
            // Refused before the application ran: nothing of its own in the reply.
            EXPECT_EQ(y.find("X-Deneme"), std::string::npos) << d.neden;
            EXPECT_EQ(y.find("kavlen-test"), std::string::npos) << d.neden;
        }
    }
    EXPECT_TRUE(hamIstek(port, istekMetni("GET", "/statik.txt", bizim)).ends_with("\r\n\r\nstatik içerik\n"));
    // The watchdog's question is the router's own: the application is not asked.
    std::string canli = hamIstek(port, istekMetni("GET", "/.kavlen/canli", bizim));
    EXPECT_TRUE(canli.starts_with("HTTP/1.1 200 ")) << canli;
    EXPECT_TRUE(canli.ends_with("\r\n\r\ncanli\n")) << canli;
    EXPECT_EQ(hamIstek(port, istekMetni("GET", "/.kavlen/canli", "evil.example:" + p)).find("canli\n"), std::string::npos);
}

TEST_F(YonlendiriciTest, YanitlarYalinPhpIleBaytBaytAyni) {
    // The same application under a bare "php -S" with its own router.
    const std::string yonlendirici = yolBirlestir({uygulama.yol(), "merox-router.php"});
    const int p2 = bosPort();
    SurecAyar a;
    a.program = yer.phpYolu();
    a.argumanlar = {"-S", "127.0.0.1:" + std::to_string(p2), yonlendirici};
    a.klasor = uygulama.yol();
    auto yalin = surecBaslat(a);
    ASSERT_TRUE(yalin);
    struct Bitir {
        std::shared_ptr<Surec> s;
        ~Bitir() { s->sonlandir(); }
    } bitir{*yalin};
    ASSERT_TRUE(portHazirMi(p2, std::chrono::seconds(10)));

    const std::vector<std::string> istekler = {
        istekMetni("GET", "/betik?a=1", "127.0.0.1"),
        istekMetni("POST", "/betik", "127.0.0.1", {"Content-Type: text/plain"}, "gövde ğ"),
        istekMetni("GET", "/statik.txt", "127.0.0.1"),
        istekMetni("HEAD", "/statik.txt", "127.0.0.1"),
    };
    for (const auto& i : istekler) {
        std::string bizim = tarihsiz(hamIstek(port, i)), onun = tarihsiz(hamIstek(p2, i));
        ASSERT_FALSE(onun.empty()) << i;
        EXPECT_EQ(bizim, onun) << i;
    }
    // The application sees its own router as the script, as it would alone.
    EXPECT_NE(hamIstek(port, istekler[0]).find("\r\n\r\n" + yonlendirici + "\nGET\n"), std::string::npos);
}

namespace {

// In a network namespace of its own whose ephemeral ports are only P and P + 1, the first probe
// of P goes out from P itself. 0: the probe saw nothing and P can be listened on afterwards.
int kendineBaglanmaDenemesi() {
    constexpr int p = 40000;
    if (::unshare(CLONE_NEWNET) != 0) return 3;
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0) return 4;
    ifr.ifr_flags |= IFF_UP;
    if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) return 4;
    if (!(std::ofstream("/proc/sys/net/ipv4/ip_local_port_range") << p << " " << p + 1)) return 4;
    for (int i = 0; i < 4; ++i)
        if (portHazirMi(p, std::chrono::milliseconds(5))) return 1;
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io);
    boost::system::error_code ec;
    a.open(boost::asio::ip::tcp::v4(), ec);
    a.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
    a.bind({boost::asio::ip::make_address_v4("127.0.0.1"), p}, ec);
    if (!ec) a.listen(16, ec);
    return ec ? 2 : 0;
}

}  // namespace

// A probe of a port nobody listens on can connect to itself when the port is one of the ephemeral
// ones (the fixed port is, on Linux): that is no server, and the probe must not keep PHP, which
// comes next, from listening there.
TEST(SunucuPortuDeathTest, KendineBaglananYoklamaDinleyenSayilmaz) {
    if (std::system("unshare -n true 2>/dev/null") != 0) GTEST_SKIP() << "no network namespace here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1: the probe took itself for a server; 2: its leftover held the port.
    EXPECT_EXIT(std::_Exit(kendineBaglanmaDenemesi()), ::testing::ExitedWithCode(0), "");
}
