// The run of a local product: set-up when needed, the PHP server, the window and the
// restart watcher that keeps the server alive while the window is open.
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/bildiri.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "program/baglanti.hpp"
#include "program/calisma.hpp"
#include "program/surum_gecisi.hpp"
#include "server/hazirlik.hpp"
#include "server/sunucu.hpp"
#include "service_client/guncelle.hpp"
#include "window/mesaj.hpp"
#include "window/pencere.hpp"

namespace kavlen {

namespace {

constexpr auto guncellemeGecikmesi = std::chrono::seconds(20);
// How often the restart watcher looks at its stop signal between its waits.
constexpr auto izleyiciAdimi = std::chrono::milliseconds(100);

void guncellemeDenetiminiBaslat(const Yerler& y) {
    (void)arkaPlandaCalistir("güncelleme denetimi", [y] {
        std::this_thread::sleep_for(guncellemeGecikmesi);
        auto r = guncellemeDenetle(y);
        if (r && r->Var) gunluk("güncelleme var: %s (indirilebilir=%v)", r->Surum, r->Indirilebilir);
    });
}

// The restart watcher on the pool; `bitti` fires when it has ended (at once when it could not
// start: the window still opens, only the restarts are lost).
std::shared_ptr<Sinyal> yenidenBaslaticiyiBaslat(std::shared_ptr<const Sinyal> dur) {
    auto bitti = std::make_shared<Sinyal>();
    if (!arkaPlandaCalistir("yeniden başlatma izleyicisi", [dur, bitti] {
            struct Son {
                std::shared_ptr<Sinyal> s;
                ~Son() { s->ates(); }
            } son{bitti};
            yenidenBaslatmaIzleyicisi(*dur);
        }))
        bitti->ates();
    return bitti;
}

}  // namespace

void yenidenBaslatmaIzleyicisi(const Sinyal& dur, const IzleyiciAyari& a) {
    using saat = std::chrono::steady_clock;
    // The streak ends when a started server has stayed up, not after a time without starts:
    // a start that fails slowly must not open a new streak each time.
    GunlukSerisi seri(std::chrono::hours(24 * 366));
    auto sonBaslatma = saat::now() - a.enAzAralik;
    auto sonYoklama = saat::now();
    bool ayakta = false;  // the last start is serving, since ayaktaBas
    auto ayaktaBas = saat::now();
    int yanitsiz = 0;  // questions in a row the running server left unanswered
    while (!dur.atesEdildi()) {
        // The exit of our process wakes the wait at once; a server that still runs but no
        // longer answers is found by the slower question over HTTP.
        bool bitti = yerelSunucu.bitisiBekle(izleyiciAdimi);
        if (dur.atesEdildi()) break;
        bool sessiz = false;
        if (!bitti) {
            if (ayakta && saat::now() - ayaktaBas >= a.sakinlik) {
                seri.bitir();
                ayakta = false;
            }
            if (saat::now() - sonYoklama < a.yoklamaAraligi) continue;
            const SunucuYoklamasi y = yerelSunucu.yokla(a.yanitSuresi);
            sonYoklama = saat::now();
            if (y == SunucuYoklamasi::yanitVerdi) {
                yanitsiz = 0;
                continue;
            }
            if (y == SunucuYoklamasi::yanitsiz) {
                if (++yanitsiz < a.enCokYanitsiz) continue;
                sessiz = true;
            }
        }
        yanitsiz = 0;
        ayakta = false;
        // A server that keeps dying is started again at most once per enAzAralik.
        if (dur.bekle(sonBaslatma + a.enAzAralik - saat::now())) break;
        if (sessiz)
            seri.yaz("yerel sunucu yanıt vermiyor (%d soru %d ms içinde yanıtsız kaldı), yeniden başlatılıyor",
                     a.enCokYanitsiz, static_cast<long long>(a.yanitSuresi.count()));
        else
            seri.yaz("yerel sunucu yeniden başlatılıyor");
        sonBaslatma = saat::now();
        if (yerelSunucu.baslat(true)) {
            ayakta = true;
            ayaktaBas = saat::now();
        }
        sonYoklama = saat::now();
    }
    seri.bitir();
}

namespace {

// How the server's start for one window ended.
struct SunucuAcilisi {
    enum class Tur { hazir, kurulumGerek, hata } tur = Tur::hata;
    Hata hata;
    // Fires when the restart watcher has ended; fired already when none was started.
    std::shared_ptr<Sinyal> izleyiciBitti = [] {
        auto s = std::make_shared<Sinyal>();
        s->ates();
        return s;
    }();
};

// PHP's check (when `denetle`) and the server's start side by side on the pool, while the
// window comes up; the window gets the address the moment it is served, and the restart
// watcher starts with it. Whatever way the start ends, the window learns it.
SunucuAcilisi sunucuAcilisi(const Yerler& y, bool denetle, const std::shared_ptr<AcilisAdresi>& adres,
                            const std::shared_ptr<const Sinyal>& dur) {
    SunucuAcilisi s;
    try {
        // The check of a system PHP is a PHP run of its own, about as long as the server's start.
        std::future<bool> denetim;
        if (denetle) denetim = arkaPlandaSonuc("PHP denetimi", [y] { return phpHazir(y); });
        phpHataGunluguDondur(y);
        auto a = yerelSunucu.baslat(false);
        if (denetle && !denetim.get()) {
            // The application cannot run on this PHP: the set-up says why.
            yerelSunucu.durdur();
            s.tur = SunucuAcilisi::Tur::kurulumGerek;
        } else if (!a) {
            // A server that never became ready may still be running: end it with the run.
            yerelSunucu.durdur();
            s.hata = a.error();
        } else {
            gunluk("uygulama sunucusu hazır %s", *a);
            saglikDenetiminiBaslat(y, *a);
            s.tur = SunucuAcilisi::Tur::hazir;
            s.izleyiciBitti = yenidenBaslaticiyiBaslat(dur);
            adres->ver(*a);
            return s;
        }
    } catch (const std::exception& e) {
        yerelSunucu.durdur();
        s = {};
        s.hata = Hata{std::string("Yerel sunucu başlatılamadı: ") + e.what()};
    }
    adres->vazgec();
    return s;
}

// The application window, opened while its server starts; nullopt when the set-up must run
// first, else the run's exit code.
std::optional<int> uygulamayiAc(const Yerler& y, const Urun& u, bool denetle) {
    // A close request already waiting means an update is being installed: do not open
    // a window that nothing would close.
    if (kapatIstegi.dene()) {
        gunluk("kapatma isteği bekliyordu, pencere açılmadan çıkılıyor");
        return 0;
    }
    auto adres = std::make_shared<AcilisAdresi>();
    auto dur = std::make_shared<Sinyal>();
    auto acilis = arkaPlandaSonuc("sunucu başlatma", [y, denetle, adres, dur] { return sunucuAcilisi(y, denetle, adres, dur); });
    // Without a thread of its own the start runs here first, and the window opens on its result.
    if (acilis.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) acilis.wait();
    // The window still opens without the watcher; only what it does is lost.
    (void)kapatmaIzleyicisiBaslat(dur, [] { pencereKapat(); });

    PencereAyar ayar;
    ayar.Profil = "uygulama";
    ayar.Yerler = y;
    ayar.TamEkr = u.TamEkran;
    ayar.Kiosk = kioskAcik();
    ayar.Acilis = adres;
    auto r = uygulamaPenceresi(ayar);

    // A window that could not be made, or one closed early, still waits for the start to end:
    // its outcome is told, and nothing is left running.
    SunucuAcilisi s = acilis.get();
    // The restart watcher has ended before the stop, so a restart begun cannot leave a server
    // running after the run.
    dur->ates();
    s.izleyiciBitti->bekle();
    if (s.tur == SunucuAcilisi::Tur::kurulumGerek) return std::nullopt;
    if (s.tur == SunucuAcilisi::Tur::hata) {
        gunluk("program başlatılamadı: %v", s.hata);
        if (!r) gunluk("uygulama penceresi de açılamadı: %v", r.error());
        mesajKutusu(u.Ad, baslatmaBildirisi(y, s.hata));
        return 1;
    }
    if (r) {
        gunluk("pencere kapatıldı");
    } else {
        gunluk("uygulama penceresi açılamadı: %v", r.error());
        iletiKutusu(pencereHatasiIletisi(u.Ad, r.error()));
    }
    yerelSunucu.durdur();
    return r ? 0 : 1;
}

}  // namespace

int yerelCalistir(const Yerler& y) {
    const Urun u = etkinUrun();
    guncellemeDenetiminiBaslat(y);

    if (dosyaVar(y.kurulumDosyasi()))
        if (auto kod = uygulamayiAc(y, u, true)) return *kod;
    switch (sihirbazAc(y, "kurulum")) {
        case SihirbazSonu::baslat: break;
        case SihirbazSonu::kapatildi:
            // Closed after the set-up could not make PHP ready: the program cannot run here,
            // and whoever started it (a script, the menu's launcher) learns that it failed.
            if (std::string neden = hazirlikGorunumu().hata; !neden.empty() || !phpHazir(y)) {
                gunluk("kurulum tamamlanmadan kapatıldı: %s", neden.empty() ? std::string("PHP hazır değil") : neden);
                return 1;
            }
            return 0;  // the user closed the set-up
        case SihirbazSonu::hata: return 1;
    }
    return uygulamayiAc(y, u, false).value_or(1);
}

}  // namespace kavlen
