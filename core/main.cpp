// Program entry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/calisma.hpp"
#include "core/giris.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "server/sunucu.hpp"
#include "service_client/api.hpp"
#include "service_client/guncelle.hpp"
#include "wizard/sihirbaz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace kavlen {

int giris(std::vector<std::string> a) {
    argumanlariAyarla(std::move(a));
    Urun u = etkinUrun();
    if (argumanVar("--surum") || argumanVar("-v")) {
        konsolaYaz(u.Ad + " " + masaustuSurum + "\n");
        return 0;
    }
    if (auto r = klasorleriHazirla(); !r) {
        mesajKutusu(u.Ad, "Veri klasörü hazırlanamadı: " + r.error().metin);
        return 1;
    }
    // The PHP processes learn the service login and the device identity from the vendor side.
    servisAcikAyarla(servisAcik);
    donanimKimligiAyarla(donanimKimligi);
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
    std::vector<std::string> a;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    // The narrow argv uses the ANSI code page; take the UTF-16 command line instead.
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; w && i < n; ++i) {
        std::u16string s(reinterpret_cast<const char16_t*>(w[i]));
        a.push_back(kavlen::utf8(s));
    }
    if (w) LocalFree(w);
#else
    for (int i = 1; i < argc; ++i) a.emplace_back(argv[i]);
#endif
    int kod = kavlen::giris(std::move(a));
    std::fflush(nullptr);
    // Background threads end with the process; process-wide objects are never destroyed.
    std::_Exit(kod);
}
