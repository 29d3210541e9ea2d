// The wizard's loopback HTTP server on Boost.Beast's parser. A fixed pool of I/O contexts, one
// thread each, serves every connection, so a connection costs its socket and nothing else, and
// its steps run on one thread without handing over between threads. An operation that may take
// long (set-up, update, the service panel) runs on a thread of its own and hands its reply back,
// so it holds up only its own connection. Every phase of a connection has its time limit, and
// the number of connections open at once is bounded.
//
// The page asks "bilgi" several times a second, so a request costs little: the limits are
// deadlines that one sweep of the listener's thread looks at (no timer set per phase), a reply
// is written at once where the socket takes it, and its head is written as text.
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "wizard/sihirbaz.hpp"

namespace kavlen {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t govdeSiniri = 1 << 20;
constexpr unsigned enAzIs = 2, enCokIs = 4;
constexpr std::string_view doluYaniti =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// How often the deadlines are looked at: a twentieth of the shortest limit, so a connection is
// ended at most 5 % past its limit.
constexpr auto enSikSupurme = std::chrono::milliseconds(5), enSeyrekSupurme = std::chrono::milliseconds(100);

using Saat = std::chrono::steady_clock;
using Soket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;
constexpr Saat::rep sureYok = std::numeric_limits<Saat::rep>::max();

class Oturum;

// A connection as the list of open ones holds it. The raw pointer is read only under Ic::m, and
// the connection leaves the list under Ic::m before its members go.
struct OturumKaydi {
    std::weak_ptr<Oturum> w;
    Oturum* o;
};

}  // namespace

struct SihirbazSunucusu::Ic {
    // Declared before the I/O context: connections still queued in it reach these when it goes.
    std::mutex m;
    std::condition_variable cv;
    std::list<OturumKaydi> oturumlar;  // guarded by m
    std::size_t acik = 0;              // connections alive; guarded by m
    std::size_t yolDisi = 0;           // of them, closed to make room and not yet gone; guarded by m
    // The long operations' threads, joined once done (a detached thread was now and then never
    // run under Wine on a loaded machine); those not `bitti` are running. Guarded by m.
    struct Isci {
        std::thread t;
        bool bitti = false;
    };
    std::list<Isci> isciIplikleri;
    bool isciCalisiyor() const {
        return std::any_of(isciIplikleri.begin(), isciIplikleri.end(), [](const Isci& i) { return !i.bitti; });
    }
    bool kapali = false;               // guarded by m
    std::shared_ptr<Sihirbaz> s;
    SunucuSinirlari sinir;
    std::chrono::milliseconds supurmeAraligi{enSeyrekSupurme};
    GunlukSerisi kabulHatalari{std::chrono::minutes(1)};

    // The listener and the sweep live on the first context; connections go round the contexts.
    std::vector<std::unique_ptr<asio::io_context>> baglamlar;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> isler;
    std::unique_ptr<tcp::acceptor> kabulcu;
    std::unique_ptr<Soket> gelen;  // the socket the pending accept fills; on the listener's thread
    std::unique_ptr<asio::steady_timer> molaSaati;
    std::unique_ptr<asio::steady_timer> supurmeSaati;
    bool supuruluyor = false;  // on the listener's thread only
    std::size_t sira = 0;      // on the listener's thread only
    std::vector<std::thread> havuz;
    int port = 0;
    std::once_flag kapatildi;

    void bekle();
    void kabulEdildi(beast::error_code ec);
    void supur();
    void birak(std::list<OturumKaydi>::iterator yer, const bool* yolDisiydi);
    void isciBitti(std::list<Isci>::iterator yer);
    void kapat();
};

