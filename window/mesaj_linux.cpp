// The failure box on Linux: a GTK dialog of our own, so a machine without zenity or kdialog
// still shows the failure, with Turkish buttons. GTK is bound at run time like the window's.
#include <dlfcn.h>

#include <mutex>
#include <thread>

// The cast macros (GTK_WINDOW...) would otherwise call the type functions, which are not linked.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "window/mesaj.hpp"
#include "window/pencere.hpp"

namespace kavlen {

extern const std::string_view pencereIkonu;  // resources/ikon-512.png, embedded by the build

namespace {

constexpr const char* gtkKutuphanesi = "libgtk-3.so.0";
constexpr int sayfayiAc = 1;  // response of the page button

#define KAVLEN_MESAJ_ISLEVLERI(X)                 \
    X(gtk_init_check)                             \
    X(gtk_message_dialog_new)                     \
    X(gtk_message_dialog_format_secondary_text)   \
    X(gtk_dialog_add_button)                      \
    X(gtk_dialog_set_default_response)            \
    X(gtk_dialog_run)                             \
    X(gtk_window_set_title)                       \
    X(gtk_window_set_icon)                        \
    X(gtk_window_set_position)                    \
    X(gtk_window_set_keep_above)                  \
    X(gtk_widget_destroy)                         \
    X(g_main_context_pending)                     \
    X(g_main_context_iteration)                   \
    X(gdk_pixbuf_loader_new)                      \
    X(gdk_pixbuf_loader_write)                    \
    X(gdk_pixbuf_loader_close)                    \
    X(gdk_pixbuf_loader_get_pixbuf)               \
    X(g_object_unref)

struct MesajIslevleri {
#define KAVLEN_ALAN(ad) decltype(&::ad) ad = nullptr;
    KAVLEN_MESAJ_ISLEVLERI(KAVLEN_ALAN)
#undef KAVLEN_ALAN
};

// The procedures, or null without GTK or a display it can open; once per process.
const MesajIslevleri* yukle() {
    static std::once_flag bir;
    static MesajIslevleri t;
    static bool hazir = false;
    std::call_once(bir, [] {
        if (ortamDegiskeni("DISPLAY").empty() && ortamDegiskeni("WAYLAND_DISPLAY").empty()) return;
        void* k = ::dlopen(gtkKutuphanesi, RTLD_NOW | RTLD_GLOBAL);
        if (!k) return;
        bool tam = true;
#define KAVLEN_BAGLA(ad)                                                     \
    t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(k, #ad));                \
    tam = tam && t.ad;
        KAVLEN_MESAJ_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
        hazir = tam && t.gtk_init_check(nullptr, nullptr);
    });
    return hazir ? &t : nullptr;
}

void ikonKoy(const MesajIslevleri& g, GtkWidget* kutu) {
    GdkPixbufLoader* y = g.gdk_pixbuf_loader_new();
    if (!y) return;
    const auto* b = reinterpret_cast<const guchar*>(pencereIkonu.data());
    if (g.gdk_pixbuf_loader_write(y, b, pencereIkonu.size(), nullptr) && g.gdk_pixbuf_loader_close(y, nullptr))
        if (GdkPixbuf* p = g.gdk_pixbuf_loader_get_pixbuf(y)) g.gtk_window_set_icon(GTK_WINDOW(kutu), p);
    g.g_object_unref(y);
}

bool goster(const MesajIslevleri& g, const MesajIcerigi& m) {
    // The first paragraph is what happened; the rest, smaller, what to do and the detail.
    const auto ayrac = m.metin.find("\n\n");
    const std::string ana = m.metin.substr(0, ayrac);
    const std::string ek = ayrac == std::string::npos ? "" : m.metin.substr(ayrac + 2);
    GtkWidget* kutu = g.gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                               ana.c_str());
    if (!kutu) return false;
    if (!ek.empty()) g.gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(kutu), "%s", ek.c_str());
    g.gtk_window_set_title(GTK_WINDOW(kutu), m.baslik.c_str());
    g.gtk_window_set_position(GTK_WINDOW(kutu), GTK_WIN_POS_CENTER);
    // Nothing else of ours is on the screen: it must not open behind another window.
    g.gtk_window_set_keep_above(GTK_WINDOW(kutu), TRUE);
    ikonKoy(g, kutu);
    if (!m.adres.empty()) g.gtk_dialog_add_button(GTK_DIALOG(kutu), "İndirme sayfasını aç", sayfayiAc);
    g.gtk_dialog_add_button(GTK_DIALOG(kutu), m.adres.empty() ? "Tamam" : "Kapat", GTK_RESPONSE_CLOSE);
    g.gtk_dialog_set_default_response(GTK_DIALOG(kutu), m.adres.empty() ? GTK_RESPONSE_CLOSE : sayfayiAc);
    const int yanit = g.gtk_dialog_run(GTK_DIALOG(kutu));
    g.gtk_widget_destroy(kutu);
    // The destroyed dialog leaves the screen only once its events are handled.
    while (g.g_main_context_pending(nullptr)) g.g_main_context_iteration(nullptr, FALSE);
    if (yanit == sayfayiAc) disAc(m.adres);
    return true;
}

}  // namespace

std::function<bool(const MesajIcerigi&)> programMesajKutusu() {
    return [ana = std::this_thread::get_id()](const MesajIcerigi& m) {
        if (std::this_thread::get_id() != ana) return false;
        const MesajIslevleri* g = yukle();
        return g && goster(*g, m);
    };
}

}  // namespace kavlen
