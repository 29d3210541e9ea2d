// The local PHP server: port choice, start and readiness, watch, stop, and the command script.
#include "server/sunucu.hpp"

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "server/port_sahibi.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace kavlen {

Sunucu yerelSunucu;

namespace {

constexpr auto hazirlikSuresi = std::chrono::seconds(10);
// A server that answers takes a moment longer than one that only accepts.
constexpr auto calisiyorSuresi = std::chrono::seconds(1);
// The question the host's router answers itself, and its answer.
constexpr std::string_view canliYolu = "/.kavlen/canli";
constexpr std::string_view canliYaniti = "canli\n";
constexpr std::size_t canliYanitSiniri = 4096;
constexpr auto baglantiSuresi = std::chrono::milliseconds(200);
// PHP listens some 20-40 ms after it is spawned, and the window waits for it: look very often
// while the wait is young, then less and less.
constexpr auto enSikAralik = std::chrono::microseconds(250);
constexpr auto enSikSure = std::chrono::milliseconds(60);
constexpr auto sikAralik = std::chrono::milliseconds(1);
constexpr auto sikSure = std::chrono::milliseconds(150);
constexpr auto enUzunAralik = std::chrono::milliseconds(100);
// A killed server is usually gone at once; its port must be free before the next start
// checks it, or the restart would move to another port.
constexpr auto bitisBeklemesi = std::chrono::seconds(3);
constexpr auto varsayilanCliSiniri = std::chrono::minutes(15);
constexpr auto varsayilanPortBeklemesi = std::chrono::seconds(2);
constexpr auto portDenemeAraligi = std::chrono::milliseconds(100);

std::atomic<std::chrono::milliseconds> cliSiniri{varsayilanCliSiniri};
std::atomic<std::chrono::milliseconds> portBeklemesi{varsayilanPortBeklemesi};

bool gecerliPort(long long p) { return p > 0 && p <= 65535; }

tcp::endpoint yerel(int port) { return {asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}; }

// Whether we could listen on the port now; the listener is closed at once.
bool dinlenebilir(int port) {
    try {
        asio::io_context io;
        tcp::acceptor a(io);
        boost::system::error_code ec;
        a.open(tcp::v4(), ec);
        if (ec) return false;
        // On Windows SO_REUSEADDR would let us bind over a live listener; elsewhere it only
        // ignores connections still closing, as PHP's own listener does.
        if (!windowsMu) a.set_option(tcp::acceptor::reuse_address(true), ec);
        a.bind(yerel(port), ec);
        if (ec) return false;
        a.listen(asio::socket_base::max_listen_connections, ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

// Whether something listens on the port. Nothing listening, a connection from the very port it
// goes to meets itself (the port lies among the ephemeral ones: about once in 30000 tries) and
// would pass for a listener. The probe's flag keeps its own closing socket from holding the port
// for a minute against PHP's listener, which sets it too.
bool baglan(int port, std::chrono::milliseconds sure) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        boost::system::error_code ec;
        s.open(tcp::v4(), ec);
        if (ec) return false;
        if (!windowsMu) s.set_option(tcp::socket::reuse_address(true), ec);
        bool ok = false;
        s.async_connect(yerel(port), [&](const boost::system::error_code& e) {
            if (e) return;
            boost::system::error_code e1, e2;
            auto yerelUc = s.local_endpoint(e1);
            auto uzakUc = s.remote_endpoint(e2);
            ok = !e1 && !e2 && yerelUc != uzakUc;
        });
        io.run_for(sure);
        if (!io.stopped()) {
            s.close(ec);
            io.run();
        }
        return ok;
    } catch (...) {
        return false;
    }
}

// Whether the router answers its own question on the port within `sure`. A PHP that takes
// connections but no longer serves them (its select() past the descriptors it can watch) is
// found only so: the connection itself still succeeds.
bool canliYanitVeriyor(int port, std::chrono::milliseconds sure) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        const std::string istek = "GET " + std::string(canliYolu) + " HTTP/1.0\r\nHost: 127.0.0.1:" +
                                  std::to_string(port) + "\r\nConnection: close\r\n\r\n";
        std::string yanit;
        bool bitti = false;
        std::function<void()> oku;
        oku = [&] {
            std::size_t eski = yanit.size();
            yanit.resize(canliYanitSiniri);
            s.async_read_some(asio::buffer(yanit.data() + eski, yanit.size() - eski),
                              [&, eski](const boost::system::error_code& e, std::size_t n) {
                                  yanit.resize(eski + n);
                                  if (e || yanit.size() >= canliYanitSiniri) {
                                      bitti = e == asio::error::eof;
                                      return;
                                  }
                                  oku();
                              });
        };
        s.async_connect(yerel(port), [&](const boost::system::error_code& e) {
            if (e) return;
            asio::async_write(s, asio::buffer(istek), [&](const boost::system::error_code& e2, std::size_t) {
                if (!e2) oku();
            });
        });
        io.run_for(sure);
        if (!io.stopped()) {
            boost::system::error_code ec;
            s.close(ec);
            io.run();
        }
        if (!bitti) return false;
        auto bas = yanit.find("\r\n\r\n");
        return yanit.starts_with("HTTP/1.") && yanit.find(" 200 ") == yanit.find(' ') && bas != std::string::npos &&
               std::string_view(yanit).substr(bas + 4) == canliYaniti;
    } catch (...) {
        return false;
    }
}

