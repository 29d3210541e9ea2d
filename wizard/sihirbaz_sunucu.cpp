// The wizard's loopback HTTP server on Boost.Beast. Each connection gets its own thread with
// its own io_context, so a slow operation holds up only its own connection and closing the
// server can stop every connection from outside (io_context::stop is thread-safe).
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "wizard/sihirbaz.hpp"

namespace kavlen {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto baslikSuresi = std::chrono::seconds(10);
constexpr std::size_t govdeSiniri = 1 << 20;

class Oturum : public std::enable_shared_from_this<Oturum> {
public:
    Oturum(tcp::socket soket, std::shared_ptr<Sihirbaz> s) : akis_(std::move(soket)), s_(std::move(s)) {}

    void basla() { oku(); }

    void kapat() {
        beast::error_code e;
        akis_.socket().shutdown(tcp::socket::shutdown_both, e);
        akis_.socket().close(e);
    }

private:
    void oku() {
        ayristirici_.emplace();
        // The body is counted here, not by the parser: a body past the limit is answered as an
        // empty object rather than refused.
        // (Beast 1.74 compares the length against an empty optional as if it were a limit of 0.)
        ayristirici_->body_limit(std::numeric_limits<std::uint64_t>::max());
        akis_.expires_after(baslikSuresi);
        http::async_read_header(akis_, tampon_, *ayristirici_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->baslikGeldi(ec); });
    }

    void baslikGeldi(beast::error_code ec) {
        if (ec) return kapat();
        akis_.expires_never();
        if (ayristirici_->is_done()) return islet(false);
        auto beklenti = ayristirici_->get()[http::field::expect];
        if (esitHarfsiz(std::string_view(beklenti.data(), beklenti.size()), "100-continue")) {
            static constexpr std::string_view devam = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(akis_.socket(), asio::buffer(devam.data(), devam.size()),
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->kapat();
                                  self->govdeOku();
                              });
            return;
        }
        govdeOku();
    }

    void govdeOku() {
        http::async_read_some(akis_, tampon_, *ayristirici_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->kapat();
                                  if (self->ayristirici_->get().body().size() > govdeSiniri) return self->islet(true);
                                  if (self->ayristirici_->is_done()) return self->islet(false);
                                  self->govdeOku();
                              });
    }

    void islet(bool kesik) {
        auto& istek = ayristirici_->get();
        WebIstek w;
        w.yontem = std::string(istek.method_string());
        w.hedef = std::string(istek.target());
        w.host = std::string(istek[http::field::host]);
        if (auto it = istek.find("X-Jeton"); it != istek.end()) {
            w.jetonVar = true;
            w.jeton = std::string(it->value());
        }
        w.govdeKesik = kesik;
        if (!kesik) w.govde = std::move(istek.body());

        WebYanit y;
        try {
            y = s_->ServeHTTP(w);
        } catch (const std::exception& e) {
            gunluk("sihirbaz isteği: %s", e.what());
            y = WebYanit{500, {{"Content-Type", "text/plain; charset=utf-8"}}, "500\n"};
        }

        yanit_ = {};
        yanit_.version(istek.version());
        yanit_.result(static_cast<unsigned>(y.durum));
        for (const auto& [a, d] : y.basliklar) yanit_.set(a, d);
        // The rest of a cut-off body is still on the wire: this connection cannot go on.
        yanit_.keep_alive(istek.keep_alive() && !kesik);
        if (istek.method() == http::verb::head) {
            yanit_.content_length(y.govde.size());
        } else {
            yanit_.body() = std::move(y.govde);
            yanit_.prepare_payload();
        }
        http::async_write(akis_, yanit_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->yanit_.keep_alive()) return self->kapat();
            self->oku();
        });
    }

    beast::tcp_stream akis_;
    beast::flat_buffer tampon_;
    std::optional<http::request_parser<http::string_body>> ayristirici_;
    http::response<http::string_body> yanit_;
    std::shared_ptr<Sihirbaz> s_;
};

struct Baglanti {
    asio::io_context ioc{1};
    std::thread is;
    std::atomic<bool> bitti{false};
};

}  // namespace

