// The run of a hosted product; nuvami also takes mail links.
#include <chrono>
#include <thread>

#include "bridge/yerlesik.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/posta.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "program/calisma.hpp"
#include "window/mesaj.hpp"
#include "window/pencere.hpp"

namespace kavlen {

namespace {
constexpr auto postaBeklemesi = std::chrono::seconds(15);
constexpr auto postaAdimi = std::chrono::milliseconds(250);
}  // namespace

bool postaTeslimEt(const Yerler& y, const std::string& adres, std::chrono::milliseconds sabir) {
    const auto son = std::chrono::steady_clock::now() + sabir;
    for (;;) {
        // The embedded window's page loads it; the browser mode opens it in a window of the
        // running browser. While the window is still opening there is neither: wait a little.
        if (auto calistir = betikCalistirici.al()) {
            calistir(postaBetigi(adres));
            gunluk("e-posta bağlantısı pencerede açılıyor: %s", adres);
            return true;
        }
        auto r = tarayicidaAc(y, adres, "uygulama");
        if (r && *r) {
            gunluk("e-posta bağlantısı tarayıcı penceresinde açılıyor: %s", adres);
            return true;
        }
        if (!r) gunluk("e-posta bağlantısı tarayıcıda açılamadı: %v", r.error());
        if (!r || std::chrono::steady_clock::now() >= son) break;
        std::this_thread::sleep_for(postaAdimi);
    }
    gunluk("e-posta bağlantısı açılamadı, açık pencere yok: %s", adres);
    mesajKutusu(etkinUrun().Ad, "E-posta bağlantısı açılamadı: program penceresi açık değil.\n\n"
                                "Programın açıldığını görünce bağlantıya yeniden tıklayın.");
    return false;
}

int bulutCalistir(const Yerler& y) {
    Urun u = etkinUrun();
    std::string adres = bulutBaslangicAdresi();
    if (u.Kod == "nuvami") {
        if (std::string m = mailtoArg(); !m.empty()) adres = postaYazAdresi(u.BulutAdres, m);
        postaIzleyiciBaslat(y.mailtoIstek(), u.BulutAdres,
                            [y](const std::string& a) { (void)postaTeslimEt(y, a, postaBeklemesi); });
    }
    PencereAyar ayar;
    ayar.Adres = adres;
    ayar.Profil = "uygulama";
    ayar.Yerler = y;
    ayar.TamEkr = u.TamEkran;
    ayar.Kiosk = kioskAcik();
    if (auto r = uygulamaPenceresi(ayar); !r) {
        gunluk("uygulama penceresi açılamadı: %v", r.error());
        iletiKutusu(pencereHatasiIletisi(u.Ad, r.error()));
        return 1;
    }
    gunluk("pencere kapatıldı");
    return 0;
}

}  // namespace kavlen