namespace {

using Ic = SihirbazSunucusu::Ic;

bool ayniAd(std::string_view a, std::string_view b) { return esitHarfsiz(a, b); }

// The head of a reply, as Beast writes one whose fields were set one by one (a later field of a
// name replaces the earlier one), then its keep-alive and its length.
void yanitBasi(std::string& o, unsigned surum, int durum, const std::vector<std::pair<std::string, std::string>>& alanlar,
               bool canli, std::size_t uzunluk) {
    o.clear();
    o += "HTTP/";
    o += static_cast<char>('0' + surum / 10);
    o += '.';
    o += static_cast<char>('0' + surum % 10);
    o += ' ';
    o += std::to_string(durum);
    o += ' ';
    auto neden = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(durum)));
    o.append(neden.data(), neden.size());
    o += "\r\n";
    for (std::size_t i = 0; i < alanlar.size(); ++i) {
        bool sonraGelir = false;
        for (std::size_t j = i + 1; j < alanlar.size() && !sonraGelir; ++j) sonraGelir = ayniAd(alanlar[i].first, alanlar[j].first);
        if (sonraGelir) continue;
        o += alanlar[i].first;
        o += ": ";
        o += alanlar[i].second;
        o += "\r\n";
    }
    if (surum >= 11 && !canli) o += "Connection: close\r\n";
    if (surum < 11 && canli) o += "Connection: keep-alive\r\n";
    o += "Content-Length: ";
    o += std::to_string(uzunluk);
    o += "\r\n\r\n";
}

class Oturum : public std::enable_shared_from_this<Oturum> {
public:
    Oturum(Soket soket, Ic* ic) : soket_(std::move(soket)), ic_(ic) {}
    ~Oturum() { ic_->birak(yer, &yolDisi); }

    std::list<OturumKaydi>::iterator yer;
    bool yolDisi = false;  // chosen to make room; guarded by Ic::m

    // Whether it may be closed to make room: it has not yet carried a request that was
    // served, and none is being served on it now.
    bool yerAcabilir() const { return !hizmetGordu_.load() && !islemde_.load(); }
    // Whether the limit of its present phase has passed at `simdi`.
    bool suresiDoldu(Saat::rep simdi) const { return simdi >= sonTarih_.load(std::memory_order_relaxed); }

    void basla() {
        asio::post(soket_.get_executor(), [self = shared_from_this()] {
            beast::error_code e;
            // A reply is written at once where the socket takes it; the rest waits for room.
            if constexpr (!windowsMu) self->soket_.non_blocking(true, e);
            self->okumayaBasla(self->ic_->sinir.baslik);
        });
    }

    // From any thread.
    void disaridanKapat() {
        asio::post(soket_.get_executor(), [self = shared_from_this()] {
            // A request being answered gets its reply first (the close waits for it): the
            // connection ends after the write, which has its own time limit.
            if (self->islemde_ || self->yaziliyor_) {
                self->kapanacak_ = true;
                return;
            }
            self->kapat();
        });
    }

    // From the sweep: ends it unless it has gone on to a new phase since.
    void suresiDolduysaKapat() {
        asio::post(soket_.get_executor(), [self = shared_from_this()] {
            if (self->suresiDoldu(Saat::now().time_since_epoch().count())) self->kapat();
        });
    }

private:
    void kapat() {
        beast::error_code e;
        soket_.shutdown(tcp::socket::shutdown_both, e);
        soket_.close(e);
    }

    void sureVer(std::chrono::milliseconds sure) {
        sonTarih_.store((Saat::now() + sure).time_since_epoch().count(), std::memory_order_relaxed);
    }

    void okumayaBasla(std::chrono::milliseconds sure) {
        ayristirici_.emplace();
        // The body is counted here, not by the parser: a body past the limit is answered as an
        // empty object rather than refused.
        // (Beast 1.74 compares the length against an empty optional as if it were a limit of 0.)
        ayristirici_->body_limit(std::numeric_limits<std::uint64_t>::max());
        ayristirici_->eager(false);
        baslikGoruldu_ = false;
        sureVer(sure);
        ilerle();
    }

