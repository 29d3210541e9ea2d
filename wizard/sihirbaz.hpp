// The setup and service wizard on the loopback interface.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/giris.hpp"
#include "core/esz.hpp"
#include "core/hata.hpp"
#include "core/json.hpp"
#include "core/yerler.hpp"
#include "server/hazirlik.hpp"
#include "service_client/guncelle.hpp"
#include "window/pencere.hpp"
#include "wizard/islem.hpp"

namespace kavlen {

// 18 random bytes from the system's source, URL-safe Base64 without padding: 24 characters.
// An error only when that source fails; there is no weaker fallback.
Sonuc<std::string> yeniJeton();

struct Urun;
// The wizard page for a product in mode "kurulum" or "servis", with the token filled in.
std::string sihirbazSayfasiMetni(const Urun& u, const std::string& kip, const std::string& jeton);

// Everything the wizard reaches outside itself. The program fills it (program/baglanti.cpp);
// tests put their own pieces in to drive the server, the page and the window rules.
struct SihirbazKaynaklari {
    // The program's folders and the vendor service; the wizard's window gets them too.
    Yerler yerler;
    std::function<HazirlikGorunumu()> hazirlik;
    std::function<void()> bilesenHazirla;  // one preparation run, on the caller's thread
    std::function<bool()> bilesenHazir;     // a PHP that passed its checks is there
    std::function<std::string()> donanimKimligi;
    std::function<std::string()> bilgisayarAdi;
    std::function<std::string()> isletimAdi;
    std::function<bool()> servisAcik;
    std::function<json(const std::string& komut, const json& girdi)> cli;
    std::function<Sonuc<GuncellemeBilgisi>()> guncellemeDenetle;
    std::function<Sonuc<void>()> guncellemeUygula;
    // The operations of the technician's panel (servisIslemleri() in the program); the login
    // gate is the dispatcher's.
    std::vector<SihirbazIslemi> servisIslemleri;
    // The window and the message box of the opening.
    std::function<Sonuc<void>(const PencereAyar&)> pencere;
    std::function<void()> pencereKapat;
    // Whether the window that just closed was the browser's; unset counts as yes.
    std::function<bool()> pencereTarayicidaydi;
    std::function<void(const MesajIcerigi& m)> mesaj;
    // Told the page's address as its window begins to open; unset: nothing.
    std::function<void(const std::string& adres)> acildi;
};

// One request as the server read it.
struct WebIstek {
    std::string yontem;  // as sent, case kept
    std::string hedef;   // request target ("/bilgi?x" or an absolute form)
    std::string host;
    std::optional<std::string> origin;  // the Origin header, when sent
    std::string fetchSite;              // Sec-Fetch-Site, when sent
    std::string cerez;                  // the Cookie header, when sent
    bool jetonVar = false;
    std::string jeton;
    std::string govde;
    bool govdeKesik = false;  // the body ran past the limit
};

struct WebYanit {
    int durum = 200;
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
};

// The page's last sign of life.
struct SayfaCanliligi {
    enum class Tur { yok, gorunur, gizli, kapandi };
    Tur tur = Tur::yok;  // yok: the page has not spoken yet
    std::chrono::steady_clock::time_point zaman;
};

// One wizard opening: the token, the mode and the start signal.
class Sihirbaz {
public:
    Sihirbaz(std::string kip, std::string jeton, SihirbazKaynaklari kaynaklar);
    // Its operation table points at the object itself.
    Sihirbaz(const Sihirbaz&) = delete;
    Sihirbaz& operator=(const Sihirbaz&) = delete;

    const std::string jeton;
    const std::string kip;
    // Closed once, by "baslat".
    Sinyal hazir;

    // The port the server listens on; the Host header of every request must name it.
    void portAyarla(int port) { port_ = port; }
    int port() const { return port_; }

    // A new one-time key for the address of the window the program opens; the key given
    // before it is no longer taken. The page with the token is served only to the client that
    // brought a key: its first request trades the key for a cookie and is sent on to the
    // address without it. An error when the system's random source fails.
    Sonuc<std::string> girisAnahtariVer();
    // The name of that cookie: per port, so two wizards at once keep theirs apart.
    std::string cerezAdi() const;

