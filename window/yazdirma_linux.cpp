// Page printing in the WebKitGTK window: WebKit's print operation without its dialog, to the
// plan's printer on a paper of the plan's size. The procedures come from the libraries the
// window has already loaded (globally), so nothing more is linked.
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/ortam.hpp"
#include "window/gtk_linux.hpp"
#include "window/yazdirma.hpp"
#include "window/yazdirma_linux.hpp"

namespace kavlen {

namespace {

#define KAVLEN_YAZDIRMA_ISLEVLERI(X)               \
    X(webkit_print_operation_new)                  \
    X(webkit_print_operation_set_print_settings)   \
    X(webkit_print_operation_set_page_setup)       \
    X(webkit_print_operation_print)                \
    X(webkit_settings_set_print_backgrounds)       \
    X(webkit_web_view_evaluate_javascript_finish)  \
    X(jsc_value_to_double)                         \
    X(gtk_print_settings_new)                      \
    X(gtk_print_settings_set_printer)              \
    X(gtk_print_settings_set_n_copies)             \
    X(gtk_print_settings_set_paper_size)           \
    X(gtk_page_setup_new)                          \
    X(gtk_page_setup_set_paper_size)               \
    X(gtk_page_setup_set_top_margin)               \
    X(gtk_page_setup_set_bottom_margin)            \
    X(gtk_page_setup_set_left_margin)              \
    X(gtk_page_setup_set_right_margin)             \
    X(gtk_paper_size_new_custom)                   \
    X(gtk_paper_size_free)

struct YazdirmaIslevleri {
#define KAVLEN_ALAN(ad) decltype(&::ad) ad = nullptr;
    KAVLEN_YAZDIRMA_ISLEVLERI(KAVLEN_ALAN)
#undef KAVLEN_ALAN
};

const YazdirmaIslevleri* yazdirmaIslevleri(std::string& neden) {
    static std::once_flag bir;
    static YazdirmaIslevleri t;
    static std::string sebep;
    std::call_once(bir, [] {
#define KAVLEN_BAGLA(ad)                                                        \
    if (sebep.empty()) {                                                        \
        t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(RTLD_DEFAULT, #ad));    \
        if (!t.ad) sebep = "WebKitGTK: " #ad " bulunamadı";                     \
    }
        KAVLEN_YAZDIRMA_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
    });
    neden = sebep;
    return sebep.empty() ? &t : nullptr;
}

// Where the page's content ends, in CSS pixels from the document's top: the body's bottom edge
// with its margin (the document itself is never shorter than the window).
constexpr const char* yukseklikBetigi =
    "(function(){var b=document.body;if(!b)return 0;var r=b.getBoundingClientRect();"
    "return Math.ceil(r.bottom+window.scrollY+(parseFloat(getComputedStyle(b).marginBottom)||0));})()";
constexpr double pikselMm = 25.4 / 96;

struct Olcum {
    const YazdirmaIslevleri* y;
    std::function<void(Sonuc<double>)> bitti;
};

void olcumGeldi(GObject* kaynak, GAsyncResult* sonuc, gpointer veri) {
    std::unique_ptr<Olcum> o(static_cast<Olcum*>(veri));
    GError* e = nullptr;
    JSCValue* v = o->y->webkit_web_view_evaluate_javascript_finish(reinterpret_cast<WebKitWebView*>(kaynak), sonuc, &e);
    if (!v) {
        std::string m = e && e->message ? e->message : "";
        if (e) gtk().g_error_free(e);
        o->bitti(hata("Sayfanın boyu ölçülemedi: " + m));
        return;
    }
    double px = o->y->jsc_value_to_double(v);
    gtk().g_object_unref(v);
    o->bitti(px * pikselMm);
}

struct Baski {
    std::function<void(Sonuc<void>)> bitti;
    std::string yazici;
    std::string hata;
};

void baskiBasarisiz(WebKitPrintOperation*, GError* e, gpointer veri) {
    auto* b = static_cast<Baski*>(veri);
    b->hata = e && e->message ? e->message : "bilinmeyen hata";
    if (e && e->code == WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND) b->hata = std::string(yaziciYokHatasi) + b->yazici;
    else b->hata = std::string(yazdirmaHatasi) + b->hata;
}

// "finished" follows "failed" too: the one answer goes from here.
void baskiBitti(WebKitPrintOperation* is, gpointer veri) {
    std::unique_ptr<Baski> b(static_cast<Baski*>(veri));
    if (b->hata.empty()) {
        gunluk("sayfa yazıcıya gönderildi: %s", b->yazici);
        b->bitti({});
    } else {
        b->bitti(hata(b->hata));
    }
    gtk().g_object_unref(is);
}

}  // namespace

YazdirmaIlkelleri webkitYazdirmaIlkelleri(std::function<void*()> gorunum) {
    YazdirmaIlkelleri i;
    i.icerikYuksekligiMm = [gorunum](std::function<void(Sonuc<double>)> bitti) {
        std::string neden;
        const auto* y = yazdirmaIslevleri(neden);
        auto* v = static_cast<WebKitWebView*>(gorunum());
        if (!y || !v) return bitti(hata(y ? std::string(pencereKapandiYazdirma) : neden));
        gtk().webkit_web_view_evaluate_javascript(v, yukseklikBetigi, -1, nullptr, nullptr, nullptr, olcumGeldi,
                                                  new Olcum{y, std::move(bitti)});
    };
    i.yazdir = [gorunum](const YazdirmaPlani& p, std::function<void(Sonuc<void>)> bitti) {
        std::string neden;
        const auto* y = yazdirmaIslevleri(neden);
        auto* v = static_cast<WebKitWebView*>(gorunum());
        if (!y || !v) return bitti(hata(y ? std::string(pencereKapandiYazdirma) : neden));
        y->webkit_settings_set_print_backgrounds(gtk().webkit_web_view_get_settings(v), p.arkaPlan);
        WebKitPrintOperation* is = y->webkit_print_operation_new(v);
        GtkPrintSettings* ayar = y->gtk_print_settings_new();
        y->gtk_print_settings_set_printer(ayar, p.yazici.c_str());
        y->gtk_print_settings_set_n_copies(ayar, p.kopya);
        GtkPageSetup* sayfa = y->gtk_page_setup_new();
        if (p.genislikMm > 0) {
            GtkPaperSize* k = y->gtk_paper_size_new_custom("kavlen", "Kavlen", p.genislikMm, p.yukseklikMm, GTK_UNIT_MM);
            y->gtk_page_setup_set_paper_size(sayfa, k);
            y->gtk_print_settings_set_paper_size(ayar, k);
            y->gtk_paper_size_free(k);
        }
        if (p.kenarMm) {
            double m = *p.kenarMm;
            y->gtk_page_setup_set_top_margin(sayfa, m, GTK_UNIT_MM);
            y->gtk_page_setup_set_bottom_margin(sayfa, m, GTK_UNIT_MM);
            y->gtk_page_setup_set_left_margin(sayfa, m, GTK_UNIT_MM);
            y->gtk_page_setup_set_right_margin(sayfa, m, GTK_UNIT_MM);
        }
        y->webkit_print_operation_set_print_settings(is, ayar);
        y->webkit_print_operation_set_page_setup(is, sayfa);
        gtk().g_object_unref(ayar);
        gtk().g_object_unref(sayfa);
        auto* b = new Baski{std::move(bitti), p.yazici, {}};
        baglan(is, "failed", baskiBasarisiz, b);
        baglan(is, "finished", baskiBitti, b);
        y->webkit_print_operation_print(is);
    };
    return i;
}

namespace {

// window.print() of the page; true: handled here, WebKit shows no dialog.
gboolean pencereYazdirSinyali(WebKitWebView*, WebKitPrintOperation*, gpointer veri) {
    return pencereYazdirIstegi(static_cast<gtkPenceresi*>(veri)->ayar.Kiosk) ? TRUE : FALSE;
}

}  // namespace

void yazdirmaBagla(const std::shared_ptr<gtkPenceresi>& p) {
    baglan(p->gorunum, "print", pencereYazdirSinyali, p.get());
    std::weak_ptr<gtkPenceresi> z = p;
    sayfaYazdirmayiKur(webkitYazdirmaIlkelleri([z]() -> void* {
                           auto q = z.lock();
                           return q ? q->gorunum : nullptr;
                       }),
                       [z](std::function<void()> f) {
                           auto q = z.lock();
                           if (!q) return false;
                           q->uiDa(std::move(f));
                           return true;
                       });
}

}  // namespace kavlen