    // Parses what has been read, and reads on while the request is not whole.
    void ilerle() {
        auto& p = *ayristirici_;
        for (;;) {
            if (p.is_header_done() && !baslikGoruldu_) {
                baslikGoruldu_ = true;
                if (p.is_done()) return isle(false);
                // One limit for the whole body, so a body sent a byte at a time cannot hold on.
                sureVer(ic_->sinir.govde);
                auto beklenti = p.get()[http::field::expect];
                if (esitHarfsiz(std::string_view(beklenti.data(), beklenti.size()), "100-continue")) {
                    static constexpr std::string_view devam = "HTTP/1.1 100 Continue\r\n\r\n";
                    asio::async_write(soket_, asio::buffer(devam.data(), devam.size()),
                                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                          if (ec) return self->kapat();
                                          self->ilerle();
                                      });
                    return;
                }
            }
            if (p.is_header_done() && p.get().body().size() > govdeSiniri) return isle(true);
            if (p.is_done()) return isle(false);
            if (tampon_.size() == 0) return oku();
            beast::error_code ec;
            const std::size_t n = p.put(tampon_.data(), ec);
            tampon_.consume(n);
            if (ec == http::error::need_more || (!ec && n == 0)) return oku();
            if (ec) return kapat();
        }
    }

    void oku() {
        auto yer = tampon_.prepare(beast::read_size(tampon_, 65536));
        soket_.async_read_some(yer, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            // The end of the stream included: a request is never ended by it.
            if (ec) return self->kapat();
            self->tampon_.commit(n);
            self->ilerle();
        });
    }

    void isle(bool kesik) {
        islemde_ = true;
        auto& istek = ayristirici_->get();
        WebIstek w;
        w.yontem = std::string(istek.method_string());
        w.hedef = std::string(istek.target());
        w.host = std::string(istek[http::field::host]);
        if (auto it = istek.find(http::field::origin); it != istek.end()) w.origin = std::string(it->value());
        w.fetchSite = std::string(istek["Sec-Fetch-Site"]);
        w.cerez = std::string(istek[http::field::cookie]);
        if (auto it = istek.find("X-Jeton"); it != istek.end()) {
            w.jetonVar = true;
            w.jeton = std::string(it->value());
        }
        w.govdeKesik = kesik;
        if (!kesik) w.govde = std::move(istek.body());
        surum_ = istek.version();
        // The rest of a cut-off body is still on the wire: this connection cannot go on.
        canli_ = istek.keep_alive() && !kesik;
        bas_ = istek.method() == http::verb::head;

        // A quick reply is written at once, under the write limit yanitla sets; a long
        // operation runs without a limit until its reply is ready. A refusal is quick: a flood
        // of requests without the token starts no thread, and each of its connections can
        // give way at the cap at any time.
        if (!ic_->s->islemIstegi(w)) return yanitla(cagir(ic_->s, w));
        sonTarih_.store(sureYok, std::memory_order_relaxed);
        std::list<Ic::Isci> bitenler;  // joined after the lock
        bool basladi = true;
        {
            std::lock_guard l(ic_->m);
            for (auto it = ic_->isciIplikleri.begin(); it != ic_->isciIplikleri.end();) {
                auto sonraki = std::next(it);
                if (it->bitti) bitenler.splice(bitenler.end(), ic_->isciIplikleri, it);
                it = sonraki;
            }
            auto yer = ic_->isciIplikleri.end();
            try {
                yer = ic_->isciIplikleri.emplace(ic_->isciIplikleri.end());
                // Set under the lock, which the thread takes at its end: it is not joined
                // before it is set.
                yer->t = std::thread([o = shared_from_this(), w = std::move(w), yer]() mutable {
                    Ic* ic = o->ic_;
                    WebYanit y = cagir(ic->s, w);
                    auto yurutucu = o->soket_.get_executor();
                    asio::post(yurutucu, [o, y = std::move(y)]() mutable { o->yanitla(std::move(y)); });
                    // Our hold on the connection goes before the thread counts as done: the close
                    // may follow at once.
                    o.reset();
                    ic->isciBitti(yer);
                });
            } catch (const std::exception& e) {
                if (yer != ic_->isciIplikleri.end()) ic_->isciIplikleri.erase(yer);
                gunluk("sihirbaz işlemi başlatılamadı: %s", e.what());
                basladi = false;
            }
        }
        for (auto& b : bitenler) b.t.join();
        if (!basladi) yanitla(WebYanit{503, {{"Content-Type", "text/plain; charset=utf-8"}}, "503\n"});
    }

    static WebYanit cagir(const std::shared_ptr<Sihirbaz>& s, const WebIstek& w) {
        // One request reads the state file once, however many of its parts ask.
        DurumOkumaKapsami kapsam;
        try {
            return s->ServeHTTP(w);
        } catch (const std::exception& e) {
            gunluk("sihirbaz isteği: %s", e.what());
            return WebYanit{500, {{"Content-Type", "text/plain; charset=utf-8"}}, "500\n"};
        }
    }

    void yanitla(WebYanit y) {
        // A refused request gets nothing more on this connection: it cannot hold a place of
        // the cap by asking again and again.
        if (y.durum == 403) canli_ = false;
        else hizmetGordu_ = true;
        islemde_ = false;
        yanitBasi(basMetni_, surum_, y.durum, y.basliklar, canli_ && !kapanacak_, y.govde.size());
        govde_ = bas_ ? std::string() : std::move(y.govde);
        yazilan_ = 0;
        // A client that never reads cannot hold the connection by it.
        sureVer(ic_->sinir.yazma);
        yaziliyor_ = true;
        yaz();
    }

    // What is left to write of the head and the body.
    std::array<asio::const_buffer, 2> kalan() const {
        const std::size_t b = basMetni_.size();
        if (yazilan_ < b)
            return {asio::buffer(basMetni_.data() + yazilan_, b - yazilan_), asio::buffer(govde_)};
        return {asio::buffer(govde_.data() + (yazilan_ - b), govde_.size() - (yazilan_ - b)), asio::const_buffer()};
    }

    void yaz() {
        const std::size_t toplam = basMetni_.size() + govde_.size();
        if constexpr (!windowsMu) {
            // Written here while the socket takes it: no round through the context for a reply
            // that fits at once.
            while (yazilan_ < toplam) {
                beast::error_code ec;
                const std::size_t n = soket_.write_some(kalan(), ec);
                if (ec == asio::error::would_block || ec == asio::error::try_again) break;
                if (ec) return kapat();
                yazilan_ += n;
            }
            if (yazilan_ == toplam) return yazildi();
        }
        asio::async_write(soket_, kalan(), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) return self->kapat();
            self->yazilan_ += n;
            self->yazildi();
        });
    }

    void yazildi() {
        yaziliyor_ = false;
        if (!canli_ || kapanacak_) return kapat();
        if (govde_.capacity() > (1u << 16)) govde_ = std::string();
        else govde_.clear();
        // A request that came with this one is served on a later turn, not inside this call: a
        // client that sends many at once must not deepen the stack with each.
        if (tampon_.size() > 0) {
            asio::post(soket_.get_executor(), [self = shared_from_this()] { self->okumayaBasla(self->ic_->sinir.bosta); });
            return;
        }
        okumayaBasla(ic_->sinir.bosta);
    }

    Soket soket_;
    Ic* ic_;
    beast::flat_buffer tampon_;
    std::optional<http::request_parser<http::string_body>> ayristirici_;
    bool baslikGoruldu_ = false;
    std::string basMetni_;  // the reply's head
    std::string govde_;     // the reply's body
    std::size_t yazilan_ = 0;
    unsigned surum_ = 11;
    bool canli_ = false;
    bool bas_ = false;
    std::atomic<Saat::rep> sonTarih_{sureYok};  // steady clock ticks
    std::atomic<bool> hizmetGordu_{false};
    std::atomic<bool> islemde_{false};
    bool kapanacak_ = false;  // on the connection's executor only
    bool yaziliyor_ = false;  // likewise
};

}  // namespace

