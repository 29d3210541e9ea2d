// The restart watcher of a local run over the real server library: the end of PHP wakes it,
// and a PHP that keeps dying is started again at a bounded rate and logged once per streak.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/resource.h>
#include <utility>
#include <boost/asio.hpp>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "program/calisma.hpp"
#include "server/sunucu.hpp"
#include "test_ortak.hpp"
#include "window/pencere_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string getir(int port, const std::string& yol) {
    try {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket s(io);
        s.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        std::string istek = "GET " + yol + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        boost::asio::write(s, boost::asio::buffer(istek));
        std::string yanit;
        boost::system::error_code ec;
        boost::asio::read(s, boost::asio::dynamic_buffer(yanit), ec);
        auto b = yanit.find("\r\n\r\n");
        return b == std::string::npos ? std::string() : yanit.substr(b + 4);
    } catch (...) {
        return {};
    }
}

// The body of a GET, or nothing when no whole answer came within `sure`.
std::string sureliGetir(int port, const std::string& yol, std::chrono::milliseconds sure) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket s(io);
    std::string istek = "GET " + yol + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", yanit;
    bool bitti = false;
    s.async_connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
                    [&](boost::system::error_code e) {
                        if (e) return;
                        boost::asio::async_write(s, boost::asio::buffer(istek), [&](boost::system::error_code e2, std::size_t) {
                            if (e2) return;
                            boost::asio::async_read(s, boost::asio::dynamic_buffer(yanit),
                                                    [&](boost::system::error_code e3, std::size_t) {
                                                        bitti = e3 == boost::asio::error::eof;
                                                    });
                        });
                    });
    io.run_for(sure);
    auto b = yanit.find("\r\n\r\n");
    return bitti && b != std::string::npos ? yanit.substr(b + 4) : std::string();
}

long long pidi(int port) {
    auto j = jsonCoz(getir(port, "/"));
    return j && j->contains("pid") ? (*j)["pid"].get<long long>() : 0;
}

int satirSayisi(const std::string& metin, const std::string& parca) {
    int n = 0;
    for (auto& s : bol(metin, '\n'))
        if (s.find(parca) != std::string::npos) ++n;
    return n;
}

// The test application on a free port, and the watcher on its own thread.
class IzleyiciTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(v.dosya("depo"));
        fs::copy(std::string(KAVLEN_KAYNAK_KLASORU) + "/tests/server/uygulama", uygulama.yol(),
                 fs::copy_options::recursive);
        Yerler y = v.yerler();
        y.uygulama = uygulama.yol();
        yerelSunucu.yerleriAyarla(y);
        port = bosPort();
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port; }));
    }
    void TearDown() override {
        dur.ates();
        if (izleyici.joinable()) izleyici.join();
        yerelSunucu.durdur();
    }
    void izle(IzleyiciAyari a) {
        izleyici = std::thread([this, a] { yenidenBaslatmaIzleyicisi(dur, a); });
    }
    void bitir() {
        dur.ates();
        if (izleyici.joinable()) izleyici.join();
    }
    // A "php" that records each start and ends at once, or hands over to the real one.
    void sahtePhp(bool olsun) {
        const std::string php = v.dosya("php") + "/php";
        fs::create_directories(v.dosya("php"));
        std::string gercek;
        for (const auto& d : bol(ortamDegiskeni("PATH"), ':'))
            if (!d.empty() && fs::exists(d + "/php") && d != v.dosya("php")) {
                gercek = d + "/php";
                break;
            }
        std::ofstream f(php + ".yeni");
        f << "#!/bin/sh\ndate +%s.%N >> \"" << v.dosya("baslatmalar") << "\"\n";
        if (olsun) f << "exit 3\n";
        else f << "exec " << gercek << " \"$@\"\n";
        f.close();
        fs::permissions(php + ".yeni", fs::perms::owner_all);
        fs::rename(php + ".yeni", php);
    }
    std::vector<double> baslatmalar() {
        std::vector<double> r;
        for (auto& s : bol(test::dosyaIcerigi(v.dosya("baslatmalar")), '\n'))
            if (!kirp(s).empty()) r.push_back(std::stod(s));
        return r;
    }

    test::VeriKlasoru v;
    test::GeciciKlasor uygulama{"-uygulama"};
    int port = 0;
    Sinyal dur;
    std::thread izleyici;
};

}  // namespace

TEST_F(IzleyiciTest, OldurulenPhpBirSonrakiYoklamayiBeklemedenYenidenSunar) {
    ASSERT_TRUE(yerelSunucu.baslat(false));
    const long long ilk = pidi(port);
    ASSERT_GT(ilk, 0);
    // The port check would come only after an hour: only the end of the process can wake it.
    IzleyiciAyari a;
    a.yoklamaAraligi = std::chrono::hours(1);
    izle(a);
    for (int tur = 0; tur < 3; ++tur) {
        const long long once = pidi(port);
        (void)getir(port, "/olum");
        ASSERT_TRUE(test::bekleKadar([&] { long long p = pidi(port); return p > 0 && p != once; }, 20s))
            << "round " << tur << "\n" << v.gunlukMetni();
    }
}

