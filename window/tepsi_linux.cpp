// The status icon (AppIndicator), desktop notifications over D-Bus, the unread count in the
// title and the indicator, and bringing the window back.
#include <algorithm>
#include <mutex>
#include <set>

#include "bridge/yerlesik.hpp"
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
constexpr const char* okunmamisAyraci = " \u2014 ";
constexpr const char* okunmamisSonu = " okunmamış ileti";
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

void menuAc(GtkMenuItem*, gpointer) {
    if (auto p = etkinPencereAl()) p->one();
}

void menuAyarlar(GtkMenuItem*, gpointer) {
    if (auto p = etkinPencereAl()) {
        p->one();
        sayfayaGonder(json{{"olay", "ayarlar"}});
    }
}

void menuCikis(GtkMenuItem*, gpointer) {
    if (auto p = etkinPencereAl()) {
        p->cikis = true;
        if (p->pencere) g().gtk_widget_destroy(static_cast<GtkWidget*>(p->pencere));
    }
}

GtkWidget* menuOgesi(GtkWidget* menu, const std::string& metin, void (*f)(GtkMenuItem*, gpointer)) {
    GtkWidget* o = g().gtk_menu_item_new_with_label(metin.c_str());
    baglan(o, "activate", f, nullptr);
    g().gtk_menu_shell_append(GTK_MENU_SHELL(menu), o);
    return o;
}

std::string okunmamisMetni(const std::string& ad, int n) {
    return n <= 0 ? ad : ad + okunmamisAyraci + std::to_string(n) + okunmamisSonu;
}

}  // namespace

bool tepsiUrunu() { return etkinUrun().Tepside; }

std::string ikonDosyasi() {
    static std::once_flag bir;
    static std::string yolu;
    std::call_once(bir, [] {
        std::string y = yolBirlestir({veriKlasoru, "ikon.png"});
        if (dosyaVar(y) || dosyaYaz(y, std::string(pencereIkonu))) yolu = y;
    });
    return yolu;
}

void yerlesikPencere::tepsiEkle() {
    if (tepside) return;
    const GostergeIslevleri* a = kavlen::gosterge();
    if (!a) return;
    Urun u = etkinUrun();
    AppIndicator* ind = a->app_indicator_new(("kavlen-" + u.Kod).c_str(), ikonDosyasi().c_str(),
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!ind) return;
    GtkWidget* menu = g().gtk_menu_new();
    menuOgesi(menu, u.Ad + " penceresini aç", menuAc);
    menuOgesi(menu, "Uygulama ayarları…", menuAyarlar);
    g().gtk_menu_shell_append(GTK_MENU_SHELL(menu), g().gtk_separator_menu_item_new());
    menuOgesi(menu, "Çıkış", menuCikis);
    g().gtk_widget_show_all(menu);
    a->app_indicator_set_menu(ind, GTK_MENU(menu));
    a->app_indicator_set_title(ind, okunmamisMetni(u.Ad, okunmamisSayi).c_str());
    if (okunmamisSayi > 0) a->app_indicator_set_label(ind, std::to_string(okunmamisSayi).c_str(), "999");
    a->app_indicator_set_status(ind, APP_INDICATOR_STATUS_ACTIVE);
    gosterge = ind;
    tepside = true;
}

void yerlesikPencere::tepsiKaldir() {
    if (!tepside) return;
    if (const GostergeIslevleri* a = kavlen::gosterge())
        a->app_indicator_set_status(static_cast<AppIndicator*>(gosterge), APP_INDICATOR_STATUS_PASSIVE);
    g().g_object_unref(gosterge);
    gosterge = nullptr;
    tepside = false;
}

bool yerlesikPencere::tepsiGorunur() {
    if (!tepside) return false;
    gboolean bagli = FALSE;
    g().g_object_get(gosterge, "connected", &bagli, nullptr);
    return bagli || xembedTepsiVar();
}

void yerlesikPencere::balon(const std::string& baslik, const std::string& metin) {
    // Any notification brings the icon, which then stays until the window goes.
    if (!tepside) tepsiEkle();
    GDBusConnection* b = oturumVeriYolu();
    if (!b) return;
    eylemleriDinle(b);
    GVariantBuilder* eylemler = g().g_variant_builder_new(g().g_variant_type_checked_("as"));
    g().g_variant_builder_add(eylemler, "s", varsayilanEylem);
    g().g_variant_builder_add(eylemler, "s", "Aç");
    GVariantBuilder* ipuclari = g().g_variant_builder_new(g().g_variant_type_checked_("a{sv}"));
    GVariant* par = g().g_variant_new("(susssasa{sv}i)", etkinUrun().Ad.c_str(), 0u, ikonDosyasi().c_str(),
                                      baslik.c_str(), metin.c_str(), eylemler, ipuclari, -1);
    g().g_variant_builder_unref(eylemler);
    g().g_variant_builder_unref(ipuclari);
    g().g_dbus_connection_call(b, bildirimServisi, bildirimYolu, bildirimServisi, "Notify", par,
                               g().g_variant_type_checked_("(u)"), G_DBUS_CALL_FLAGS_NONE, bildirimSuresiMs, nullptr,
                               bildirimGosterildi, nullptr);
}

void yerlesikPencere::basligiYaz() {
    if (!pencere) return;
    std::string ad = ayar.Baslik.empty() ? etkinUrun().Ad : ayar.Baslik;
    g().gtk_window_set_title(GTK_WINDOW(pencere), okunmamisMetni(ad, okunmamisSayi).c_str());
}

void yerlesikPencere::okunmamis(int n) {
    okunmamisSayi = std::max(n, 0);
    basligiYaz();
    // The count alone never brings the icon.
    if (!tepside) return;
    const GostergeIslevleri* a = kavlen::gosterge();
    auto* ind = static_cast<AppIndicator*>(gosterge);
    a->app_indicator_set_title(ind, okunmamisMetni(etkinUrun().Ad, okunmamisSayi).c_str());
    a->app_indicator_set_label(ind, okunmamisSayi > 0 ? std::to_string(okunmamisSayi).c_str() : "", "999");
}

void yerlesikPencere::one() {
    if (!pencere) return;
    g().gtk_widget_show(static_cast<GtkWidget*>(pencere));
    if (tamEkran) tamEkranUygula(true);
    g().gtk_window_present(GTK_WINDOW(pencere));
}

void bildirimGoster(const std::string& baslik, const std::string& govde) {
    uiDa([baslik, govde] {
        if (auto p = etkinPencereAl()) p->balon(baslik, govde);
    });
}

void okunmamisGoster(int n) {
    uiDa([n] {
        if (auto p = etkinPencereAl()) p->okunmamis(n);
    });
}

}  // namespace kavlen