struct SihirbazSunucusu::Ic : std::enable_shared_from_this<SihirbazSunucusu::Ic> {
    std::shared_ptr<Sihirbaz> s;
    asio::io_context ioc{1};
    tcp::acceptor kabul{ioc};
    int port = 0;
    std::thread kabulIsi;
    std::mutex m;  // guards kapali and baglantilar
    bool kapali = false;
    std::list<std::shared_ptr<Baglanti>> baglantilar;
    std::once_flag kapatildi;

    void bekle() {
        auto b = std::make_shared<Baglanti>();
        kabul.async_accept(b->ioc, [self = shared_from_this(), b](beast::error_code ec, tcp::socket soket) {
            if (ec == asio::error::operation_aborted || !self->kabul.is_open()) return;
            if (!ec) self->baslat(b, std::move(soket));
            self->bekle();
        });
    }

    void baslat(const std::shared_ptr<Baglanti>& b, tcp::socket soket) {
        beast::error_code e;
        // Without it a keep-alive reply waits for the peer's delayed ACK (about 40 ms).
        soket.set_option(tcp::no_delay(true), e);
        std::lock_guard l(m);
        ayiklaKilitli();
        if (kapali) return;
        try {
            b->is = std::thread([b, s = this->s, soket = std::move(soket)]() mutable {
                auto o = std::make_shared<Oturum>(std::move(soket), s);
                o->basla();
                try {
                    b->ioc.run();
                } catch (const std::exception& e) {
                    gunluk("sihirbaz bağlantısı: %s", e.what());
                }
                o->kapat();
                b->bitti = true;
            });
            baglantilar.push_back(b);
        } catch (const std::system_error& e) {
            gunluk("sihirbaz bağlantısı açılamadı: %s", e.what());
        }
    }

    // Joins the threads of connections that have ended.
    void ayiklaKilitli() {
        for (auto it = baglantilar.begin(); it != baglantilar.end();) {
            if ((*it)->bitti) {
                if ((*it)->is.joinable()) (*it)->is.join();
                it = baglantilar.erase(it);
            } else {
                ++it;
            }
        }
    }

    void kapat() {
        std::call_once(kapatildi, [&] {
            asio::post(ioc, [this] {
                beast::error_code e;
                kabul.close(e);
            });
            if (kabulIsi.joinable()) kabulIsi.join();
            std::list<std::shared_ptr<Baglanti>> hepsi;
            {
                std::lock_guard l(m);
                kapali = true;
                hepsi.swap(baglantilar);
            }
            for (auto& b : hepsi) b->ioc.stop();
            for (auto& b : hepsi)
                if (b->is.joinable()) b->is.join();
        });
    }
};

Sonuc<std::unique_ptr<SihirbazSunucusu>> SihirbazSunucusu::ac(std::shared_ptr<Sihirbaz> s) {
    auto ic = std::make_shared<Ic>();
    ic->s = std::move(s);
    beast::error_code ec;
    // No SO_REUSEADDR: on Windows it would let another program bind the same port.
    tcp::endpoint uc(asio::ip::address_v4::loopback(), 0);
    ic->kabul.open(uc.protocol(), ec);
    if (!ec) ic->kabul.bind(uc, ec);
    if (!ec) ic->kabul.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint yerel;
    if (!ec) yerel = ic->kabul.local_endpoint(ec);
    if (ec) return hata(ec.message());
    ic->port = yerel.port();
    ic->s->portAyarla(ic->port);
    ic->bekle();
    try {
        ic->kabulIsi = std::thread([ic = ic.get()] {
            try {
                ic->ioc.run();
            } catch (const std::exception& e) {
                gunluk("sihirbaz sunucusu: %s", e.what());
            }
        });
    } catch (const std::system_error& e) {
        return hata(e.what());
    }
    return std::unique_ptr<SihirbazSunucusu>(new SihirbazSunucusu(std::move(ic)));
}

SihirbazSunucusu::SihirbazSunucusu(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {}

SihirbazSunucusu::~SihirbazSunucusu() { kapat(); }

int SihirbazSunucusu::port() const { return ic_->port; }

std::string SihirbazSunucusu::adres() const { return "127.0.0.1:" + std::to_string(ic_->port); }

void SihirbazSunucusu::kapat() { ic_->kapat(); }

}  // namespace kavlen
