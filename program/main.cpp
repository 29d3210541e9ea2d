// Program entry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "program/baglanti.hpp"
#include "program/calisma.hpp"
#include "service_client/api.hpp"

namespace kavlen {

int giris(std::vector<std::string> a) {
    argumanlariAyarla(std::move(a));
    baglantilariKur();
    Urun u = etkinUrun();
    if (argumanVar("--surum") || argumanVar("-v")) {
        konsolaYaz(u.Ad + " " + masaustuSurum + "\n");
        return 0;
    }
    if (auto r = klasorleriHazirla(); !r) {
        mesajKutusu(u.Ad, "Veri klasörü hazırlanamadı: " + r.error().metin);
        return 1;
    }
    if (argumanVar("--servis")) {
        gunluk("servis ekranı açıldı");
        (void)sihirbazAc("servis");
        return 0;
    }
    if (!tekOrnek()) {
        ikinciOrnekIstegi();
        return 0;
    }
    oneIzleyiciBaslat();
    gunluk("%s %s başlatıldı (%s)", u.Ad, masaustuSurum, isletimAdi());
    if (u.Kip == "bulut") bulutCalistir();
    else yerelCalistir();
    return 0;
}

}  // namespace kavlen

int main(int argc, char** argv) {
    int kod = kavlen::giris(kavlen::komutSatiri(argc, argv));
    std::fflush(nullptr);
    // Background threads end with the process; process-wide objects are never destroyed.
    std::_Exit(kod);
}