SurecAyar phpAyari(const Yerler& y, const std::string& php, std::vector<std::string> arg) {
    SurecAyar a;
    a.program = php;
    a.argumanlar = std::move(arg);
    a.klasor = y.uygulama;
    a.ortamEk = ortam(y);
    // The service flag must come from us alone, never from an inherited variable.
    a.ortamSil = {"MEROX_SERVIS"};
    a.gizli = true;
    a.sahibiyleOlsun = true;
    return a;
}

// The pause before the next look, `gecen` into the wait.
std::chrono::microseconds aralik(std::chrono::steady_clock::duration gecen) {
    if (gecen < enSikSure) return enSikAralik;
    if (gecen < sikSure) return sikAralik;
    return std::min<std::chrono::microseconds>(enUzunAralik,
                                               std::chrono::duration_cast<std::chrono::milliseconds>(gecen / 4));
}

}  // namespace

// Embedded at build time (server/derleme.cmake).
extern const std::string_view sunucuYonlendiricisi;

namespace {

// Writes the router when it is missing or differs (a newer host); through a temporary file,
// so a PHP starting now never reads half of it.
Sonuc<void> yonlendiriciYaz(const Yerler& y) {
    const std::string hedef = y.yonlendirici();
    std::ifstream f(yol(hedef), std::ios::binary);
    if (f) {
        std::string eski((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (eski == sunucuYonlendiricisi) return {};
    }
    const std::string gecici = hedef + ".tmp";
    if (auto r = dosyaYaz(gecici, sunucuYonlendiricisi); !r) return r;
    return yenidenAdlandir(gecici, hedef);
}

}  // namespace

Kanca<bool()> servisAcikKancasi;
Kanca<void(const AdresDegisimi&)> adresDegistiKancasi;

void portBeklemesiAyarla(std::chrono::milliseconds sure) { portBeklemesi = sure; }
Kanca<std::string()> donanimKimligiKancasi;

void cliSiniriAyarla(std::chrono::milliseconds sinir) { cliSiniri = sinir; }

void phpHataGunluguDondur(const Yerler& y, std::uintmax_t sinir) {
    namespace fs = std::filesystem;
    const std::string g = y.phpHataGunlugu();
    std::error_code ec;
    auto boy = fs::file_size(yol(g), ec);
    if (ec || boy <= sinir) return;
    if (auto r = yenidenAdlandir(g, g + ".1"); !r) gunluk("PHP hata günlüğü döndürülemedi: %v", r.error());
}

std::vector<std::string> phpArg(const Yerler& y) {
    return {"-d", "display_errors=0", "-d", "log_errors=1", "-d", "error_log=" + y.phpHataGunlugu()};
}

std::vector<std::pair<std::string, std::string>> ortam(const Yerler& y) {
    std::vector<std::pair<std::string, std::string>> o = {
        {"MEROX_CONFIG", y.kurulumDosyasi()},
        {"MEROX_DEPO", y.depo()},
        {"MEROX_URUN", etkinUrun().Kod},
        {"MEROX_DONANIM", donanimKimligiKancasi()},
        {"MEROX_MASAUSTU_SURUM", masaustuSurum},
    };
    if (servisAcikKancasi()) o.emplace_back("MEROX_SERVIS", "1");
    return o;
}

int bosPort() {
    try {
        asio::io_context io;
        tcp::acceptor a(io, yerel(0), false);
        return a.local_endpoint().port();
    } catch (...) {
        return 0;
    }
}

// The port the page's origin has (the stored one, else the product's fixed one). Taken by
// another program, it is tried again for a moment; then a free one is taken and stored, so that
// the new origin, and what the page keeps there, stays from then on.
int sabitPort() {
    int sabit = urunSabitPortu(etkinUrun().Kod);
    long long kayitli = durumOku().Port;
    long long aday = kayitli > 0 ? kayitli : sabit;
    std::string sahip;
    if (gecerliPort(aday)) {
        const int a = static_cast<int>(aday);
        if (dinlenebilir(a)) return a;
        sahip = portSahibiMetni(portSahibi(a));
        gunluk("uygulama portu %d kullanımda (%s), kısa süre yeniden deneniyor", a, sahip);
        const auto son = std::chrono::steady_clock::now() + portBeklemesi.load();
        while (std::chrono::steady_clock::now() < son) {
            std::this_thread::sleep_for(portDenemeAraligi);
            if (dinlenebilir(a)) {
                gunluk("uygulama portu %d boşaldı", a);
                return a;
            }
        }
    }
    int p = bosPort();
    if (p > 0) {
        if (auto r = durumGuncelle([&](Durum& d) { d.Port = p; }); !r)
            gunluk("port kaydedilemedi: %v", r.error());
        if (gecerliPort(aday)) {
            gunluk("uygulama adresi değişti: %d portu yerine %d kullanılıyor ve saklandı; sayfanın eski adreste "
                   "sakladığı ayarlar yeni adreste görünmez",
                   static_cast<int>(aday), p);
            adresDegistiKancasi(AdresDegisimi{static_cast<int>(aday), p, sahip});
        }
    }
    return p;
}

bool portHazirMi(int port, std::chrono::milliseconds sure) {
    if (!gecerliPort(port)) return false;
    const auto bas = std::chrono::steady_clock::now();
    const auto son = bas + sure;
    while (std::chrono::steady_clock::now() < son) {
        auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
        if (baglan(port, std::min(baglantiSuresi, std::max(kalan, std::chrono::milliseconds(1))))) return true;
        std::this_thread::sleep_for(aralik(std::chrono::steady_clock::now() - bas));
    }
    return false;
}

void Sunucu::yerleriAyarla(const Yerler& y) {
    std::lock_guard l(kilit);
    yerler_ = y;
}

Yerler Sunucu::yerler() {
    std::lock_guard l(kilit);
    return yerler_;
}

Sonuc<std::string> Sunucu::baslat(bool portuKoru) {
    std::lock_guard l(kilit);
    const Yerler& y = yerler_;
    durdurKilitsiz();
    // sabitPort has just listened on the port it gives. Listening there again at once failed now
    // and then: a child being started on another thread (the check of the system PHP) still held
    // a copy of that first listener until its exec.
    bool denendi = false;
    if (!portuKoru || port_ == 0) {
        port_ = sabitPort();
        denendi = true;
    }
    std::string php = y.phpYolu();
    if (php.empty()) return hata("PHP hazır değil");
    (void)klasorOlustur(y.uygulamaGunlukleri());
    // A kept port that another program holds now: PHP could not listen, and the other
    // program's answers must not pass for ours.
    if (!gecerliPort(port_) || (!denendi && !dinlenebilir(port_))) {
        hatalar.yaz("yerel sunucu portu %d kullanılamıyor", port_);
        return hata("Yerel sunucu başlatılamadı");
    }
    // Without the host's router the application would answer any Host: not started.
    if (auto r = yonlendiriciYaz(y); !r) {
        hatalar.yaz("yerel sunucu yönlendiricisi yazılamadı: %v", r.error());
        return hata("Yerel sunucu başlatılamadı");
    }

    const std::string uygulamaYonlendiricisi = yolBirlestir({y.uygulama, "merox-router.php"});
    auto arg = phpArg(y);
    arg.push_back("-S");
    arg.push_back("127.0.0.1:" + std::to_string(port_));
    arg.push_back(y.yonlendirici());
    SurecAyar ayar = phpAyari(y, php, std::move(arg));
    ayar.ortamEk.emplace_back("KAVLEN_UYGULAMA_YONLENDIRICISI", uygulamaYonlendiricisi);
    auto s = surecBaslat(ayar);
    if (!s) {
        hatalar.yaz("PHP sunucusu başlatılamadı: %v", s.error());
        return std::unexpected(s.error());
    }
    komut = *s;

    // Ready means our process still runs and the port answers; a server that failed to
    // bind exits, and whatever else holds the port must not count as ours. The wait between
    // tries ends early when the process does.
    const auto bas = std::chrono::steady_clock::now();
    const auto son = bas + hazirlikSuresi;
    bool hazir = false;
    while (!komut->bitti() && std::chrono::steady_clock::now() < son) {
        if (baglan(port_, baglantiSuresi) && !komut->bitti()) {
            hazir = true;
            break;
        }
        // Pauses of a millisecond or more end early when the process does.
        auto a = aralik(std::chrono::steady_clock::now() - bas);
        if (a < std::chrono::milliseconds(1)) std::this_thread::sleep_for(a);
        else (void)komut->bekle(std::chrono::duration_cast<std::chrono::milliseconds>(a));
    }
    if (!hazir) {
        // Not left running: it would hold the port and move the next start elsewhere.
        durdurKilitsiz();
        hatalar.yaz("yerel sunucu %d portunda hazır olmadı", port_);
        return hata("Yerel sunucu başlatılamadı");
    }
    hatalar.bitir();
    char adres[48];
    std::snprintf(adres, sizeof adres, "http://127.0.0.1:%d/", port_);
    return std::string(adres);
}

bool Sunucu::calisiyor() { return yokla(calisiyorSuresi) == SunucuYoklamasi::yanitVerdi; }

SunucuYoklamasi Sunucu::yokla(std::chrono::milliseconds sure) {
    std::shared_ptr<Surec> k;
    int p;
    {
        std::lock_guard l(kilit);
        k = komut;
        p = port_;
    }
    // The question is asked without the lock: a start or stop need not wait for its answer.
    if (!k || k->bitti()) return SunucuYoklamasi::yok;
    if (canliYanitVeriyor(p, sure)) return SunucuYoklamasi::yanitVerdi;
    return k->bitti() ? SunucuYoklamasi::yok : SunucuYoklamasi::yanitsiz;
}

void Sunucu::durdur() {
    std::lock_guard l(kilit);
    durdurKilitsiz();
}

void Sunucu::durdurKilitsiz() {
    if (!komut) return;
    komut->sonlandir();
    (void)komut->bekle(std::chrono::duration_cast<std::chrono::milliseconds>(bitisBeklemesi));
    komut.reset();
}

int Sunucu::port() {
    std::lock_guard l(kilit);
    return port_;
}

bool Sunucu::bitisiBekle(std::chrono::milliseconds sure) {
    std::shared_ptr<Surec> k;
    {
        // A start in progress holds the lock while it waits for readiness; its process is
        // looked at when it is done.
        std::unique_lock l(kilit, std::try_to_lock);
        if (!l.owns_lock()) {
            std::this_thread::sleep_for(std::min(sure, std::chrono::milliseconds(10)));
            return false;
        }
        k = komut;
    }
    if (!k) return true;
    return k->bekle(sure).has_value();
}

json Sunucu::cli(const std::string& komutAdi, const json& girdi) {
    const Yerler y = yerler();
    std::string php = y.phpYolu();
    if (php.empty()) return basarisiz("PHP hazır değil.");
    auto arg = phpArg(y);
    arg.push_back(yolBirlestir({y.uygulama, "cli", "masaustu.php"}));
    arg.push_back(komutAdi);
    // The input (the "kur" password among it) goes on standard input, never the command line.
    SurecAyar a = phpAyari(y, php, std::move(arg));
    a.girdi = jsonYaz(girdi.is_null() ? json::object() : girdi);
    a.ciktiYakala = true;
    auto r = surecCalistir(a, cliSiniri.load());
    if (!r) return basarisiz("İşlem başarısız: " + r.error().metin);
    if (r->zamanAsimi) {
        gunluk("komut %s zaman aşımıyla sonlandırıldı", komutAdi);
        return basarisiz("İşlem başarısız: zaman aşımı");
    }
    std::string cikti = kirp(r->cikti);
    auto satirlar = bol(cikti, '\n');
    std::string son = satirlar.empty() ? std::string() : kirp(satirlar.back());
    if (auto j = jsonCoz(son); j && j->is_object()) return *j;
    if (r->cikisKodu != 0) return basarisiz("İşlem başarısız: çıkış kodu " + std::to_string(r->cikisKodu));
    return basarisiz("İşlem başarısız");
}

}  // namespace kavlen
