// The Linux half of the embedded window: the GTK window and the WebKitGTK view, and the
// primitives over them (pencere_linux.cpp, tepsi_linux.cpp). Every decision is the core's
// (window/yerlesik.hpp). GTK objects are held as opaque pointers; only the two GTK files
// touch them.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "window/yerlesik.hpp"

namespace kavlen {

struct gtkPenceresi final : yerlesikPencere {
    using yerlesikPencere::yerlesikPencere;

    void* pencere = nullptr;   // GtkWindow; window thread only
    void* gorunum = nullptr;   // WebKitWebView; made once the window is on the screen
    void* katman = nullptr;    // GtkOverlay: the web view, and over it the start view
    void* etiket = nullptr;    // the start view's GtkLabel until the application's page commits
    void* icerik = nullptr;    // WebKitUserContentManager of the view
    bool gorunumYok = false;   // the web view could not be made: the window gave up
    std::string gorunumNedeni;  // and why, when it is known
    bool cizildi = false;      // the start view has been drawn once
    unsigned gorunumYedegi = 0;  // the timeout that makes the view if no frame comes first
    void* dongu = nullptr;     // GMainLoop of this window's run
    void* gosterge = nullptr;  // AppIndicator
    bool elleTamEkran = false;  // full screen laid out by us: no window manager does it
    bool f11Basili = false;     // a held key repeats its presses

    const char* motor() const override { return "WebKitGTK"; }
    void* tutamak() const override { return pencere; }
    void uyandir() override;
    void kapatIste() override;
    void ilkGosterim() override;
    void buyut() override;
    void gizle() override;
    void goster() override;
    void oneAl() override;
    void gorunumuAc() override;
    void tamEkranYerlesimi(bool ac) override;
    void baslikYaz(const std::string& metin) override;
    void yukle(const std::string& adres) override;
    void kopruKur(std::function<void()> sonra) override;
    void yenile() override;
    std::string simdikiAdres() override;
    void betikYurut(const std::string& betik) override;
    bool tepsiKur() override;
    void tepsiSil() override;
    void tepsiGuncelle() override;
    bool tepsiGorunur() override;
    void balonGoster(const std::string& baslik, const std::string& metin) override;
};

// The open embedded window as the GTK files see it, or none.
inline std::shared_ptr<gtkPenceresi> gtkPenceresiAl() { return std::static_pointer_cast<gtkPenceresi>(etkinPencereAl()); }

// The program icon as a file (written to the data folder once), for the window and the tray.
std::string ikonDosyasi(const Yerler& y);

}  // namespace kavlen