void SihirbazSunucusu::Ic::bekle() {
    auto& hedef = *baglamlar[sira++ % baglamlar.size()];
    try {
        gelen = std::make_unique<Soket>(hedef.get_executor());
        kabulcu->async_accept(*gelen, [this](beast::error_code ec) { kabulEdildi(ec); });
    } catch (const std::exception&) {
        asio::post(*baglamlar[0], [this] { kabulEdildi(beast::error_code(asio::error::no_memory)); });
    }
}

void SihirbazSunucusu::Ic::kabulEdildi(beast::error_code ec) {
    if (ec == asio::error::operation_aborted || !kabulcu->is_open()) return;
    if (ec || !gelen) {
        // Out of descriptors, or any other failure: the waiting connection stays queued; try
        // again after a pause rather than spin or give up.
        kabulHatalari.yaz("sihirbaz sunucusu bağlantı kabul edemedi: %s", ec.message());
        molaSaati->expires_after(sinir.kabulBeklemesi);
        molaSaati->async_wait([this](beast::error_code e) {
            if (e == asio::error::operation_aborted || !kabulcu->is_open()) return;
            bekle();
        });
        return;
    }
    kabulHatalari.bitir();
    Soket soket = std::move(*gelen);
    gelen.reset();
    beast::error_code e;
    // Without it a keep-alive reply waits for the peer's delayed ACK (about 40 ms).
    soket.set_option(tcp::no_delay(true), e);
    std::shared_ptr<Oturum> o, yolVeren;
    std::vector<std::shared_ptr<Oturum>> bakilan;  // let go after the lock: the last hold ends a connection
    {
        std::lock_guard l(m);
        // At the cap the oldest connection that has carried nothing served gives way: one that
        // only holds a place cannot keep the page out.
        if (!kapali && acik - yolDisi >= sinir.enCokBaglanti) {
            for (auto& k : oturumlar) {
                auto a = k.w.lock();
                if (!a) continue;
                if (!a->yolDisi && a->yerAcabilir()) {
                    a->yolDisi = true;
                    ++yolDisi;
                    yolVeren = std::move(a);
                    break;
                }
                bakilan.push_back(std::move(a));
            }
        }
        if (!kapali && acik - yolDisi < sinir.enCokBaglanti) {
            o = std::make_shared<Oturum>(std::move(soket), this);
            ++acik;
            o->yer = oturumlar.insert(oturumlar.end(), OturumKaydi{o, o.get()});
        }
    }
    if (yolVeren) yolVeren->disaridanKapat();
    yolVeren.reset();
    bakilan.clear();
    if (o) {
        o->basla();
        if (!supuruluyor) {
            supuruluyor = true;
            supurmeSaati->expires_after(supurmeAraligi);
            supurmeSaati->async_wait([this](beast::error_code e) {
                if (e == asio::error::operation_aborted) return;
                supur();
            });
        }
    } else {
        // Refused at once: the connections already open go on.
        soket.non_blocking(true, e);
        soket.write_some(asio::buffer(doluYaniti.data(), doluYaniti.size()), e);
        soket.shutdown(tcp::socket::shutdown_both, e);
        soket.close(e);
    }
    bekle();
}

