// The tray primitives on Linux: the status icon (AppIndicator) and its menu, desktop
// notifications over D-Bus, the indicator's title and count.
#include <mutex>
#include <set>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "window/gtk_linux.hpp"

namespace kavlen {

extern const std::string_view pencereIkonu;

namespace {

constexpr const char* bildirimServisi = "org.freedesktop.Notifications";
constexpr const char* bildirimYolu = "/org/freedesktop/Notifications";
constexpr int bildirimSuresiMs = 5000;  // reply limit of the notification service
constexpr const char* varsayilanEylem = "default";

const GtkIslevleri& g() { return gtk(); }

// The session bus for notifications, once per process; null without one.
GDBusConnection* oturumVeriYolu() {
    static std::once_flag bir;
    static GDBusConnection* baglanti = nullptr;
    std::call_once(bir, [] {
        GError* e = nullptr;
        baglanti = g().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
        if (!baglanti) {
            gunluk("oturum veri yolu yok, bildirimler gösterilemeyecek: %s", e ? e->message : "");
            if (e) g().g_error_free(e);
        }
    });
    return baglanti;
}

// Ids of the notifications we showed; a click on one of them brings the window.
std::mutex bildirimKilidi;
std::set<guint32> bildirimler;

void bildirimGosterildi(GObject* kaynak, GAsyncResult* sonuc, gpointer) {
    GError* e = nullptr;
    GVariant* v = g().g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(kaynak), sonuc, &e);
    if (!v) {
        gunluk("bildirim gösterilemedi: %s", e ? e->message : "");
        if (e) g().g_error_free(e);
        return;
    }
    guint32 kimlik = 0;
    g().g_variant_get(v, "(u)", &kimlik);
    g().g_variant_unref(v);
    std::lock_guard l(bildirimKilidi);
    bildirimler.insert(kimlik);
}

void bildirimEylemi(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parametre,
                    gpointer) {
    guint32 kimlik = 0;
    const gchar* eylem = nullptr;
    g().g_variant_get(parametre, "(u&s)", &kimlik, &eylem);
    {
        std::lock_guard l(bildirimKilidi);
        if (!bildirimler.count(kimlik)) return;
    }
    oneGetirIstegi();
}

void eylemleriDinle(GDBusConnection* b) {
    static std::once_flag bir;
    std::call_once(bir, [b] {
        g().g_dbus_connection_signal_subscribe(b, nullptr, bildirimServisi, "ActionInvoked", bildirimYolu, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, bildirimEylemi, nullptr, nullptr);
    });
}

// Whether an XEmbed tray takes icons on this X screen (the indicator falls back to it).
bool xembedTepsiVar() {
    GdkDisplay* ekran = g().gdk_display_get_default();
    if (!ekran ||
        !g().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(ekran), g().gdk_x11_display_get_type()))
        return false;
    Display* x = g().gdk_x11_display_get_xdisplay(ekran);
    std::string ad = "_NET_SYSTEM_TRAY_S" + std::to_string(g().gdk_x11_screen_get_screen_number(g().gdk_screen_get_default()));
    Atom a = g().XInternAtom(x, ad.c_str(), False);
    return a != None && g().XGetSelectionOwner(x, a) != None;
}

void menuSecimi(GtkMenuItem*, gpointer secim) {
    if (auto p = etkinPencereAl()) p->tepsiSecildi(static_cast<TepsiSecimi>(GPOINTER_TO_INT(secim)));
}

}  // namespace

std::string ikonDosyasi(const Yerler& yer) {
    static std::once_flag bir;
    static std::string yolu;
    std::call_once(bir, [&yer] {
        std::string y = yer.tepsiIkonu();
        if (dosyaVar(y) || dosyaYaz(y, std::string(pencereIkonu))) yolu = y;
    });
    return yolu;
}

bool gtkPenceresi::tepsiKur() {
    const GostergeIslevleri* a = kavlen::gosterge();
    if (!a) return false;
    AppIndicator* ind = a->app_indicator_new(("kavlen-" + etkinUrun().Kod).c_str(), ikonDosyasi(ayar.Yerler).c_str(),
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!ind) return false;
    GtkWidget* menu = g().gtk_menu_new();
    for (const auto& o : tepsiMenusu()) {
        if (o.secim == TepsiSecimi::yok) {
            g().gtk_menu_shell_append(GTK_MENU_SHELL(menu), g().gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* oge = g().gtk_menu_item_new_with_label(o.metin.c_str());
        baglan(oge, "activate", menuSecimi, GINT_TO_POINTER(static_cast<int>(o.secim)));
        g().gtk_menu_shell_append(GTK_MENU_SHELL(menu), oge);
    }
    g().gtk_widget_show_all(menu);
    a->app_indicator_set_menu(ind, GTK_MENU(menu));
    a->app_indicator_set_status(ind, APP_INDICATOR_STATUS_ACTIVE);
    gosterge = ind;
    tepsiGuncelle();
    return true;
}

void gtkPenceresi::tepsiSil() {
    if (const GostergeIslevleri* a = kavlen::gosterge())
        a->app_indicator_set_status(static_cast<AppIndicator*>(gosterge), APP_INDICATOR_STATUS_PASSIVE);
    g().g_object_unref(gosterge);
    gosterge = nullptr;
    // The menu's "Çıkış" ends the program right after its click was answered; the answer is
    // only queued on the bus, so it is sent before the program can end.
    if (GDBusConnection* b = oturumVeriYolu()) (void)g().g_dbus_connection_flush_sync(b, nullptr, nullptr);
}

bool gtkPenceresi::tepsiGorunur() {
    if (!tepside) return false;
    gboolean bagli = FALSE;
    g().g_object_get(gosterge, "connected", &bagli, nullptr);
    return bagli || xembedTepsiVar();
}

void gtkPenceresi::balonGoster(const std::string& baslik, const std::string& metin) {
    GDBusConnection* b = oturumVeriYolu();
    if (!b) return;
    eylemleriDinle(b);
    GVariantBuilder* eylemler = g().g_variant_builder_new(g().g_variant_type_checked_("as"));
    g().g_variant_builder_add(eylemler, "s", varsayilanEylem);
    g().g_variant_builder_add(eylemler, "s", "Aç");
    GVariantBuilder* ipuclari = g().g_variant_builder_new(g().g_variant_type_checked_("a{sv}"));
    GVariant* par = g().g_variant_new("(susssasa{sv}i)", etkinUrun().Ad.c_str(), 0u, ikonDosyasi(ayar.Yerler).c_str(),
                                      baslik.c_str(), metin.c_str(), eylemler, ipuclari, -1);
    g().g_variant_builder_unref(eylemler);
    g().g_variant_builder_unref(ipuclari);
    g().g_dbus_connection_call(b, bildirimServisi, bildirimYolu, bildirimServisi, "Notify", par,
                               g().g_variant_type_checked_("(u)"), G_DBUS_CALL_FLAGS_NONE, bildirimSuresiMs, nullptr,
                               bildirimGosterildi, nullptr);
}

void gtkPenceresi::tepsiGuncelle() {
    const GostergeIslevleri* a = kavlen::gosterge();
    if (!a || !gosterge) return;
    auto* ind = static_cast<AppIndicator*>(gosterge);
    a->app_indicator_set_title(ind, tepsiMetni().c_str());
    a->app_indicator_set_label(ind, okunmamisSayi > 0 ? std::to_string(okunmamisSayi).c_str() : "", "999");
}

}  // namespace kavlen
