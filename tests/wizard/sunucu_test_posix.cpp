// The wizard's server under a flood of silent connections: what a connection costs, and a
// descriptor limit that runs out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <atomic>
#include <filesystem>
#include <future>
#include <fstream>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;
using namespace std::chrono_literals;

namespace {

int acikTanimlayicilar() {
    int n = 0;
    for ([[maybe_unused]] auto& g : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

int isParcaciklari() {
    std::ifstream f("/proc/self/status");
    std::string satir;
    while (std::getline(f, satir))
        if (satir.starts_with("Threads:")) return std::stoi(satir.substr(8));
    return -1;
}

// A connection that sends nothing; -1 when no descriptor or connection could be had.
int sessizBaglan(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

}  // namespace

TEST_F(SihirbazTest, BaglantiBirTanimlayiciVeIsParcaciksizdir) {
    ASSERT_EQ(islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum, 200);
    const int fd0 = acikTanimlayicilar(), is0 = isParcaciklari();

    constexpr int n = 60;
    std::vector<int> soketler;
    for (int i = 0; i < n; ++i) {
        int s = sessizBaglan(sunucu->port());
        ASSERT_GE(s, 0);
        soketler.push_back(s);
    }
    // Our n ends and the server's n ends (the end of the request above may still have been
    // open at the count): nothing more per connection once it has taken them all.
    ASSERT_TRUE(bekleKadar([&] { return acikTanimlayicilar() >= fd0 + 2 * n - 1; }, 5s)) << acikTanimlayicilar() - fd0;
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(acikTanimlayicilar(), fd0 + 2 * n + 2);
    EXPECT_LE(isParcaciklari(), is0 + 1) << "a thread per connection";
    for (int s : soketler) ::close(s);
    // Ended connections give their descriptors back without another connection coming.
    EXPECT_TRUE(bekleKadar([&] { return acikTanimlayicilar() <= fd0 + 2; }, 10s)) << acikTanimlayicilar() - fd0;
}

TEST_F(SihirbazTest, TanimlayicilarBitincePesEtmezSelSonraYanitVerir) {
    ASSERT_EQ(islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum, 200);
    rlimit eski{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &eski), 0);
    struct Geri {
        rlimit r;
        ~Geri() { ::setrlimit(RLIMIT_NOFILE, &r); }
    } geri{eski};
    rlimit dar = eski;
    dar.rlim_cur = static_cast<rlim_t>(acikTanimlayicilar() + 40);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &dar), 0);

    // Flood until our own descriptors run out; the server, in the same process, runs out too.
    std::vector<int> sel;
    for (int i = 0; i < 200; ++i) {
        int s = sessizBaglan(sunucu->port());
        if (s < 0) break;
        sel.push_back(s);
    }
    ASSERT_GT(sel.size(), 5u);
    std::this_thread::sleep_for(300ms);
    for (int s : sel) ::close(s);
    sel.clear();

    // Still under the same limit: a legitimate request is answered again.
    EXPECT_TRUE(bekleKadar([&] { return islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum == 200; }, 10s))
        << "the server stopped answering after the flood";
}

// The close waits for replies being written, and a reply to a client that never reads still
// ends by its write limit then. (Under Wine, closing a socket did not end a send pending on it in
// our runs, so this runs on POSIX only.)
TEST_F(SihirbazTest, KapanisOkumayanIstemciyiYazmaSinirindaBirakir) {
    SunucuSinirlari kisa;
    kisa.yazma = 300ms;
    ac("kurulum", {}, kisa);
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket soket(ioc);
    soket.open(asio::ip::tcp::v4());
    soket.set_option(asio::socket_base::receive_buffer_size(4096));
    soket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(sunucu->port())});
    std::string istekler;
    for (int i = 0; i < 500; ++i) istekler += "GET /ikon.png HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sunucu->port()) + "\r\n\r\n";
    asio::write(soket, asio::buffer(istekler));
    std::this_thread::sleep_for(100ms);  // the replies have filled what the connection holds
    const auto t0 = std::chrono::steady_clock::now();
    auto kapanis = std::async(std::launch::async, [&] { sunucu->kapat(); });
    const bool bitti = kapanis.wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(bitti) << "the close waits for a client that never reads";
    if (!bitti) soket.close();  // lets the close end, so the test does not hang
    kapanis.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

