// The run of a local product: set-up when needed, the PHP server, the window and the
// restart watcher that keeps the server alive while the window is open.
#include <chrono>
#include <system_error>
#include <thread>

#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "program/baglanti.hpp"
#include "program/calisma.hpp"
#include "server/sunucu.hpp"
#include "service_client/guncelle.hpp"
#include "window/pencere.hpp"

namespace kavlen {

namespace {

constexpr auto guncellemeGecikmesi = std::chrono::seconds(20);
constexpr auto yenidenBaslatmaAraligi = std::chrono::seconds(2);
// How often the watcher looks at its stop signal between waits on the close request.
constexpr auto izleyiciAdimi = std::chrono::milliseconds(100);
constexpr auto kapatmaYinelemesi = std::chrono::milliseconds(250);

void guncellemeDenetiminiBaslat() try {
    std::thread([] {
        std::this_thread::sleep_for(guncellemeGecikmesi);
        try {
            auto r = guncellemeDenetle();
            if (r && r->Var) gunluk("güncelleme var: %s (indirilebilir=%v)", r->Surum, r->Indirilebilir);
        } catch (...) {
        }
    }).detach();
} catch (const std::system_error& e) {
    gunluk("güncelleme denetimi başlatılamadı: %s", e.what());
}

// Restarts the server when it has stopped; closes the window on a close request.
void yenidenBaslatmaIzleyicisi(const Sinyal& dur) {
    auto sonraki = std::chrono::steady_clock::now() + yenidenBaslatmaAraligi;
    while (!dur.atesEdildi()) {
        if (kapatIstegi.kapali()) {
            (void)dur.bekle(izleyiciAdimi);
        } else if (kapatIstegi.al(izleyiciAdimi)) {
            // The request may come while the window is still opening; keep closing
            // until the run ends, so a window that appears late closes too.
            do pencereKapat();
            while (!dur.bekle(kapatmaYinelemesi));
            return;
        }
        if (dur.atesEdildi()) return;
        if (std::chrono::steady_clock::now() < sonraki) continue;
        sonraki += yenidenBaslatmaAraligi;
        if (yerelSunucu.calisiyor()) continue;
        gunluk("yerel sunucu yeniden başlatılıyor");
        (void)yerelSunucu.baslat(true);
    }
}

}  // namespace

void yerelCalistir() {
    const Urun u = etkinUrun();
    guncellemeDenetiminiBaslat();

    bool kurulu = dosyaVar(yolBirlestir({veriKlasoru, "config.php"}));
    if (phpYolu().empty() || !kurulu) {
        if (!sihirbazAc("kurulum")) return;
    }

    auto adres = yerelSunucu.baslat(false);
    if (!adres) {
        // A server that never became ready may still be running: end it with the run.
        yerelSunucu.durdur();
        mesajKutusu(u.Ad, "Program başlatılamadı: " + adres.error().metin);
        return;
    }
    gunluk("uygulama açıldı %s", *adres);

    // A close request already waiting means an update is being installed: do not open
    // a window that nothing would close.
    if (kapatIstegi.dene()) {
        gunluk("kapatma isteği bekliyordu, pencere açılmadan çıkılıyor");
        yerelSunucu.durdur();
        return;
    }

    Sinyal dur;
    std::thread izleyici;
    try {
        izleyici = std::thread([&dur] {
            try {
                yenidenBaslatmaIzleyicisi(dur);
            } catch (...) {
            }
        });
    } catch (const std::system_error& e) {
        // The window still opens; only the restarts are lost.
        gunluk("yeniden başlatma izleyicisi başlatılamadı: %s", e.what());
    }

    PencereAyar ayar;
    ayar.Adres = *adres;
    ayar.Profil = "uygulama";
    ayar.TamEkr = u.TamEkran;
    ayar.Kiosk = kioskAcik();
    auto r = uygulamaPenceresi(ayar);
    if (!r) mesajKutusu(u.Ad, r.error().metin);
    gunluk("pencere kapatıldı");

    // The watcher is joined before the stop, so a restart it has begun cannot leave a
    // server running after the run.
    dur.ates();
    if (izleyici.joinable()) izleyici.join();
    yerelSunucu.durdur();
}

}  // namespace kavlen