// On the listener's thread: ends the connections past their deadline; runs while any is open,
// the close of the server included.
void SihirbazSunucusu::Ic::supur() {
    const Saat::rep simdi = Saat::now().time_since_epoch().count();
    std::vector<std::shared_ptr<Oturum>> dolan;  // let go after the lock, as above
    bool devam;
    {
        std::lock_guard l(m);
        for (auto& k : oturumlar)
            if (k.o->suresiDoldu(simdi))
                if (auto a = k.w.lock()) dolan.push_back(std::move(a));
        // Also while closing: a reply still being written ends by its limit.
        devam = !oturumlar.empty();
    }
    for (auto& o : dolan) o->suresiDolduysaKapat();
    dolan.clear();
    if (!devam) {
        supuruluyor = false;
        return;
    }
    supurmeSaati->expires_after(supurmeAraligi);
    supurmeSaati->async_wait([this](beast::error_code e) {
        if (e == asio::error::operation_aborted) return;
        supur();
    });
}

void SihirbazSunucusu::Ic::birak(std::list<OturumKaydi>::iterator yer, const bool* yolDisiydi) {
    std::lock_guard l(m);
    oturumlar.erase(yer);
    --acik;
    if (*yolDisiydi) --yolDisi;
    cv.notify_all();
}

void SihirbazSunucusu::Ic::isciBitti(std::list<Isci>::iterator yer) {
    std::lock_guard l(m);
    yer->bitti = true;
    cv.notify_all();
}