// An operation runs on a thread of its own, but a refusal is answered on the connection's: a
// flood of refused requests starts no thread, and its connections never count as busy when
// the page needs a place at the cap.
TEST_F(SihirbazTest, ReddedilenIslemIsParcacigiBaslatmaz) {
    auto girdi = std::make_shared<std::promise<void>>();
    auto birak = std::make_shared<std::promise<void>>();
    auto k = sahteKaynaklar(kayit, servis);
    k.cli = [girdi, b = birak->get_future().share()](const std::string&, const json&) {
        girdi->set_value();
        b.wait();
        return json{{"ok", true}, {"mesaj", "kuruldu"}};
    };
    ac("kurulum", std::move(k));
    ASSERT_EQ(islemGonder(sunucu->port(), jetonOrnegi, "bilgi").durum, 200);
    // A thread just joined (the server closed above) may still be counted for a moment.
    int is0 = isParcaciklari();
    ASSERT_TRUE(bekleKadar(
        [&] {
            std::this_thread::sleep_for(50ms);
            const int n = isParcaciklari();
            return std::exchange(is0, n) == n;
        },
        5s));
    const std::string p = std::to_string(sunucu->port());
    const std::string govde = R"({"firma":"Kasa A.Ş.","ad":"Ayşe","eposta":"a@b.tr","parola":"12345678"})";

    std::atomic<bool> bitti{false};
    std::atomic<int> enCok{0};
    std::thread olcer([&] {
        while (!bitti.load()) {
            const int n = isParcaciklari();
            if (n > enCok.load()) enCok.store(n);
            std::this_thread::sleep_for(100us);
        }
    });
    struct Ret {
        const char* neden;
        HamIstek istek;
    };
    const std::vector<Ret> tablo = {
        {"without the token", {"POST", "/firma-kur", "", {}, govde}},
        {"with a wrong token", {"POST", "/firma-kur", "", {{"X-Jeton", "AbCdEfGhIjKlMnOpQrStUv-X"}}, govde}},
        {"from a rebound name", {"POST", "/firma-kur", "kotu.example:" + p, {{"X-Jeton", jetonOrnegi}}, govde}},
        {"from another site's page",
         {"POST", "/firma-kur", "", {{"X-Jeton", jetonOrnegi}, {"Origin", "http://kotu.example"}}, govde}},
        {"marked cross-site", {"POST", "/firma-kur", "", {{"X-Jeton", jetonOrnegi}, {"Sec-Fetch-Site", "cross-site"}}, govde}},
    };
    for (const auto& r : tablo) {
        enCok.store(0);
        int reddedilen = 0;
        for (int i = 0; i < 300; ++i) reddedilen += istekGonder(sunucu->port(), r.istek).durum == 403;
        EXPECT_EQ(reddedilen, 300) << r.neden;
        // The measuring thread is the one more.
        EXPECT_LE(enCok.load(), is0 + 1) << r.neden << ": a thread per refused request";
    }
    bitti.store(true);
    olcer.join();
    EXPECT_TRUE(kayit->hepsi().empty());

    // The same operation with the token does run on a thread of its own, and the count shows it:
    // while it waits there are two more (the asking one and the operation's) than once it is done.
    auto yanit = std::async(std::launch::async, [&] { return islemGonder(sunucu->port(), jetonOrnegi, "firma-kur", govde); });
    ASSERT_EQ(girdi->get_future().wait_for(10s), std::future_status::ready);
    const int bekleyen = isParcaciklari();
    birak->set_value();
    EXPECT_EQ(yanit.get().durum, 200);
    EXPECT_TRUE(bekleKadar([&] { return isParcaciklari() <= bekleyen - 2; }, 5s)) << bekleyen - isParcaciklari();
}
