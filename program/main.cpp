// Program entry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/arkaplan.hpp"
#include "core/bildiri.hpp"
#include "core/cokme.hpp"
#include "core/giris.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yazma_uyarisi.hpp"
#include "core/yerler.hpp"
#include "program/baglanti.hpp"
#include "program/calisma.hpp"
#include "program/surum_gecisi.hpp"
#include "server/sunucu.hpp"
#include "service_client/api.hpp"
#include "wizard/tani.hpp"

namespace kavlen {

namespace {

constexpr const char* bilinenArgumanlar[] = {"--surum", "-v", "--servis", "--kiosk", "--pencere", "--yardim",
                                             "--help",  "-h", "/?",       "--tani"};

bool yardimIstendi() { return argumanVar("--help") || argumanVar("-h") || argumanVar("--yardim") || argumanVar("/?"); }

std::string yardimMetni(const Urun& u) {
    // The executable's name as the build gives it.
    const std::string program = windowsMu ? u.Klasor + ".exe" : u.Kod;
    const bool posta = u.Kod == "nuvami";  // mail links are the mail product's
    std::string m = u.Ad + " " + masaustuSurum + "\n\n";
    m += "Kullanım: " + program + " [seçenekler]" + (posta ? " [mailto:adres]" : "") + "\n\n";
    m += "Seçenekler:\n"
         "  --surum, -v        sürümü yazar ve çıkar\n"
         "  --servis           teknik servis panelini açar (program açıkken de)\n"
         "  --kiosk            bu açılışta tam ekran (kiosk) kipini açar\n"
         "  --pencere          bu açılışta kiosk kipini kapatır (ikisi birden verilirse --kiosk geçerlidir)\n";
    if (posta) m += "  mailto:...         bir e-posta bağlantısını yeni ileti olarak açar\n";
    m += "  --tani [DOSYA]     teknik servis için tanı dosyasını (ZIP) yazar ve yolunu yazdırır; dosya\n"
         "                     verilmezse masaüstüne (yoksa veri klasörüne) tarihli bir adla\n";
    m += "  --help, -h         bu yardımı yazar ve çıkar\n\n";
    m += "Ortam değişkenleri:\n";
    m += windowsMu ? "  KAVLEN_PROGRAM      program klasörünün yerine geçer (app, php, bilesen, WebView2Loader.dll burada aranır)\n"
                   : "  KAVLEN_PROGRAM      program klasörünün yerine geçer (app ve php burada aranır)\n";
    m += "  KAVLEN_VERI         veri klasörünün kendisinin yerine geçer (ürün klasörü eklenmez)\n"
         "  KAVLEN_SUNUCU       KAVLEN servis adresinin yerine geçer (sondaki \"/\" atılır)\n"
         "  KAVLEN_UYGULAMA     web uygulaması klasörünün yerine geçer (varsayılan: program klasöründeki app)\n"
         "  LOCALAPPDATA        kullanıcı veri klasörünün tabanı\n"
         "  KAVLEN_BULUT_ADRES  bulut ürünün açılış adresinin yerine geçer\n"
         "  KAVLEN_TARAYICI     \"1\": yerleşik pencere yerine tarayıcının uygulama kipi kullanılır\n";
    // Each platform lists what it reads: the PHP download is Windows', the XDG folders Linux's.
    if (windowsMu)
        m += "  KAVLEN_PHP_SITESI   Windows için PHP indirme sitesinin şema ve sunucusu (https://ayna.ornek)\n"
             "  KAVLEN_VCREDIST     x64 Visual C++ yeniden dağıtılabilir paketinin tam adresi\n";
    else
        m += "  XDG_DATA_HOME, HOME LOCALAPPDATA yoksa veri klasörünün tabanı\n"
             "  XDG_RUNTIME_DIR     tek açılış kilit dosyasının klasörü\n";
    return m;
}

// The diagnostic archive: the argument after "--tani" is the file unless it is another switch.
int taniCalistir(const Yerler& y) {
    const auto& a = argumanlar();
    std::string hedef;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (esitHarfsiz(a[i], "--tani") && i + 1 < a.size() && !basliyor(a[i + 1], "-") &&
            !basliyorHarfsiz(a[i + 1], "mailto:"))
            hedef = a[i + 1];
    if (hedef.empty()) hedef = varsayilanTaniYolu(y);
    auto r = taniYaz(y, hedef);
    if (!r) {
        gunluk("tanı dosyası yazılamadı: %v", r.error());
        konsolaYaz("Tanı dosyası yazılamadı: " + r.error().metin + "\n");
        return 1;
    }
    gunluk("tanı dosyası yazıldı: %s", *r);
    konsolaYaz("Tanı dosyası yazıldı: " + *r + "\n");
    return 0;
}

// Arguments this program does not know; they are ignored.
std::vector<std::string> bilinmeyenArgumanlar() {
    std::vector<std::string> v;
    for (const auto& a : argumanlar()) {
        bool bilinen = basliyorHarfsiz(a, "mailto:");
        for (const char* b : bilinenArgumanlar) bilinen = bilinen || esitHarfsiz(a, b);
        if (!bilinen) v.push_back(a);
    }
    return v;
}

}  // namespace

int giris(std::vector<std::string> a) {
    argumanlariAyarla(std::move(a));
    baglantilariKur();
    Urun u = etkinUrun();
    if (yardimIstendi()) {
        konsolaYaz(yardimMetni(u));
        return 0;
    }
    if (argumanVar("--surum") || argumanVar("-v")) {
        konsolaYaz(u.Ad + " " + masaustuSurum + "\n");
        return 0;
    }
    auto hazir = klasorleriHazirla();
    if (!hazir) {
        mesajKutusu(u.Ad, veriKlasoruBildirisi(hazir.error()));
        return 1;
    }
    const Yerler y = std::move(*hazir);
    // The log and the state file are every part's; the rest get the value handed to them.
    kayitYerleriniAyarla(y);
    yerelSunucu.yerleriAyarla(y);
    // Beside a running instance too: it only reads, and takes no part in the start.
    if (argumanVar("--tani")) return taniCalistir(y);
    cokmeYakalamaKur(y);
    oncekiCokmeleriBildir(y);
    for (const auto& b : bilinmeyenArgumanlar()) gunluk("bilinmeyen argüman yok sayıldı: %s", b);
    if (argumanVar("--servis")) {
        gunluk("servis ekranı açıldı");
        return sihirbazAc(y, "servis") == SihirbazSonu::hata ? 1 : 0;
    }
    if (!tekOrnek()) {
        ikinciOrnekIstegi(y);
        return 0;
    }
    // The device identity goes into the PHP server's environment and to the vendor service; it
    // is read from the system (on Windows through two child programs) while the start goes on.
    (void)arkaPlandaCalistir("donanım kimliği", [] { (void)donanimKimligi(); });
    oneIzleyiciBaslat(y);
    // A disk that fills up or turns read-only during the day is found even when nothing else
    // writes.
    veriKlasoruIzleyicisiBaslat(y);
    gunluk("%s %s başlatıldı (%s)", u.Ad, masaustuSurum, isletimAdi());
    // Before PHP touches the data: a version change copies it, a failed update's return restores it.
    if (u.Kip != "bulut" && !surumGecisi(y)) return 1;
    int kod = u.Kip == "bulut" ? bulutCalistir(y) : yerelCalistir(y);
    if (kod != 0) gunluk("program hatayla kapandı (çıkış kodu %d)", kod);
    return kod;
}

}  // namespace kavlen

int main(int argc, char** argv) {
    int kod = kavlen::giris(kavlen::komutSatiri(argc, argv));
    std::fflush(nullptr);
    // Background threads end with the process; process-wide objects are never destroyed.
    std::_Exit(kod);
}