void SihirbazSunucusu::Ic::kapat() {
    std::call_once(kapatildi, [&] {
        asio::post(*baglamlar[0], [this] {
            beast::error_code e;
            kabulcu->close(e);
            molaSaati->cancel();
        });
        std::vector<std::shared_ptr<Oturum>> hepsi;
        {
            std::lock_guard l(m);
            kapali = true;
            for (auto& k : oturumlar)
                if (auto o = k.w.lock()) hepsi.push_back(std::move(o));
        }
        for (auto& o : hepsi) o->disaridanKapat();
        hepsi.clear();
        {
            // A long operation is waited for, as its reply is.
            std::unique_lock l(m);
            cv.wait(l, [&] { return acik == 0 && !isciCalisiyor(); });
        }
        // No operation starts now: every one has ended, its thread at most about to return.
        std::list<Isci> iplikler;
        {
            std::lock_guard l(m);
            iplikler.swap(isciIplikleri);
        }
        for (auto& i : iplikler) i.t.join();
        for (auto& i : isler) i.reset();
        for (auto& b : baglamlar) b->stop();
        for (auto& t : havuz)
            if (t.joinable()) t.join();
        // The close posted above may not have run before its context stopped: a listener left
        // open would take connections that nobody serves.
        beast::error_code e;
        kabulcu->close(e);
    });
}

Sonuc<std::unique_ptr<SihirbazSunucusu>> SihirbazSunucusu::ac(std::shared_ptr<Sihirbaz> s, SunucuSinirlari sinirlar) {
    auto ic = std::make_shared<Ic>();
    ic->s = std::move(s);
    ic->sinir = sinirlar;
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), enAzIs, enCokIs);
    for (unsigned i = 0; i < n; ++i) {
        ic->baglamlar.push_back(std::make_unique<asio::io_context>(1));
        ic->isler.push_back(asio::make_work_guard(*ic->baglamlar.back()));
        // A context makes its descriptors with its first socket: here, so that a connection
        // accepted later, perhaps when none are left, never needs one beyond its own.
        tcp::socket ilk(*ic->baglamlar.back());
        beast::error_code e;
        ilk.open(tcp::v4(), e);
        if (e) return hata(e.message());
    }
    ic->kabulcu = std::make_unique<tcp::acceptor>(*ic->baglamlar[0]);
    ic->molaSaati = std::make_unique<asio::steady_timer>(*ic->baglamlar[0]);
    ic->supurmeSaati = std::make_unique<asio::steady_timer>(*ic->baglamlar[0]);
    const auto enKisa = std::min({sinirlar.baslik, sinirlar.govde, sinirlar.yazma, sinirlar.bosta});
    ic->supurmeAraligi = std::clamp(enKisa / 20, std::chrono::milliseconds(enSikSupurme), std::chrono::milliseconds(enSeyrekSupurme));
    auto& kabul = *ic->kabulcu;
    beast::error_code ec;
    // No SO_REUSEADDR: on Windows it would let another program bind the same port.
    tcp::endpoint uc(asio::ip::address_v4::loopback(), 0);
    kabul.open(uc.protocol(), ec);
    if (!ec) kabul.bind(uc, ec);
    if (!ec) kabul.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint yerel;
    if (!ec) yerel = kabul.local_endpoint(ec);
    if (ec) return hata(ec.message());
    ic->port = yerel.port();
    ic->s->portAyarla(ic->port);
    asio::post(*ic->baglamlar[0], [p = ic.get()] { p->bekle(); });
    for (unsigned i = 0; i < n; ++i) {
        try {
            ic->havuz.emplace_back([b = ic->baglamlar[i].get()] {
                for (;;) {
                    try {
                        b->run();
                        return;
                    } catch (const std::exception& e) {
                        // One connection's failure must not end the serving thread.
                        gunluk("sihirbaz sunucusu: %s", e.what());
                    }
                }
            });
        } catch (const std::system_error& e) {
            // Each context needs its thread: without all of them, nothing is served.
            for (auto& i : ic->isler) i.reset();
            for (auto& b : ic->baglamlar) b->stop();
            for (auto& t : ic->havuz) t.join();
            return hata(e.what());
        }
    }
    return std::unique_ptr<SihirbazSunucusu>(new SihirbazSunucusu(std::move(ic)));
}

SihirbazSunucusu::SihirbazSunucusu(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {}

SihirbazSunucusu::~SihirbazSunucusu() { kapat(); }

int SihirbazSunucusu::port() const { return ic_->port; }

std::string SihirbazSunucusu::adres() const { return "127.0.0.1:" + std::to_string(ic_->port); }

void SihirbazSunucusu::kapat() { ic_->kapat(); }

}  // namespace kavlen
