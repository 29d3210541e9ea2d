// The wiring of the program.
#include "program/baglanti.hpp"

#include <chrono>
#include <memory>
#include <thread>
#include <mutex>
#include <utility>

#include "bridge/bekleyen_uyari.hpp"
#include "bridge/yerlesik.hpp"
#include "core/bildiri.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "program/surum_gecisi.hpp"
#include "server/hazirlik.hpp"
#include "server/sunucu.hpp"
#include "service_client/api.hpp"
#include "service_client/guncelle.hpp"
#include "window/mesaj.hpp"
#include "window/pencere.hpp"
#include "wizard/servis.hpp"

namespace kavlen {

namespace {

// How long a service panel waits for the running program to close before an update.
constexpr auto kapanisBeklemesi = std::chrono::seconds(30);

// Data first: nothing writes the data while it is copied, so the copy exists before the new
// version touches it.
Sonuc<void> guncellemeOncesi(const Yerler& y, const std::string& surum) {
    yerelSunucu.durdur();
    const std::string kod = etkinUrun().Kod;
    if (argumanVar("--servis") && ornekCalisiyor(kod)) {
        calisanOrnegiKapat(y);
        const auto son = std::chrono::steady_clock::now() + kapanisBeklemesi;
        while (ornekCalisiyor(kod)) {
            if (std::chrono::steady_clock::now() >= son)
                return hata("Çalışan program kapanmadı; güncelleme başlatılmadı.");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!uygulamaVerisiVar(y)) return {};
    auto r = surumYedegiAl(y, masaustuSurum, surum);
    if (!r) return hata("Güncelleme öncesi veri yedeği alınamadı: " + r.error().metin);
    gunluk("güncelleme %s öncesi veri yedeği alındı: %s", surum, r->klasor);
    return {};
}

}  // namespace

void baglantilariKur() {
    // The PHP processes learn the service login and the device identity from the vendor side.
    servisAcikKancasi.ayarla(servisAcik);
    donanimKimligiKancasi.ayarla(donanimKimligi);
    // A second instance's bring-to-front request reaches the embedded window.
    oneGetirKancasi.ayarla(oneGetirIstegi);
    // Failures before or after the window are told in the program's own box where it has one.
    mesajKutusuKancasi.ayarla(programMesajKutusu());
    // A data folder that stops taking writes is told over the page while one is open: the
    // person is at the window, and a box of its own may open behind it. No page: the box.
    // The application moved to another port at the start: the person learns it over the first
    // page (or in a box in the browser mode), since the page's own settings may seem lost.
    adresDegistiKancasi.ayarla(
        [](const AdresDegisimi& d) { uyariBirak(adresDegistiBildirisi(d.eskiPort, d.yeniPort)); });
    kayitHatasiBildirici.ayarla([kutu = kayitHatasiBildirici.al()](const std::string& metin) {
        if (betikCalistirici.bagli()) {
            gunluk("kayıt sorunu pencerede gösterildi");
            sayfayaGonder(json{{"olay", "uyari"}, {"metin", metin}});
        } else if (kutu) {
            kutu(metin);
        }
    });
    guncellemeOncesiKancasi.ayarla(guncellemeOncesi);
}

SihirbazKaynaklari gercekKaynaklar(const Yerler& y) {
    SihirbazKaynaklari k;
    k.yerler = y;
    k.hazirlik = hazirlikGorunumu;
    k.bilesenHazirla = [y] { bilesenHazirla(y); };
    k.bilesenHazir = [y] { return phpHazir(y); };
    k.donanimKimligi = donanimKimligi;
    // The page asks "bilgi" often; what cannot change during a run is read once.
    k.bilgisayarAdi = [ad = makineAdi()] { return ad; };
    k.isletimAdi = [ad = isletimAdi()] { return ad; };
    k.servisAcik = servisAcik;
    k.cli = [](const std::string& komut, const json& girdi) { return yerelSunucu.cli(komut, girdi); };
    k.guncellemeDenetle = [y] { return guncellemeDenetle(y); };
    k.guncellemeUygula = [y] { return guncellemeUygula(y); };
    k.servisIslemleri = servisIslemleri(y);
    k.pencere = uygulamaPenceresi;
    k.pencereKapat = pencereKapat;
    k.pencereTarayicidaydi = sonPencereTarayicidaydi;
    k.mesaj = iletiKutusu;
    return k;
}

SihirbazSonu sihirbazAc(const Yerler& y, const std::string& kip) {
    auto jeton = yeniJeton();
    if (!jeton) {
        gunluk("kurulum ekranı açılamadı: %v", jeton.error());
        mesajKutusu(etkinUrun().Ad, "Kurulum ekranı açılamadı: " + jeton.error().metin);
        return SihirbazSonu::hata;
    }
    auto k = gercekKaynaklar(y);
    // The first-run wizard is what a new version shows when the application is not set up yet:
    // its page counts for the health mark like the application's.
    if (kip == "kurulum")
        k.acildi = [y](const std::string& adres) { saglikDenetiminiBaslat(y, adres, SaglikSayfasi::sihirbaz); };
    return sihirbazCalistir(kip, *jeton, std::move(k));
}

}  // namespace kavlen
