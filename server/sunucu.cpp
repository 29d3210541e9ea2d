// The local PHP server: port choice, start and readiness, watch, stop, and the command script.
#include "server/sunucu.hpp"

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace kavlen {

Sunucu yerelSunucu;

namespace {

constexpr auto hazirlikSuresi = std::chrono::seconds(10);
constexpr auto calisiyorSuresi = std::chrono::milliseconds(300);
constexpr auto baglantiSuresi = std::chrono::milliseconds(200);
constexpr auto denemeAraligi = std::chrono::milliseconds(100);
// A killed server is usually gone at once; its port must be free before the next start
// checks it, or the restart would move to another port.
constexpr auto bitisBeklemesi = std::chrono::seconds(3);
constexpr auto varsayilanCliSiniri = std::chrono::minutes(15);

std::atomic<std::chrono::milliseconds> cliSiniri{varsayilanCliSiniri};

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

bool baglan(int port, std::chrono::milliseconds sure) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        bool ok = false;
        s.async_connect(yerel(port), [&](const boost::system::error_code& ec) { ok = !ec; });
        io.run_for(sure);
        if (!io.stopped()) {
            boost::system::error_code ec;
            s.close(ec);
            io.run();
        }
        return ok;
    } catch (...) {
        return false;
    }
}

SurecAyar phpAyari(const std::string& php, std::vector<std::string> arg) {
    SurecAyar a;
    a.program = php;
    a.argumanlar = std::move(arg);
    a.klasor = uygulamaKlasoru();
    a.ortamEk = ortam();
    // The service flag must come from us alone, never from an inherited variable.
    a.ortamSil = {"MEROX_SERVIS"};
    a.gizli = true;
    a.sahibiyleOlsun = true;
    return a;
}

}  // namespace

Kanca<bool()> servisAcikKancasi;
Kanca<std::string()> donanimKimligiKancasi;

void cliSiniriAyarla(std::chrono::milliseconds sinir) { cliSiniri = sinir; }

std::vector<std::string> phpArg() {
    return {"-d", "display_errors=0", "-d", "log_errors=1",
            "-d", "error_log=" + yolBirlestir({veriKlasoru, "depo", "logs", "php-hata.log"})};
}

std::vector<std::pair<std::string, std::string>> ortam() {
    std::vector<std::pair<std::string, std::string>> o = {
        {"MEROX_CONFIG", yolBirlestir({veriKlasoru, "config.php"})},
        {"MEROX_DEPO", yolBirlestir({veriKlasoru, "depo"})},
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

int sabitPort() {
    int sabit = urunSabitPortu(etkinUrun().Kod);
    long long kayitli = durumOku().Port;
    long long aday = kayitli > 0 ? kayitli : sabit;
    if (gecerliPort(aday) && dinlenebilir(static_cast<int>(aday))) return static_cast<int>(aday);
    int p = bosPort();
    if (p > 0) {
        if (auto r = durumGuncelle([&](Durum& d) { d.Port = p; }); !r)
            gunluk("port kaydedilemedi: %v", r.error());
    }
    return p;
}

bool portHazirMi(int port, std::chrono::milliseconds sure) {
    if (!gecerliPort(port)) return false;
    auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
        auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
        if (baglan(port, std::min(baglantiSuresi, std::max(kalan, std::chrono::milliseconds(1))))) return true;
        std::this_thread::sleep_for(denemeAraligi);
    }
    return false;
}

Sonuc<std::string> Sunucu::baslat(bool portuKoru) {
    std::lock_guard l(kilit);
    durdurKilitsiz();
    if (!portuKoru || port_ == 0) port_ = sabitPort();
    std::string php = phpYolu();
    if (php.empty()) return hata("PHP hazır değil");
    (void)klasorOlustur(yolBirlestir({veriKlasoru, "depo", "logs"}));
    // A kept port that another program holds now: PHP could not listen, and the other
    // program's answers must not pass for ours.
    if (!gecerliPort(port_) || !dinlenebilir(port_)) {
        gunluk("yerel sunucu portu %d kullanılamıyor", port_);
        return hata("Yerel sunucu başlatılamadı");
    }

    auto arg = phpArg();
    arg.push_back("-S");
    arg.push_back("127.0.0.1:" + std::to_string(port_));
    arg.push_back(yolBirlestir({uygulamaKlasoru(), "merox-router.php"}));
    auto s = surecBaslat(phpAyari(php, std::move(arg)));
    if (!s) {
        gunluk("PHP sunucusu başlatılamadı: %v", s.error());
        return std::unexpected(s.error());
    }
    komut = *s;

    // Ready means our process still runs and the port answers; a server that failed to
    // bind exits, and whatever else holds the port must not count as ours.
    auto son = std::chrono::steady_clock::now() + hazirlikSuresi;
    bool hazir = false;
    while (!komut->bitti() && std::chrono::steady_clock::now() < son) {
        if (baglan(port_, baglantiSuresi) && !komut->bitti()) {
            hazir = true;
            break;
        }
        std::this_thread::sleep_for(denemeAraligi);
    }
    if (!hazir) {
        // Not left running: it would hold the port and move the next start elsewhere.
        durdurKilitsiz();
        gunluk("yerel sunucu %d portunda hazır olmadı", port_);
        return hata("Yerel sunucu başlatılamadı");
    }
    char adres[48];
    std::snprintf(adres, sizeof adres, "http://127.0.0.1:%d/", port_);
    return std::string(adres);
}

bool Sunucu::calisiyor() {
    std::lock_guard l(kilit);
    if (!komut || komut->bitti()) return false;
    return portHazirMi(port_, calisiyorSuresi);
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

json Sunucu::cli(const std::string& komutAdi, const json& girdi) {
    std::string php = phpYolu();
    if (php.empty()) return basarisiz("PHP hazır değil.");
    auto arg = phpArg();
    arg.push_back(yolBirlestir({uygulamaKlasoru(), "cli", "masaustu.php"}));
    arg.push_back(komutAdi);
    // The input (the "kur" password among it) goes on standard input, never the command line.
    SurecAyar a = phpAyari(php, std::move(arg));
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
