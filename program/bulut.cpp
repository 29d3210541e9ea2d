// The run of a hosted product; nuvami also takes mail links.
#include "bridge/yerlesik.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/posta.hpp"
#include "core/urun.hpp"
#include "program/calisma.hpp"
#include "window/pencere.hpp"

namespace kavlen {

int bulutCalistir() {
    Urun u = etkinUrun();
    std::string adres = bulutBaslangicAdresi();
    if (u.Kod == "nuvami") {
        if (std::string m = mailtoArg(); !m.empty()) adres = postaYazAdresi(u.BulutAdres, m);
        // Without a page-script runner (still starting, or the browser mode) a link is dropped.
        postaIzleyiciBaslat(u.BulutAdres, [](const std::string& betik) { betikCalistir(betik); });
    }
    PencereAyar ayar;
    ayar.Adres = adres;
    ayar.Profil = "uygulama";
    ayar.TamEkr = u.TamEkran;
    ayar.Kiosk = kioskAcik();
    if (auto r = uygulamaPenceresi(ayar); !r) {
        gunluk("uygulama penceresi açılamadı: %v", r.error());
        mesajKutusu(u.Ad, r.error().metin);
        return 1;
    }
    gunluk("pencere kapatıldı");
    return 0;
}

}  // namespace kavlen
