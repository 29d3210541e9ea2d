// Page printing in the WebView2 window: ICoreWebView2_16::Print with settings made by the
// environment (ICoreWebView2Environment6), the printer and paper set through PrintSettings2.
// A runtime without them prints to the default printer the way window.print() does under the
// runtime's kiosk printing, and refuses a named printer.
#include <windows.h>

#include <charconv>
#include <memory>
#include <string>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "window/webview2_windows.hpp"
#include "window/yazdirma.hpp"
#include "window/yazdirma_windows.hpp"

namespace kavlen {

namespace {

using U = std::uintptr_t;
using namespace wv2;

constexpr double mmInc = 1 / 25.4;
constexpr std::uint32_t baskaYazdirmaSuruyor = 0x80004004;  // E_ABORT: the runtime prints one page at a time

inline constexpr std::string_view eskiCalismaZamani =
    "Bu WebView2 sürümü adı verilen yazıcıya sessiz yazdıramıyor: WebView2 çalışma zamanını güncelleyin";

// Where the page's content ends, in CSS pixels from the document's top (as on Linux).
constexpr const char* yukseklikBetigi =
    "(function(){var b=document.body;if(!b)return 0;var r=b.getBoundingClientRect();"
    "return Math.ceil(r.bottom+window.scrollY+(parseFloat(getComputedStyle(b).marginBottom)||0));})()";
constexpr double pikselMm = 25.4 / 96;

// A setter of a double: passed in a floating-point register, which the slot caller's integer
// arguments are not.
bool ciftYaz(const comSahip& o, unsigned yuva, double v) {
    auto f = reinterpret_cast<U(__stdcall*)(void*, double)>((*o->vtbl)[yuva]);
    return !comBasarisiz(f(o.al(), v));
}

Sonuc<void> ayarla(const comSahip& s1, const comSahip& s2, const YazdirmaPlani& p) {
    bool tamam = true;
    if (p.genislikMm > 0) {
        tamam &= ciftYaz(s1, yazdirmaY::PutPageWidth, p.genislikMm * mmInc);
        tamam &= ciftYaz(s1, yazdirmaY::PutPageHeight, p.yukseklikMm * mmInc);
        if (s2) tamam &= !comBasarisiz(s2->cagir(yazdirmaY::PutMediaSize, {ozelKagit}));
    }
    if (p.kenarMm)
        for (unsigned y : {yazdirmaY::PutMarginTop, yazdirmaY::PutMarginBottom, yazdirmaY::PutMarginLeft,
                           yazdirmaY::PutMarginRight})
            tamam &= ciftYaz(s1, y, *p.kenarMm * mmInc);
    tamam &= !comBasarisiz(s1->cagir(yazdirmaY::PutShouldPrintBackgrounds, {p.arkaPlan ? 1 : 0}));
    // A receipt carries no page address and date lines.
    tamam &= !comBasarisiz(s1->cagir(yazdirmaY::PutShouldPrintHeaderAndFooter, {0}));
    if (s2) {
        tamam &= !comBasarisiz(s2->cagir(yazdirmaY::PutPrinterName, {p.yazici}));
        tamam &= !comBasarisiz(s2->cagir(yazdirmaY::PutCopies, {p.kopya}));
    }
    if (!tamam) return hata(std::string(yazdirmaHatasi) + "yazdırma ayarları kabul edilmedi");
    return {};
}

}  // namespace

YazdirmaIlkelleri webView2YazdirmaIlkelleri(std::weak_ptr<windowsPenceresi> pencere) {
    YazdirmaIlkelleri i;
    i.icerikYuksekligiMm = [pencere](std::function<void(Sonuc<double>)> bitti) {
        auto p = pencere.lock();
        if (!p || !p->wv || p->bitti) return bitti(hata(std::string(pencereKapandiYazdirma)));
        auto paylasilan = std::make_shared<std::function<void(Sonuc<double>)>>(std::move(bitti));
        auto* h = yeniIsleyici(iidBetikCalisti, [paylasilan](U hr, U json) -> U {
            if (comBasarisiz(hr)) return (*paylasilan)(hata("Sayfanın boyu ölçülemedi")), 0;
            // The result is the JSON of a number; the string is lent for the call.
            std::string m = utf8(std::u16string_view(reinterpret_cast<const char16_t*>(json)));
            double px = 0;
            auto [son, e] = std::from_chars(m.data(), m.data() + m.size(), px);
            if (e != std::errc() || son != m.data() + m.size()) return (*paylasilan)(hata("Sayfanın boyu ölçülemedi")), 0;
            (*paylasilan)(px * pikselMm);
            return 0;
        });
        if (comBasarisiz(p->wv->cagir(wvY::ExecuteScript, {std::string(yukseklikBetigi), h})))
            (*paylasilan)(hata("Sayfanın boyu ölçülemedi"));
    };
    i.yazdir = [pencere](const YazdirmaPlani& plan, std::function<void(Sonuc<void>)> bitti) {
        auto p = pencere.lock();
        if (!p || !p->wv || p->bitti) return bitti(hata(std::string(pencereKapandiYazdirma)));
        comSahip wv16 = p->wv.sorgula(iidWebGorunum16);
        comSahip ortam6 = p->ortam ? p->ortam.sorgula(iidOrtam6) : comSahip();
        void* ham = nullptr;
        if (wv16 && ortam6 && comBasarisiz(ortam6->cagir(ortamY::CreatePrintSettings, {&ham}))) ham = nullptr;
        comSahip s1 = comSahip::devral(ham);
        comSahip s2 = s1 ? s1.sorgula(iidYazdirmaAyari2) : comSahip();
        if (!wv16 || !s1 || (!s2 && !plan.varsayilanYazici)) {
            // Without kiosk printing window.print() would open the dialog: not a silent print.
            if (!plan.varsayilanYazici || !pencereYazdirmaSessiz(p->ayar.Kiosk, etkinUrun()))
                return bitti(hata(std::string(eskiCalismaZamani)));
            // The runtime's kiosk printing sends window.print() to the default printer.
            gunluk("WebView2 sürümünde yazdırma arayüzü yok: sayfa varsayılan yazıcıya window.print() ile gidiyor");
            if (comBasarisiz(p->wv->cagir(wvY::ExecuteScript, {std::string("window.print()"), U{0}})))
                return bitti(hata(std::string(yazdirmaHatasi) + "window.print() çalıştırılamadı"));
            return bitti({});
        }
        if (auto r = ayarla(s1, s2, plan); !r) return bitti(r);
        auto paylasilan = std::make_shared<std::function<void(Sonuc<void>)>>(std::move(bitti));
        std::string ad = plan.yazici;
        auto* h = yeniIsleyici(iidYazdirmaBitti, [paylasilan, ad](U hr, U durum) -> U {
            auto kod = static_cast<std::uint32_t>(hr);
            if (kod == baskaYazdirmaSuruyor) (*paylasilan)(hata(std::string(yazdirmaHatasi) + "başka bir yazdırma sürüyor"));
            else if (comBasarisiz(hr)) (*paylasilan)(hata(std::string(yazdirmaHatasi) + "WebView2 hatası " + std::to_string(kod)));
            else if (static_cast<std::uint32_t>(durum) == yaziciKullanilamaz)
                (*paylasilan)(hata(std::string(kapaliHatasiYazici) + ad));
            else if (static_cast<std::uint32_t>(durum) != yazdirmaTamam)
                (*paylasilan)(hata(std::string(yazdirmaHatasi) + "WebView2 yazdıramadı"));
            else {
                gunluk("sayfa yazıcıya gönderildi: %s", ad);
                (*paylasilan)({});
            }
            return 0;
        });
        if (comBasarisiz(wv16->cagir(wvY::Print, {reinterpret_cast<U>(s1.al()), h})))
            (*paylasilan)(hata(std::string(yazdirmaHatasi) + "WebView2 yazdırmayı başlatmadı"));
    };
    return i;
}

void yazdirmaBagla(const std::shared_ptr<windowsPenceresi>& p) {
    std::weak_ptr<windowsPenceresi> z = p;
    sayfaYazdirmayiKur(webView2YazdirmaIlkelleri(z), [z](std::function<void()> f) {
        auto q = z.lock();
        if (!q || q->bitti) return false;
        q->uiDa(std::move(f));
        return true;
    });
}

}  // namespace kavlen