    WebYanit ServeHTTP(const WebIstek& istek);
    // Whether serving it runs an operation of the table, which may take long: an accepted POST
    // (islemKabul) other than the page's poll. What is refused is answered at once.
    bool islemIstegi(const WebIstek& istek) const;
    json islem(const std::string& islemAdi, const json& istekGovdesi);
    SayfaCanliligi canlilik() const;

private:
    // Whether a request may run an operation: a POST from our own page (its Host, Origin and
    // Sec-Fetch-Site) that carries the token. ServeHTTP and islemIstegi decide by this alone.
    bool islemKabul(const WebIstek& istek) const;
    json bilgi();
    std::string bilgiMetni();
    json bilesenHazirlaIslemi();
    json firmaKur(const json& istek);
    json baslat();
    json guncelleDenetle();
    json guncelleUygula();
    bool hostUygun(const std::string& host) const;
    // No Origin, or our own; not a Sec-Fetch-Site of "cross-site".
    bool kokenUygun(const WebIstek& istek) const;
    // Whether the request brings the cookie that a key was traded for.
    bool oturumVar(const WebIstek& istek);
    // Trades the key for the cookie when it is the one given; once.
    bool anahtarKullan(std::string_view anahtar);
    json canliIsareti(const json& istek);
    bool bilesenHazirMi();

    SihirbazKaynaklari k_;
    // When the component was last found ready (steady clock ticks; 0: not yet).
    std::atomic<std::chrono::steady_clock::rep> bilesenHazirGoruldu_{0};
    // The wizard's own operations, then the panel's; the first of a name wins.
    std::vector<SihirbazIslemi> islemler_;
    int port_ = 0;
    std::once_flag bilgiSabitBir_;
    std::string bilgiSabit_[3];
    std::string kurulumYolu_, cokmeKlasoru_;  // made with them
    std::mutex anahtarKilidi_;
    std::string anahtar_;  // the key not yet used, empty when none
    std::string oturum_;   // the cookie's value, made with the first key
    mutable std::mutex canliKilidi_;
    SayfaCanliligi canli_;
};

// Bounds of the wizard's server; tests shorten them.
struct SunucuSinirlari {
    std::chrono::milliseconds baslik = std::chrono::seconds(10);  // from the connection (or the last reply) to a whole header
    std::chrono::milliseconds govde = std::chrono::seconds(10);   // from the header to the whole body
    std::chrono::milliseconds yazma = std::chrono::seconds(10);   // to write one reply
    std::chrono::milliseconds bosta = std::chrono::seconds(15);   // a kept-alive connection without a new request
    std::size_t enCokBaglanti = 128;                               // open at once; beyond it refused at once
    std::chrono::milliseconds kabulBeklemesi = std::chrono::milliseconds(50);  // pause after a failed accept
};

// The loopback HTTP server: a few threads share one I/O context and serve every connection
// (one descriptor each); operations that may take long run on a thread of their own. 1 MiB of
// body.
class SihirbazSunucusu {
public:
    // Listens on 127.0.0.1 with a port chosen by the system and starts serving.
    static Sonuc<std::unique_ptr<SihirbazSunucusu>> ac(std::shared_ptr<Sihirbaz> s, SunucuSinirlari sinirlar = {});
    ~SihirbazSunucusu();
    SihirbazSunucusu(const SihirbazSunucusu&) = delete;
    SihirbazSunucusu& operator=(const SihirbazSunucusu&) = delete;

    int port() const;
    std::string adres() const;  // "127.0.0.1:PORT"
    // Closes the listener and every open connection and waits for their threads.
    void kapat();

    struct Ic;

private:
    explicit SihirbazSunucusu(std::shared_ptr<Ic> ic);
    std::shared_ptr<Ic> ic_;
};

// Limits of one wizard opening. Once the window's process has ended, the page may still be
// open in a browser that took it over; the wizard lives while that page keeps speaking.
struct SihirbazSureleri {
    // How long the page may stay silent after its last sign, by the kind of that sign. Browsers
    // slow the timers of a hidden page down to about one a minute.
    std::chrono::milliseconds sessizGorunur = std::chrono::seconds(6);
    std::chrono::milliseconds sessizGizli = std::chrono::seconds(75);
    std::chrono::milliseconds sessizKapanan = std::chrono::milliseconds(1500);  // a reload speaks again at once
    // How long a page that has not spoken since the process ended has to do so.
    std::chrono::milliseconds ilkSinyal = std::chrono::seconds(8);
    std::chrono::milliseconds enUzun = std::chrono::hours(3);
};

enum class SihirbazSonu {
    baslat,     // the user chose to start the program
    kapatildi,  // the window went away without that
    hata,       // the wizard could not open (the user has been told)
};

// One wizard opening with its pieces given: the body of the wizard's life.
SihirbazSonu sihirbazCalistir(const std::string& kip, std::string jeton, SihirbazKaynaklari kaynaklar,
                              SihirbazSureleri sureler = {});

}  // namespace kavlen