TEST_F(IzleyiciTest, OlmeyeDevamEdenPhpIkiSaniyedeBirBaslatilirSeriBirKezYazilir) {
    sahtePhp(true);
    ASSERT_FALSE(yerelSunucu.baslat(false));
    IzleyiciAyari a;
    a.sakinlik = 1500ms;
    izle(a);
    std::this_thread::sleep_for(5s);
    auto b = baslatmalar();
    // The first start above, then the watcher's: never two within the interval. The times are
    // the stand-in's own, taken after its exec, whose delay varies by a good part of a second on
    // a busy machine; a watcher that does not wait starts again within milliseconds.
    ASSERT_GE(b.size(), 3u) << v.gunlukMetni();
    for (std::size_t i = 2; i < b.size(); ++i) EXPECT_GE(b[i] - b[i - 1], 1.5) << "start " << i;
    EXPECT_LE(b.size(), 5u);
    std::string g = v.gunlukMetni();
    EXPECT_EQ(satirSayisi(g, "yerel sunucu yeniden başlatılıyor"), 1) << g;
    EXPECT_EQ(satirSayisi(g, "portunda hazır olmadı"), 1) << g;

    // PHP works again: the streak ends with its count once the server has stayed up.
    sahtePhp(false);
    ASSERT_TRUE(test::bekleKadar([&] { return pidi(port) > 0; }, 10s)) << v.gunlukMetni();
    const std::size_t yenidenBaslatma = baslatmalar().size() - 1;
    ASSERT_TRUE(test::bekleKadar([&] {
        return satirSayisi(v.gunlukMetni(), "kez: yerel sunucu yeniden başlatılıyor") == 1;
    }, 10s)) << v.gunlukMetni();
    g = v.gunlukMetni();
    EXPECT_NE(g.find("art arda " + std::to_string(yenidenBaslatma) + " kez: yerel sunucu yeniden başlatılıyor"),
              std::string::npos) << g;
    // The start's own failure was a streak too: one line when it began, one with its count.
    EXPECT_EQ(satirSayisi(g, "portunda hazır olmadı"), 2) << g;
    EXPECT_EQ(satirSayisi(g, "art arda " + std::to_string(yenidenBaslatma) + " kez: yerel sunucu " + std::to_string(port) +
                                 " portunda hazır olmadı"), 1) << g;

    // A later death is a streak of its own.
    (void)getir(port, "/olum");
    ASSERT_TRUE(test::bekleKadar([&] { return satirSayisi(v.gunlukMetni(), "yerel sunucu yeniden başlatılıyor") == 3; }, 10s))
        << v.gunlukMetni();
    bitir();
}

// A PHP wedged by more idle connections than its select() can watch still takes connections
// but never answers again, even once they are gone: the watcher's question over HTTP finds it
// and the server is started again, with the cause in the log.
TEST_F(IzleyiciTest, TikananPhpYanitsizKalincaYenidenBaslatilir) {
    constexpr int bosBaglanti = 1025;
    rlimit r{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max < bosBaglanti + 200) GTEST_SKIP() << "descriptor limit " << r.rlim_max;
    const rlimit eski = r;
    struct Geri {
        rlimit r;
        ~Geri() { ::setrlimit(RLIMIT_NOFILE, &r); }
    } geri{eski};
    // PHP inherits it: its own descriptors must reach past what select() watches.
    r.rlim_cur = std::max<rlim_t>(r.rlim_cur, bosBaglanti + 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &r), 0);

    ASSERT_TRUE(yerelSunucu.baslat(false));
    const long long ilk = pidi(port);
    ASSERT_GT(ilk, 0);
    {
        boost::asio::io_context io;
        std::vector<boost::asio::ip::tcp::socket> bos;
        for (int i = 0; i < bosBaglanti; ++i) {
            bos.emplace_back(io);
            bos.back().connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        }
        // Until PHP has taken them all in.
        std::this_thread::sleep_for(1s);
    }
    ASSERT_EQ(sureliGetir(port, "/", 1500ms), "") << "PHP did not wedge";
    ASSERT_TRUE(yerelSunucu.calisiyor() == false);

    IzleyiciAyari a;
    a.yoklamaAraligi = 300ms;
    a.yanitSuresi = 500ms;
    a.enCokYanitsiz = 2;
    izle(a);
    // Two unanswered questions, the pause between starts and the start itself.
    ASSERT_TRUE(test::bekleKadar([&] {
        auto j = jsonCoz(sureliGetir(port, "/", 500ms));
        return j && j->contains("pid") && (*j)["pid"].get<long long>() != ilk;
    }, 15s)) << v.gunlukMetni();
    const std::string g = v.gunlukMetni();
    EXPECT_EQ(satirSayisi(g, "yerel sunucu yanıt vermiyor (2 soru 500 ms içinde yanıtsız kaldı), yeniden başlatılıyor"), 1)
        << g;
    EXPECT_EQ(satirSayisi(g, "yerel sunucu yeniden başlatılıyor"), 0) << g;
}
