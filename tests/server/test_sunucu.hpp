// A loopback HTTP server for tests: one thread per connection, one request per connection,
// replies shaped by the test (lengths, chunks, no length, bodies cut short, redirects, delays).
#pragma once
// Standard headers first: some Asio headers rely on them being already seen.
#include <atomic>
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavlen::test {

struct TestIstek {
    std::string yontem;
    std::string hedef;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
    // Header names match without regard to case and the first match wins. A missing header and one
    // sent with an empty value both come back as an empty string.
    std::string baslik(std::string_view ad) const {
        for (const auto& [a, d] : basliklar)
            if (boost::beast::iequals(a, boost::beast::string_view(ad.data(), ad.size()))) return d;
        return {};
    }
};

enum class GovdeKipi {
    uzunluklu,   // Content-Length and the whole body
    parcali,     // Transfer-Encoding: chunked
    uzunluksuz,  // neither; the body ends when the connection closes
    kesik,       // Content-Length of `bildirilenBoy`, then the connection closes early
};

struct TestYanit {
    int durum = 200;
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
    GovdeKipi kip = GovdeKipi::uzunluklu;
    // A cut body needs a value above the bytes really sent: with a `govde` of "abc" and 10 here,
    // the client is promised 10 bytes, gets 3 and then the end of the stream.
    long long bildirilenBoy = 0;  // only for kesik
    // A large body made on the fly: `blok` repeated up to `uretilenBoy` bytes (when >= 0).
    long long uretilenBoy = -1;
    // Left empty, it stands for 65536 bytes of 'k'.
    std::string blok;
    std::chrono::milliseconds gecikme{0};  // wait before the reply head

    static TestYanit yonlendir(int durum, std::string konum) {
        TestYanit y;
        y.durum = durum;
        y.basliklar.emplace_back("Location", std::move(konum));
        return y;
    }
    static TestYanit metin(int durum, std::string govde) {
        TestYanit y;
        y.durum = durum;
        y.govde = std::move(govde);
        return y;
    }
};

class TestSunucu {
public:
    using Isleyici = std::function<TestYanit(const TestIstek&)>;

    // Port 0 lets the system pick a free port, read back after the bind. Listening starts before
    // the thread does, so a client may connect as soon as the constructor returns.
    explicit TestSunucu(Isleyici isleyici) : isleyici_(std::move(isleyici)), kabul_(io_) {
        namespace ip = boost::asio::ip;
        ip::tcp::endpoint uc(ip::make_address("127.0.0.1"), 0);
        kabul_.open(uc.protocol());
        kabul_.bind(uc);
        kabul_.listen();
        port_ = kabul_.local_endpoint().port();
        dinleyici_ = std::thread([this] { dinle(); });
    }

    // The order matters: raise the flag, wake the delayed replies, release the blocked accept,
    // join the listener, and only then take the connection list, which by that time can no longer
    // grow.
    ~TestSunucu() {
        {
            std::lock_guard<std::mutex> k(kilit_);
            duruyor_ = true;
        }
        uyandir_.notify_all();
        // Wake the blocking accept with one last connection.
        try {
            boost::asio::io_context io;
            boost::asio::ip::tcp::socket s(io);
            s.connect({boost::asio::ip::make_address("127.0.0.1"), port_});
        } catch (...) {
        }
        if (dinleyici_.joinable()) dinleyici_.join();
        std::list<Baglanti> kalan;
        {
            std::lock_guard<std::mutex> k(kilit_);
            for (auto& b : baglantilar_) {
                boost::system::error_code ec;
                // Ends a read or write that a connection thread may be blocked in, so that the
                // join below can finish.
                b.soket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            }
            kalan.swap(baglantilar_);
        }
        // Joined without the lock, because a thread leaving `bekle` must take `kilit_` again and
        // would otherwise deadlock with this one.
        for (auto& b : kalan)
            if (b.is.joinable()) b.is.join();
    }

    TestSunucu(const TestSunucu&) = delete;
    TestSunucu& operator=(const TestSunucu&) = delete;

    unsigned short port() const { return port_; }
    std::string adres(std::string_view yol = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(yol);
    }
    // Counts requests that were read in full, before the handler runs, so one whose handler throws
    // is included.
    int istekSayisi() const { return sayi_.load(); }

private:
    struct Baglanti {
        std::shared_ptr<boost::asio::ip::tcp::socket> soket;
        std::thread is;
    };

    void dinle() {
        for (;;) {
            auto s = std::make_shared<boost::asio::ip::tcp::socket>(io_);
            boost::system::error_code ec;
            // Blocks without holding the lock. The flag is checked only after it returns, which is
            // why the destructor makes a connection of its own.
            kabul_.accept(*s, ec);
            std::lock_guard<std::mutex> k(kilit_);
            if (duruyor_) return;
            if (ec) continue;
            // Finished connections stay in the list until the destructor joins them.
            baglantilar_.push_back({s, {}});
            baglantilar_.back().is = std::thread([this, s] { hizmet(*s); });
        }
    }

    // True when the whole delay has passed, false as soon as the server is stopping. The predicate
    // also covers a stop that came before the wait began.
    bool bekle(std::chrono::milliseconds sure) {
        std::unique_lock<std::mutex> k(kilit_);
        return !uyandir_.wait_for(k, sure, [&] { return duruyor_; });
    }

    void hizmet(boost::asio::ip::tcp::socket& s) {
        namespace http = boost::beast::http;
        boost::system::error_code ec;
        boost::beast::flat_buffer tampon;
        http::request_parser<http::string_body> ayristirici;
        // Raises Beast's default limit for request bodies, 1 MiB; a body above 64 MiB fails the
        // read and gets no reply.
        ayristirici.body_limit(64 * 1024 * 1024);
        http::read(s, tampon, ayristirici, ec);
        if (ec) return;
        const auto& r = ayristirici.get();
        TestIstek istek;
        istek.yontem = std::string(r.method_string());
        istek.hedef = std::string(r.target());
        for (const auto& a : r) istek.basliklar.emplace_back(std::string(a.name_string()), std::string(a.value()));
        istek.govde = r.body();
        ++sayi_;
        TestYanit y;
        try {
            // Runs on the connection's own thread, so handlers may overlap and must guard what
            // they share. An exception becomes a 500 reply, since one leaving the thread would end
            // the whole test program.
            y = isleyici_(istek);
        } catch (...) {
            y = TestYanit::metin(500, "isleyici hatasi");
        }
        if (y.gecikme.count() > 0 && !bekle(y.gecikme)) return;

        // A generated size replaces `govde` even when it is 0.
        long long boy = y.uretilenBoy >= 0 ? y.uretilenBoy : static_cast<long long>(y.govde.size());
        std::string bas = "HTTP/1.1 " + std::to_string(y.durum) + " Durum\r\nConnection: close\r\n";
        for (const auto& [a, d] : y.basliklar) bas += a + ": " + d + "\r\n";
        if (y.kip == GovdeKipi::uzunluklu) bas += "Content-Length: " + std::to_string(boy) + "\r\n";
        if (y.kip == GovdeKipi::kesik) bas += "Content-Length: " + std::to_string(y.bildirilenBoy) + "\r\n";
        if (y.kip == GovdeKipi::parcali) bas += "Transfer-Encoding: chunked\r\n";
        bas += "\r\n";
        boost::asio::write(s, boost::asio::buffer(bas), ec);
        // A HEAD reply keeps the length headers of its body but sends none of it.
        if (ec || istek.yontem == "HEAD") return kapat(s);

        auto gonder = [&](std::string_view p) {
            // An empty piece sent as a chunk would read "0" and end the chunked body early.
            if (p.empty()) return true;
            if (y.kip == GovdeKipi::parcali) {
                char b[32];
                // The chunk size is in hexadecimal: 65536 bytes go out as "10000".
                int n = std::snprintf(b, sizeof b, "%zx\r\n", p.size());
                std::vector<boost::asio::const_buffer> v{boost::asio::buffer(b, n), boost::asio::buffer(p),
                                                         boost::asio::buffer("\r\n", 2)};
                boost::asio::write(s, v, ec);
            } else {
                boost::asio::write(s, boost::asio::buffer(p), ec);
            }
            return !ec;
        };
        bool iyi = true;
        if (y.uretilenBoy >= 0) {
            std::string blok = y.blok.empty() ? std::string(65536, 'k') : y.blok;
            for (long long kalan = boy; kalan > 0 && iyi;) {
                // The last piece is trimmed to fit: a 3-byte block and a total of 8 give pieces of
                // 3, 3 and 2.
                std::size_t n = static_cast<std::size_t>(std::min<long long>(kalan, blok.size()));
                iyi = gonder(std::string_view(blok).substr(0, n));
                kalan -= n;
            }
        } else {
            iyi = gonder(y.govde);
        }
        if (iyi && y.kip == GovdeKipi::parcali) boost::asio::write(s, boost::asio::buffer("0\r\n\r\n", 5), ec);
        kapat(s);
    }

    // Sending is shut first, so the client sees the end of the reply while its own late bytes are
    // still read, up to 16 reads of 512 bytes. Closing with unread data can make TCP reset the
    // connection and lose the reply's tail.
    static void kapat(boost::asio::ip::tcp::socket& s) {
        boost::system::error_code ec;
        s.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
        // Drain what the client still sends so the close is orderly rather than a reset.
        char c[512];
        s.non_blocking(false, ec);
        for (int i = 0; i < 16; ++i) {
            s.read_some(boost::asio::buffer(c), ec);
            if (ec) break;
        }
        s.close(ec);
    }

    Isleyici isleyici_;
    // Declared before the acceptor and the connection list, so it is built first and outlives the
    // sockets that use it.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor kabul_;
    unsigned short port_ = 0;
    std::thread dinleyici_;
    // Guards `duruyor_` and `baglantilar_`; the request counter is atomic and needs no lock.
    std::mutex kilit_;
    std::condition_variable uyandir_;
    bool duruyor_ = false;
    std::list<Baglanti> baglantilar_;
    std::atomic<int> sayi_{0};
};

}  // namespace kavlen::test
