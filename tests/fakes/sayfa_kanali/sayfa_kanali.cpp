// Test channel between a page in a browser and the host's page dispatcher.
//   sayfa_kanali --betik   prints the script text the host injects
//   sayfa_kanali           serves ws://127.0.0.1:<port>/ and prints "PORT <port>"; every text
//                          frame is one page message, every script for the page goes back as one
//                          frame. Lines on standard output: "GIDEN <script>", "KAPANDI <port name>".
// One fake port "COM3" is listed; once opened it sends "MERHABA\r\n" and echoes what is written.
#include <utility>  // before Asio: its coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/yerlesik.hpp"
#include "core/ortam.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"
#include "sahte_seri.hpp"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace kavlen;

namespace {

std::mutex ciktiKilidi;

void satir(const std::string& s) {
    std::lock_guard<std::mutex> k(ciktiKilidi);
    std::cout << s << '\n' << std::flush;
}

class KanalPortu : public test::SahteSeri {
public:
    explicit KanalPortu(std::string ad) : SahteSeri(true), ad_(std::move(ad)) {}
    Sonuc<void> Close() override {
        satir("KAPANDI " + ad_);
        return SahteSeri::Close();
    }

private:
    std::string ad_;
};

class Oturum : public std::enable_shared_from_this<Oturum> {
public:
    explicit Oturum(tcp::socket s) : ws_(std::move(s)) {}

    void basla() {
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->oku();
        });
    }

    void gonder(std::string metin) {
        net::post(ws_.get_executor(), [self = shared_from_this(), metin = std::move(metin)]() mutable {
            self->kuyruk_.push_back(std::move(metin));
            if (self->kuyruk_.size() == 1) self->yaz();
        });
    }

private:
    void oku() {
        ws_.async_read(tampon_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            std::string m = beast::buffers_to_string(self->tampon_.data());
            self->tampon_.consume(self->tampon_.size());
            // One task per message, as the window does.
            std::thread([m] {
                SayfaPenceresi p;
                p.tamEkranAc = [] {
                    static std::atomic<bool> tam{false};
                    bool v = !tam.load();
                    tam = v;
                    sayfayaGonder(json{{"olay", "tamekran"}, {"v", v}, {"kiosk", false}});
                };
                p.kapatAc = [] { satir("KAPAT"); };
                p.veriKlasoru = ortamDegiskeni("KAVLEN_VERI");
                sayfaIletisi(m, p);
            }).detach();
            self->oku();
        });
    }

    void yaz() {
        ws_.text(true);
        ws_.async_write(net::buffer(kuyruk_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->kuyruk_.pop_front();
            if (!self->kuyruk_.empty()) self->yaz();
        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer tampon_;
    std::deque<std::string> kuyruk_;
};

// Every document that connected; a page's scripts go to all of them (a closed one drops them).
std::mutex oturumKilidi;
std::vector<std::weak_ptr<Oturum>> oturumlar;

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--betik") {
        std::string s = kopruBetigiUret();
        std::fwrite(s.data(), 1, s.size(), stdout);
        return 0;
    }
    try {
        // The caller passes its own temporary folder for the log and durum.json.
        const char* veri = std::getenv("KAVLEN_VERI");
        if (!veri || !*veri) {
            std::cerr << "sayfa_kanali: KAVLEN_VERI gerekli\n";
            return 2;
        }
        const Yerler y = Yerler::veriIle(veri);
        kayitYerleriniAyarla(y);
        std::filesystem::create_directories(yol(y.gunlukKlasoru()));

        seriPortlariKancasi.ayarla(
            []() -> Sonuc<std::vector<SeriBilgi>> { return std::vector<SeriBilgi>{{"COM3", "Yankı portu"}}; });
        seriAcKancasi.ayarla([](const std::string& ad, int, int, int, const std::string&) -> Sonuc<std::shared_ptr<SeriPort>> {
            if (ad != "COM3") return hata("port yok");
            auto p = std::make_shared<KanalPortu>(ad);
            p->ver("MERHABA\r\n");
            return p;
        });
        betikCalistiriciAyarla([](const std::string& betik) {
            satir("GIDEN " + betik);
            std::vector<std::shared_ptr<Oturum>> hedef;
            {
                std::lock_guard<std::mutex> k(oturumKilidi);
                std::erase_if(oturumlar, [](const auto& w) { return w.expired(); });
                for (auto& w : oturumlar)
                    if (auto o = w.lock()) hedef.push_back(o);
            }
            for (auto& o : hedef) o->gonder(betik);
        });

        net::io_context io;
        tcp::acceptor dinle(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        satir("PORT " + std::to_string(dinle.local_endpoint().port()));
        std::function<void()> kabul = [&] {
            dinle.async_accept([&](beast::error_code ec, tcp::socket sk) {
                if (!ec) {
                    auto o = std::make_shared<Oturum>(std::move(sk));
                    {
                        std::lock_guard<std::mutex> k(oturumKilidi);
                        oturumlar.push_back(o);
                    }
                    o->basla();
                }
                kabul();
            });
        };
        kabul();
        io.run();
    } catch (const std::exception& e) {
        std::cerr << "sayfa_kanali: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
