// The embedded web view window on Linux: WebKitGTK bound at run time, the window, the bridge
// transport and the primitives of the window core over GTK and WebKitGTK.
#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <string_view>
#include <mutex>
#include <system_error>
#include <thread>

#include "bridge/yerlesik.hpp"
#include "core/koken.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "window/gtk_linux.hpp"
#include "window/yazdirma_linux.hpp"

namespace kavlen {

// resources/ikon-128.png, embedded by the build: the window sends its icon's every pixel to the
// display as it is first shown, and decodes it before.
extern const std::string_view pencereSimgesi;

namespace {

constexpr const char* gtkKutuphanesi = "libgtk-3.so.0";
// Loaded on a thread of its own while the start window is made and shown: it takes several
// times as long as GTK.
constexpr const char* webkitKutuphanesi = "libwebkit2gtk-4.1.so.0";
// Loaded when the first tray icon is made: most products never show one.
constexpr const char* gostergeKutuphanesi = "libayatana-appindicator3.so.1";
// Every name the program calls is looked up with dlsym right after the load, so a missing one
// still fails there. What the libraries below need from each other is bound on first use, as
// in a program linked with them: binding all of it at once is most of a load's time.
// They stay out of the global scope until the web view is made (kureselYap): each symbol a
// later load resolves is first looked for in every library of that scope, and WebKitGTK's
// load behind GTK's seventy, then the graphics drivers behind both, took a fifth longer so.
constexpr int yuklemeKipi = RTLD_LAZY | RTLD_LOCAL;
// Page messages travel through a script world of their own: the page and its frames cannot
// reach the handler, only the relay below, which runs in top-level documents.
constexpr const char* kopruDunyasi = "kavlen";
constexpr const char* iletiKanali = "kavlen";
// The view is made after the window's first frame; this is the latest it waits for that frame.
constexpr guint gorunumYedekMs = 300;
// The bridge script hands each message to this relay as a DOM event (see gonder in kopru.js).
constexpr const char* aktarmaBetigi =
    "(function () {\n"
    "  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavlen;\n"
    "  if (!h) return;\n"
    "  document.addEventListener('kavlen:ileti', function (e) {\n"
    "    if (typeof e.detail === 'string') h.postMessage(e.detail);\n"
    "  }, true);\n"
    "})();\n";

GtkIslevleri islevler;

// One web context per profile for the life of the process: its data folder stays the same.
std::map<std::string, WebKitWebContext*> baglamlar;

template <class T>
T* tur(void* p) {
    return static_cast<T*>(p);
}

const GtkIslevleri& g() { return islevler; }

bool ekranVar() { return !ortamDegiskeni("DISPLAY").empty() || !ortamDegiskeni("WAYLAND_DISPLAY").empty(); }

// Resolves every name of the table from `kutuphane` (and the libraries it brings); the first
// missing one fails the whole table.
template <class T>
bool bagla(void* kutuphane, T& tablo, std::string& neden, void (*adlar)(T&, void*, std::string&)) {
    adlar(tablo, kutuphane, neden);
    return neden.empty();
}

bool webkitAdi(std::string_view ad) { return ad.starts_with("webkit_") || ad.starts_with("jsc_"); }

// The table's names of one library: GTK and what lies below it, or WebKit and JavaScriptCore.
template <bool webkit>
void gtkAdlari(GtkIslevleri& t, void* k, std::string& neden) {
#define KAVLEN_BAGLA(ad)                                                    \
    if (neden.empty() && webkitAdi(#ad) == webkit) {                        \
        t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(k, #ad));           \
        if (!t.ad) neden = std::string(#ad) + " bulunamadı";                \
    }
    KAVLEN_GTK_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
}

void gostergeAdlari(GostergeIslevleri& t, void* k, std::string& neden) {
#define KAVLEN_BAGLA(ad)                                                    \
    if (neden.empty()) {                                                    \
        t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(k, #ad));           \
        if (!t.ad) neden = std::string(#ad) + " bulunamadı";                \
    }
    KAVLEN_GOSTERGE_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
}

// ---- window-thread queue ---------------------------------------------------------------

gboolean kuyrukIdle(gpointer veri) {
    if (auto p = static_cast<std::weak_ptr<yerlesikPencere>*>(veri)->lock()) p->kuyruguCalistir();
    return G_SOURCE_REMOVE;
}

void zayifSil(gpointer veri) { delete static_cast<std::weak_ptr<yerlesikPencere>*>(veri); }

// ---- full screen -----------------------------------------------------------------------

// Whether a window manager takes the full-screen request; without one (a till that runs the
// program alone on X) the window is laid over the monitor by hand.
bool pencereYoneticisiTamEkranYapar() {
    GdkDisplay* ekran = g().gdk_display_get_default();
    if (!ekran) return false;
    if (!g().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(ekran), g().gdk_x11_display_get_type()))
        return true;  // Wayland: the compositor always does
    return g().gdk_x11_screen_supports_net_wm_hint(g().gdk_screen_get_default(),
                                                   g().gdk_atom_intern("_NET_WM_STATE_FULLSCREEN", FALSE));
}

GdkRectangle ekranAlani(gtkPenceresi& p) {
    GdkRectangle r{0, 0, olaganPencereGenisligi, olaganPencereYuksekligi};
    GdkWindow* w = g().gtk_widget_get_window(tur<GtkWidget>(p.pencere));
    GdkDisplay* ekran = g().gdk_display_get_default();
    if (!w || !ekran) return r;
    if (GdkMonitor* m = g().gdk_display_get_monitor_at_window(ekran, w)) g().gdk_monitor_get_geometry(m, &r);
    return r;
}

// ---- page messages ---------------------------------------------------------------------

void iletiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* sonuc, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    JSCValue* v = g().webkit_javascript_result_get_js_value(sonuc);
    if (!v || !g().jsc_value_is_string(v)) return;
    char* m = g().jsc_value_to_string(v);
    std::string metin = m ? m : "";
    g().g_free(m);
    p->iletiGeldi(p->simdikiAdres(), std::move(metin));
}

// ---- navigation --------------------------------------------------------------------------

std::string istekAdresi(WebKitURIRequest* istek) {
    const char* u = istek ? g().webkit_uri_request_get_uri(istek) : nullptr;
    return u ? u : "";
}

// WebKitGTK does not say in which frame a navigation happens. One that a user started is
// taken as the window's own (the link the user clicked); one without the user is let through
// to its answer, where a frame loads it and the window's own document is stopped.
gboolean politikaKarari(WebKitWebView*, WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    if (tur == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* yanit = reinterpret_cast<WebKitResponsePolicyDecision*>(karar);
        if (!g().webkit_response_policy_decision_is_main_frame_main_resource(yanit)) return FALSE;
        std::string adres = istekAdresi(g().webkit_response_policy_decision_get_request(yanit));
        if (p->gezinmeKarari(adres, {true, false}) == GezinmeKarari::gec) return FALSE;
        g().webkit_policy_decision_ignore(karar);
        return TRUE;
    }
    if (tur != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && tur != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* eylem = g().webkit_navigation_policy_decision_get_navigation_action(
        reinterpret_cast<WebKitNavigationPolicyDecision*>(karar));
    if (!eylem) return FALSE;
    std::string adres = istekAdresi(g().webkit_navigation_action_get_request(eylem));
    const bool kullanici = g().webkit_navigation_action_is_user_gesture(eylem);
    // A new window is never a view of its own: a related view would share this one's bridge.
    if (tur == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        g().webkit_policy_decision_ignore(karar);
        p->yeniPencereIstegi(adres, kullanici);
        return TRUE;
    }
    if (!kullanici && (basliyorHarfsiz(adres, "http:") || basliyorHarfsiz(adres, "https:"))) return FALSE;
    if (p->gezinmeKarari(adres, {true, kullanici}) == GezinmeKarari::gec) return FALSE;
    g().webkit_policy_decision_ignore(karar);
    return TRUE;
}

// The window's own document on its way out of the application without the user (stopped at
// its answer, or an address that does not answer) shows no error page: the application stays
// as it was.
gboolean yuklemeOlmadi(WebKitWebView*, WebKitLoadEvent, gchar* adres, GError*, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    std::string a = adres ? adres : "";
    return p->uygulamaDisi(a) && p->gezinmeKarari(a, {true, false}) != GezinmeKarari::gec ? TRUE : FALSE;
}

// window.open without a navigation policy decision (about:blank, script-written popups): no
// view is made; an address it names goes through the same rule.
GtkWidget* yeniPencere(WebKitWebView*, WebKitNavigationAction* eylem, gpointer veri) {
    std::string adres = istekAdresi(eylem ? g().webkit_navigation_action_get_request(eylem) : nullptr);
    static_cast<gtkPenceresi*>(veri)->yeniPencereIstegi(adres, eylem && g().webkit_navigation_action_is_user_gesture(eylem));
    return nullptr;
}

// A new document is the page now (committed: the old one is gone, also on a reload).
void belgeYuklendi(WebKitWebView*, WebKitLoadEvent olay, gpointer veri) {
    if (olay == WEBKIT_LOAD_COMMITTED) static_cast<gtkPenceresi*>(veri)->belgeDegisti();
}

gboolean sayfaKapatIstegi(WebKitWebView*, gpointer) {
    pencereKapat();
    return TRUE;
}

SayfaSureciSonu surecSonu(WebKitWebProcessTerminationReason neden) {
    switch (neden) {
        case WEBKIT_WEB_PROCESS_CRASHED: return SayfaSureciSonu::coktu;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return SayfaSureciSonu::bellekAsti;
        default: return SayfaSureciSonu::sonlandi;
    }
}

void sayfaSureciBitti(WebKitWebView*, WebKitWebProcessTerminationReason neden, gpointer veri) {
    static_cast<gtkPenceresi*>(veri)->sayfaSureciBitti(surecSonu(neden));
}

// ---- window events -----------------------------------------------------------------------

gboolean tusBasildi(GtkWidget*, GdkEventKey* e, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    if (e->keyval != GDK_KEY_F11) return FALSE;
    p->f11(p->f11Basili);
    p->f11Basili = true;
    return TRUE;  // the page never sees F11, in kiosk mode too
}

gboolean tusBirakildi(GtkWidget*, GdkEventKey* e, gpointer veri) {
    if (e->keyval != GDK_KEY_F11) return FALSE;
    static_cast<gtkPenceresi*>(veri)->f11Basili = false;
    return TRUE;
}

// The close request: the core hides the window into the tray or lets it close.
gboolean kapatmaIstegi(GtkWidget*, GdkEvent*, gpointer veri) {
    return static_cast<gtkPenceresi*>(veri)->kapatmaIstegi() ? TRUE : FALSE;
}

void pencereGitti(GtkWidget*, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    p->gitti();
    p->pencere = nullptr;
    p->gorunum = nullptr;
    p->katman = nullptr;
    p->etiket = nullptr;
    if (p->dongu) g().g_main_loop_quit(tur<GMainLoop>(p->dongu));
}

// The session ends or someone asks the program to stop: a real close, not a crash.
gboolean sonlandirmaSinyali(gpointer veri) {
    static_cast<gtkPenceresi*>(veri)->sonlandirmaIstegi();
    return G_SOURCE_CONTINUE;
}

// ---- set-up ------------------------------------------------------------------------------

WebKitWebContext* baglamAl(const Yerler& y, const std::string& profil) {
    const std::string kok = y.webkitProfili(profil);
    if (auto it = baglamlar.find(kok); it != baglamlar.end()) return it->second;
    const std::string veri = yolBirlestir({kok, "veri"});
    const std::string onbellek = yolBirlestir({kok, "onbellek"});
    (void)klasorOlustur(veri);
    (void)klasorOlustur(onbellek);
    auto* yonetici = static_cast<WebKitWebsiteDataManager*>(g().webkit_website_data_manager_new(
        "base-data-directory", veri.c_str(), "base-cache-directory", onbellek.c_str(), nullptr));
    WebKitWebContext* b = g().webkit_web_context_new_with_website_data_manager(yonetici);
    g().g_object_unref(yonetici);
    g().webkit_cookie_manager_set_persistent_storage(g().webkit_web_context_get_cookie_manager(b),
                                                     yolBirlestir({kok, "cerezler.sqlite"}).c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    baglamlar[kok] = b;
    return b;
}

// The message handler from the start; the scripts come with the application's address
// (kopruKur), as they run only in documents of its origin.
WebKitUserContentManager* icerikYoneticisi(gtkPenceresi& p) {
    WebKitUserContentManager* y = g().webkit_user_content_manager_new();
    baglan(y, (std::string("script-message-received::") + iletiKanali).c_str(), iletiGeldi, &p);
    (void)g().webkit_user_content_manager_register_script_message_handler_in_world(y, iletiKanali, kopruDunyasi);
    return y;
}

std::string renkMetni(std::uint32_t r) {
    char t[8];
    std::snprintf(t, sizeof t, "#%06x", static_cast<unsigned>(r & 0xFFFFFF));
    return t;
}

GdkRGBA renk(std::uint32_t r) {
    return GdkRGBA{((r >> 16) & 0xFF) / 255.0, ((r >> 8) & 0xFF) / 255.0, (r & 0xFF) / 255.0, 1.0};
}

// The start view in the page's colours, on the window itself and its label.
void acilisStiliKoy(GtkWidget* pencere, GtkWidget* etiket, const AcilisGorunumu& a) {
    GtkCssProvider* css = g().gtk_css_provider_new();
    const std::string metin = "* { background-color: " + renkMetni(a.zemin) + "; color: " + renkMetni(a.yazi) +
                              "; font-size: 16pt; }";
    if (g().gtk_css_provider_load_from_data(css, metin.c_str(), -1, nullptr)) {
        for (GtkWidget* w : {pencere, etiket})
            g().gtk_style_context_add_provider(g().gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g().g_object_unref(css);
}

void simgeKoy(GtkWidget* w) {
    GdkPixbufLoader* y = g().gdk_pixbuf_loader_new();
    bool tamam = g().gdk_pixbuf_loader_write(y, reinterpret_cast<const guchar*>(pencereSimgesi.data()),
                                             pencereSimgesi.size(), nullptr);
    tamam = g().gdk_pixbuf_loader_close(y, nullptr) && tamam;
    if (GdkPixbuf* r = tamam ? g().gdk_pixbuf_loader_get_pixbuf(y) : nullptr) g().gtk_window_set_icon(GTK_WINDOW(w), r);
    g().g_object_unref(y);
}

}  // namespace

// ---- loading -------------------------------------------------------------------------------

namespace {

// Fontconfig reads its configuration and every font cache once per process; Pango waits for
// that when the start view's words are first measured. Begun before GTK's load, it runs beside
// that load and GTK's start. Its library is opened here (GTK needs it anyway), not on the thread,
// so the two loads do not wait for each other.
struct YaziTipleri {
    std::thread is;
    ~YaziTipleri() {
        if (is.joinable()) is.join();
    }
};

void yaziTiplerineBasla() {
    static YaziTipleri y;
    void* k = ::dlopen("libfontconfig.so.1", yuklemeKipi);
    auto* baslat = k ? reinterpret_cast<int (*)()>(::dlsym(k, "FcInit")) : nullptr;
    if (baslat) y.is = std::thread(baslat);
}

}  // namespace

const GtkIslevleri* gtkYukle(std::string& neden) {
    static std::once_flag bir;
    static bool hazir = false;
    static std::string sebep;
    std::call_once(bir, [] {
        if (!ekranVar()) {
            sebep = "ekran yok (DISPLAY ve WAYLAND_DISPLAY boş)";
            return;
        }
        yaziTiplerineBasla();
        void* k = ::dlopen(gtkKutuphanesi, yuklemeKipi);
        if (!k) {
            const char* e = ::dlerror();
            sebep = std::string(gtkKutuphanesi) + " yüklenemedi: " + (e ? e : "");
            return;
        }
        if (!bagla(k, islevler, sebep, gtkAdlari<false>)) return;
        if (!islevler.gtk_init_check(nullptr, nullptr)) {
            sebep = "ekrana bağlanılamadı (" + ortamDegiskeni("DISPLAY") + ")";
            return;
        }
        hazir = true;
    });
    if (!hazir) neden = sebep;
    return hazir ? &islevler : nullptr;
}

namespace {

// WebKitGTK's load off the window thread. It goes through GModule, which holds GModule's lock
// for the whole load: a library of WebKitGTK's that opens a module from its constructor (under
// the loader's lock) then never waits for a window thread that holds GModule's lock and waits
// for the loader's. The window thread meanwhile only makes and shows the start window.
struct WebkitYuklemesi {
    std::thread is;
    std::string hata;  // GModule's words when the load failed
    bool basladi = false;
    bool yuklendi = false;
    ~WebkitYuklemesi() {
        if (is.joinable()) is.join();
    }
};

WebkitYuklemesi& webkitYuklemesi() {
    static WebkitYuklemesi y;
    return y;
}

}  // namespace

void webkitYuklemeyeBasla(GtkWidget* etiket, bool tepsi) {
    auto& y = webkitYuklemesi();
    if (y.basladi) return;
    y.basladi = true;
    // What the window thread would otherwise do while the load runs is done first: a thread
    // cannot start while the loader maps a library, a library opened meanwhile waits for the
    // whole load, and so does GModule, which the load holds.
    // - Pango starts a thread for each new font: the start view's words are measured (a hidden
    //   widget measures nothing).
    g().gtk_widget_show(etiket);
    GtkRequisition olcu{};
    g().gtk_widget_get_preferred_size(etiket, nullptr, &olcu);
    // - libX11 opens libXcursor on its first pixmap, which the window's realize makes.
    GdkDisplay* ekran = g().gdk_display_get_default();
    if (ekran && g().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(ekran), g().gdk_x11_display_get_type())) {
        Display* x = g().gdk_x11_display_get_xdisplay(ekran);
        g().XFreePixmap(x, g().XCreatePixmap(x, g().XDefaultRootWindow(x), 1, 1, 1));
    }
    // - GTK makes its tooltip when the pointer first moves over a window, from a template that
    //   looks up types and handlers through GModule: a motion over a window that is never on
    //   the screen makes it now.
    GdkSeat* koltuk = ekran ? g().gdk_display_get_default_seat(ekran) : nullptr;
    GdkDevice* imlec = koltuk ? g().gdk_seat_get_pointer(koltuk) : nullptr;
    GtkWidget* gizli = g().gtk_offscreen_window_new();
    g().gtk_container_add(GTK_CONTAINER(gizli), g().gtk_label_new(""));
    g().gtk_widget_show_all(gizli);
    if (GdkWindow* gw = g().gtk_widget_get_window(gizli); gw && imlec) {
        GdkEvent* e = g().gdk_event_new(GDK_MOTION_NOTIFY);
        e->motion.window = static_cast<GdkWindow*>((g().g_object_ref)(gw));
        e->motion.time = GDK_CURRENT_TIME;
        g().gdk_event_set_device(e, imlec);
        g().gdk_event_set_source_device(e, imlec);
        g().gtk_main_do_event(e);
        g().gdk_event_free(e);
    }
    g().gtk_widget_destroy(gizli);
    // - the tray's library, for a product whose window shows a tray icon at once.
    if (tepsi) (void)gosterge();
    y.is = std::thread([&y] {
        if (g().g_module_open(webkitKutuphanesi, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL)))
            y.yuklendi = true;
        else if (const char* e = g().g_module_error())
            y.hata = e;
    });
}

bool webkitYukle(std::string& neden) {
    static std::once_flag bir;
    static bool hazir = false;
    static std::string sebep;
    std::call_once(bir, [] {
        auto& y = webkitYuklemesi();
        if (y.is.joinable()) y.is.join();
        // The loaded library's own handle; the name lookups below go through it.
        void* k = y.yuklendi ? ::dlopen(webkitKutuphanesi, yuklemeKipi | RTLD_NOLOAD) : nullptr;
        if (!k) {
            sebep = std::string(webkitKutuphanesi) + " yüklenemedi: " + y.hata;
            return;
        }
        hazir = bagla(k, islevler, sebep, gtkAdlari<true>);
    });
    if (!hazir) neden = sebep;
    return hazir;
}

const GtkIslevleri& gtk() { return islevler; }

// Window thread, as GTK is.
const GostergeIslevleri* gosterge() {
    static GostergeIslevleri islevler;
    static bool var = [] {
        void* k = ::dlopen(gostergeKutuphanesi, yuklemeKipi);
        if (!k) {
            gunluk("AppIndicator kitaplığı yok, bildirim alanı simgesi gösterilemeyecek");
            return false;
        }
        std::string yok;
        if (bagla(k, islevler, yok, gostergeAdlari)) return true;
        gunluk("AppIndicator kitaplığı eksik: %s", yok);
        return false;
    }();
    return var ? &islevler : nullptr;
}

// ---- primitives ------------------------------------------------------------------------------

void gtkPenceresi::uyandir() {
    g().g_idle_add_full(G_PRIORITY_DEFAULT, kuyrukIdle, new std::weak_ptr<yerlesikPencere>(weak_from_this()),
                        zayifSil);
}

// Through the queue, also on the window thread: a close asked before the loop runs must find
// the loop running when the window goes.
void gtkPenceresi::kapatIste() {
    auto p = std::static_pointer_cast<gtkPenceresi>(shared_from_this());
    uiDa([p] {
        if (p->pencere) g().gtk_widget_destroy(tur<GtkWidget>(p->pencere));
    });
}

void gtkPenceresi::ilkGosterim() { g().gtk_widget_show_all(tur<GtkWidget>(pencere)); }

void gtkPenceresi::buyut() { g().gtk_window_maximize(GTK_WINDOW(pencere)); }

void gtkPenceresi::gizle() {
    if (pencere) g().gtk_widget_hide(tur<GtkWidget>(pencere));
}

void gtkPenceresi::goster() {
    if (pencere) g().gtk_widget_show(tur<GtkWidget>(pencere));
}

void gtkPenceresi::oneAl() {
    if (pencere) g().gtk_window_present(GTK_WINDOW(pencere));
}

void gtkPenceresi::gorunumuAc() {
    if (gorunum) g().gtk_widget_grab_focus(tur<GtkWidget>(gorunum));
}

void gtkPenceresi::baslikYaz(const std::string& metin) {
    if (pencere) g().gtk_window_set_title(GTK_WINDOW(pencere), metin.c_str());
}

void gtkPenceresi::yukle(const std::string& adres) {
    if (gorunum) g().webkit_web_view_load_uri(tur<WebKitWebView>(gorunum), adres.c_str());
}

void gtkPenceresi::kopruKur(std::function<void()> sonra) {
    if (auto* y = tur<WebKitUserContentManager>(icerik)) {
        std::string kopru = yalnizcaUygulamada(kopruBetigiUret());
        std::string aktarma = yalnizcaUygulamada(aktarmaBetigi);
        WebKitUserScript* b = g().webkit_user_script_new(kopru.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        WebKitUserScript* a = g().webkit_user_script_new_for_world(aktarma.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                   kopruDunyasi, nullptr, nullptr);
        g().webkit_user_content_manager_add_script(y, a);
        g().webkit_user_content_manager_add_script(y, b);
        g().webkit_user_script_unref(a);
        g().webkit_user_script_unref(b);
    }
    // Scripts added here apply to the next document at once.
    sonra();
}

void gtkPenceresi::yenile() {
    if (gorunum) g().webkit_web_view_reload(tur<WebKitWebView>(gorunum));
}

std::string gtkPenceresi::simdikiAdres() {
    const char* u = gorunum ? g().webkit_web_view_get_uri(tur<WebKitWebView>(gorunum)) : nullptr;
    return u ? u : "";
}

void gtkPenceresi::betikYurut(const std::string& betik) {
    if (gorunum)
        g().webkit_web_view_evaluate_javascript(tur<WebKitWebView>(gorunum), betik.data(),
                                                static_cast<gssize>(betik.size()), nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
}

void gtkPenceresi::tamEkranYerlesimi(bool ac) {
    if (!pencere) return;
    auto* w = GTK_WINDOW(pencere);
    if (ac) {
        if (pencereYoneticisiTamEkranYapar()) {
            g().gtk_window_fullscreen(w);
        } else {
            GdkRectangle r = ekranAlani(*this);
            g().gtk_window_set_decorated(w, FALSE);
            g().gtk_window_move(w, r.x, r.y);
            g().gtk_window_resize(w, r.width, r.height);
            elleTamEkran = true;
        }
    } else {
        if (elleTamEkran) {
            elleTamEkran = false;
            g().gtk_window_set_decorated(w, TRUE);
            GdkRectangle r = ekranAlani(*this);
            g().gtk_window_move(w, r.x, r.y);
            PencereBoyutu b = pencereBoyutu(ayar);
            g().gtk_window_resize(w, b.genislik, b.yukseklik);
        } else {
            g().gtk_window_unfullscreen(w);
        }
        g().gtk_window_maximize(w);
    }
}

// ---- the window contract -------------------------------------------------------------------

namespace {

// The application's page is on its way: the start view steps aside. The view's background is
// the same colour until the page paints.
void yuklemeDegisti(WebKitWebView*, WebKitLoadEvent olay, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    if (olay != WEBKIT_LOAD_COMMITTED || !p->etiket) return;
    g().gtk_widget_destroy(tur<GtkWidget>(p->etiket));
    p->etiket = nullptr;
}

// GTK, WebKitGTK and what they brought join the global scope, as what they load from now on
// (input methods, print backends, the type lookups by name of GTK's dialogs) expects; GTK
// alone when WebKitGTK is missing. Once, on the window thread.
void kureselYap() {
    static bool yapildi = false;
    if (yapildi) return;
    yapildi = true;
    if (!::dlopen(webkitKutuphanesi, RTLD_LAZY | RTLD_NOLOAD | RTLD_GLOBAL))
        (void)::dlopen(gtkKutuphanesi, RTLD_LAZY | RTLD_NOLOAD | RTLD_GLOBAL);
}

// The web view, made once the window is on the screen: making it takes longer than everything
// before, and the window says meanwhile that the program is starting.
void gorunumuYap(const std::shared_ptr<gtkPenceresi>& p) {
    if (!p->pencere || p->gorunum) return;
    // On every way out: the view made (and its page asked for), or the window given up.
    struct Sonunda {
        ~Sonunda() { kureselYap(); }
    } sonunda;
    if (std::string neden; !webkitYukle(neden)) {
        gunluk("WebKitGTK penceresi açılamıyor: %s", neden);
        p->gorunumYok = true;
        p->gorunumNedeni = neden;
        g().gtk_widget_destroy(tur<GtkWidget>(p->pencere));
        return;
    }
    WebKitWebContext* baglam = baglamAl(p->ayar.Yerler, p->ayar.Profil);
    WebKitUserContentManager* icerik = icerikYoneticisi(*p);
    auto* gorunum = static_cast<WebKitWebView*>(g().g_object_new(
        g().webkit_web_view_get_type(), "web-context", baglam, "user-content-manager", icerik, nullptr));
    if (!gorunum) {
        g().g_object_unref(icerik);
        gunluk("WebKitGTK görünümü oluşturulamadı");
        p->gorunumYok = true;
        g().gtk_widget_destroy(tur<GtkWidget>(p->pencere));
        return;
    }
    p->icerik = icerik;  // the view holds it too; ours goes with the window

    const AcilisGorunumu a = acilisGorunumu(p->ayar.Profil);
    const GdkRGBA zemin = renk(a.zemin);
    g().webkit_web_view_set_background_color(gorunum, &zemin);
    WebKitSettings* ayarlar = g().webkit_web_view_get_settings(gorunum);
    g().webkit_settings_set_enable_developer_extras(ayarlar, FALSE);
    if (const char* ua = g().webkit_settings_get_user_agent(ayarlar); ua && *ua)
        g().webkit_settings_set_user_agent(
            ayarlar, (std::string(ua) + " KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")").c_str());

    gtkPenceresi* ham = p.get();
    baglan(gorunum, "decide-policy", politikaKarari, ham);
    baglan(gorunum, "create", yeniPencere, ham);
    baglan(gorunum, "load-failed", yuklemeOlmadi, ham);
    baglan(gorunum, "load-changed", belgeYuklendi, ham);
    baglan(gorunum, "close", sayfaKapatIstegi, ham);
    baglan(gorunum, "web-process-terminated", sayfaSureciBitti, ham);

    baglan(gorunum, "load-changed", yuklemeDegisti, ham);

    // Under the start view, which stays on top until the application's page is on its way.
    g().gtk_container_add(GTK_CONTAINER(p->katman), GTK_WIDGET(gorunum));
    g().gtk_widget_show(GTK_WIDGET(gorunum));
    p->gorunum = gorunum;
    yazdirmaBagla(p);
    p->gorunumHazir();
}

gboolean gorunumZamani(gpointer veri) {
    if (auto p = static_cast<std::weak_ptr<gtkPenceresi>*>(veri)->lock()) gorunumuYap(p);
    return G_SOURCE_REMOVE;
}

gboolean gorunumYedegi(gpointer veri) {
    if (auto p = static_cast<std::weak_ptr<gtkPenceresi>*>(veri)->lock()) {
        p->gorunumYedegi = 0;
        gorunumuYap(p);
    }
    return G_SOURCE_REMOVE;
}

void gorunumIstegiSil(gpointer veri) { delete static_cast<std::weak_ptr<gtkPenceresi>*>(veri); }

// The start view has been drawn once: the view is made right after this frame.
gboolean ilkCizim(GtkWidget*, cairo_t*, gpointer veri) {
    auto* p = static_cast<gtkPenceresi*>(veri);
    if (p->cizildi) return FALSE;
    p->cizildi = true;
    g().g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, gorunumZamani,
                        new std::weak_ptr<gtkPenceresi>(std::static_pointer_cast<gtkPenceresi>(p->shared_from_this())),
                        gorunumIstegiSil);
    return FALSE;
}

}  // namespace

YerlesikSonuc yerlesikCalistir(const PencereAyar& ayar) {
    PencereAcilisi acilis;
    std::string neden;
    if (!gtkYukle(neden)) {
        gunluk("WebKitGTK penceresi açılamıyor: %s", neden);
        // The browser mode's log line names the cause too.
        return std::unexpected(YerlesikHata{YerlesikHata::Tur::yok, Hata{neden}});
    }
    auto p = std::make_shared<gtkPenceresi>(ayar);
    const AcilisGorunumu a = acilisGorunumu(ayar.Profil);

    GtkWidget* w = g().gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g().gtk_window_set_title(GTK_WINDOW(w), p->baslikMetni().c_str());
    PencereBoyutu boyut = pencereBoyutu(ayar);
    g().gtk_window_set_default_size(GTK_WINDOW(w), boyut.genislik, boyut.yukseklik);
    GtkWidget* katman = g().gtk_overlay_new();
    GtkWidget* etiket = g().gtk_label_new(a.metin.c_str());
    acilisStiliKoy(w, etiket, a);
    g().gtk_overlay_add_overlay(GTK_OVERLAY(katman), etiket);
    g().gtk_container_add(GTK_CONTAINER(w), katman);
    p->katman = katman;
    p->pencere = w;
    p->etiket = etiket;
    GMainLoop* dongu = g().g_main_loop_new(nullptr, FALSE);
    p->dongu = dongu;

    gtkPenceresi* ham = p.get();
    baglan(w, "key-press-event", tusBasildi, ham);
    baglan(w, "key-release-event", tusBirakildi, ham);
    baglan(w, "delete-event", kapatmaIstegi, ham);
    baglan(w, "destroy", pencereGitti, ham);
    baglan(w, "draw", ilkCizim, ham);
    guint sinyaller[] = {
        g().g_unix_signal_add_full(G_PRIORITY_DEFAULT, SIGTERM, sonlandirmaSinyali, ham, nullptr),
        g().g_unix_signal_add_full(G_PRIORITY_DEFAULT, SIGHUP, sonlandirmaSinyali, ham, nullptr),
        g().g_unix_signal_add_full(G_PRIORITY_DEFAULT, SIGINT, sonlandirmaSinyali, ham, nullptr),
    };
    // WebKitGTK loads on a thread of its own while the window is made and shown (its signal
    // sources start GLib's worker thread before).
    webkitYuklemeyeBasla(etiket, tepsiUrunu() && p->uygulamaPenceresi());
    simgeKoy(w);
    // A window that is never drawn (hidden at once, a display that does not draw) still gets
    // its view.
    p->gorunumYedegi = g().g_timeout_add_full(G_PRIORITY_DEFAULT, gorunumYedekMs, gorunumYedegi,
                                              new std::weak_ptr<gtkPenceresi>(p), gorunumIstegiSil);

    EtkinPencere yayin(p);
    p->acik = true;
    if (kapatmaIstendi()) pencereKapat();
    p->betikCalistiriciKur();
    p->ac();

    g().g_main_loop_run(dongu);

    for (guint s : sinyaller)
        if (s) g().g_source_remove(s);
    // Removed only while it still waits: a source that has run is gone already.
    if (p->gorunumYedegi) g().g_source_remove(p->gorunumYedegi);
    p->kapanis();
    // Work queued for this window after it closed is dropped with it.
    p->dongu = nullptr;
    g().g_main_loop_unref(dongu);
    if (p->icerik) g().g_object_unref(p->icerik);
    p->icerik = nullptr;
    if (p->gorunumYok)
        return std::unexpected(p->gorunumNedeni.empty() ? yerlesikYok()
                                                        : YerlesikHata{YerlesikHata::Tur::yok, Hata{p->gorunumNedeni}});
    return {};
}

}  // namespace kavlen
