// Full screen, kiosk and the system menu on the real window under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "core/windows_yardim.hpp"
#include "sahte_pencere_windows.hpp"

using namespace kavlen;
using namespace kavlen::test::sahte;

namespace {

constexpr unsigned tamEkranOgesi = 0x1010, ayarlarOgesi = 0x1020;

// What the window looks like at one moment, read on the window thread.
struct Gorunum {
    bool tamEkran = false;  // borderless popup covering the whole monitor
    bool cerceveli = false;  // framed, maximized
    bool isaretli = false;   // the menu item's check mark
};

// Read on the window thread. Under Wine without a window manager, late X events can undo a
// maximize some time after it, so a change is read in the same window-thread step as it.
Gorunum gorunumBurada() {
    Gorunum g;
    HWND h = tutamak();
    LONG_PTR s = GetWindowLongPtrW(h, GWL_STYLE);
    RECT r{};
    GetWindowRect(h, &r);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
    g.tamEkran = (s & (WS_POPUP | WS_VISIBLE)) == (WS_POPUP | WS_VISIBLE) && !(s & WS_CAPTION) &&
                 !(s & WS_THICKFRAME) && EqualRect(&r, &mi.rcMonitor);
    g.cerceveli = (s & (WS_OVERLAPPEDWINDOW | WS_VISIBLE)) == (WS_OVERLAPPEDWINDOW | WS_VISIBLE) &&
                  !(s & WS_POPUP) && IsZoomed(h);
    g.isaretli = GetMenuState(GetSystemMenu(h, FALSE), tamEkranOgesi, MF_BYCOMMAND) & MF_CHECKED;
    return g;
}

Gorunum gorunum() {
    Gorunum g;
    pencerede([&] { g = gorunumBurada(); });
    return g;
}

// Sends `m` to the window and reads the result in the same step.
Gorunum gonderVeOku(UINT m, WPARAM a) {
    Gorunum g;
    pencerede([&] {
        SendMessageW(tutamak(), m, a, 0);
        g = gorunumBurada();
    });
    return g;
}

// The full-screen announcements the page received, in order, as {"v", "kiosk"}.
std::vector<std::pair<bool, bool>> duyurular() {
    std::vector<std::pair<bool, bool>> r;
    for (auto& s : kayit()) {
        if (!basliyor(s, "WV.ExecuteScript")) continue;
        auto b = s.find("__kavlenAl(");
        if (b == std::string::npos) continue;
        b += 11;
        auto j = jsonCoz(s.substr(b, s.rfind(')') - b));
        if (!j || !j->is_object() || j->value("olay", "") != "tamekran") continue;
        r.emplace_back(j->value("v", false), j->value("kiosk", false));
    }
    return r;
}

// The page's toggle request; its reply comes after the toggle it queued, so waiting for
// the reply means the toggle has run.
void sayfaDegistir(int n) {
    sayfaMesaji(L"{\"t\":\"pencere.tamekran\",\"n\":" + std::to_wstring(n) + L"}");
    EXPECT_TRUE(bekle([&] { return betikSayisi("\"n\":" + std::to_string(n) + ",") > 0; }))
        << "no reply to the toggle request";
    pencerede([] {});
}

struct MenuOgesi {
    std::string metin;
    bool gri = false;
    bool var = false;
};

MenuOgesi menuOgesi(unsigned komut) {
    MenuOgesi o;
    pencerede([&] {
        HMENU m = GetSystemMenu(tutamak(), FALSE);
        UINT d = GetMenuState(m, komut, MF_BYCOMMAND);
        if (d == static_cast<UINT>(-1)) return;
        o.var = true;
        o.gri = d & MF_GRAYED;
        wchar_t t[128] = {};
        GetMenuStringW(m, komut, t, 127, MF_BYCOMMAND);
        o.metin = dar(t);
    });
    return o;
}

class TamEkran : public Pencere {
protected:
    void SetUp() override {
        Pencere::SetUp();
        sayfaTamEkran = false;
        sayfaKiosk = false;
    }
};

TEST_F(TamEkran, GirisCikisVeSistemMenusu) {
    MenuOgesi tam, ayar;
    bool ayrac = false, ayarlarGitti = false;
    std::vector<std::string> adimlar;
    auto not_ = [&](const char* ad, Gorunum g) {
        adimlar.push_back(std::string(ad) + (g.tamEkran ? " tam" : "") + (g.cerceveli ? " cerceve" : "") +
                          (g.isaretli ? " isaret" : "") + (sayfaTamEkran ? " sayfa" : ""));
    };
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        tam = menuOgesi(tamEkranOgesi);
        ayar = menuOgesi(ayarlarOgesi);
        pencerede([&] {
            HMENU m = GetSystemMenu(tutamak(), FALSE);
            int n = GetMenuItemCount(m);
            ayrac = n >= 3 && (GetMenuState(m, n - 3, MF_BYPOSITION) & MF_SEPARATOR) &&
                    GetMenuItemID(m, n - 2) == tamEkranOgesi && GetMenuItemID(m, n - 1) == ayarlarOgesi;
        });
        not_("acilis", gorunum());
        // The user makes the window small and moves it before going full screen.
        pencerede([] {
            ShowWindow(tutamak(), SW_RESTORE);
            SetWindowPos(tutamak(), nullptr, 40, 50, 640, 480, SWP_NOZORDER);
        });
        not_("menu", gonderVeOku(WM_SYSCOMMAND, tamEkranOgesi));
        not_("f11", gonderVeOku(WM_KEYDOWN, VK_F11));
        sayfaDegistir(41);
        not_("sayfa", gorunum());
        not_("menu", gonderVeOku(WM_SYSCOMMAND, tamEkranOgesi));
        int once = betikSayisi("\"olay\":\"ayarlar\"");
        pencerede([] { SendMessageW(tutamak(), WM_SYSCOMMAND, ayarlarOgesi, 0); });
        // The event reaches the page through the window-thread queue, after this message.
        ayarlarGitti = bekle([&] { return betikSayisi("\"olay\":\"ayarlar\"") > once; }, std::chrono::seconds(5)) &&
                       betikSayisi("\"olay\":\"ayarlar\"") == once + 1;
    }));
    EXPECT_TRUE(tam.var);
    EXPECT_EQ(tam.metin, "Tam ekran\tF11");
    EXPECT_FALSE(tam.gri);
    EXPECT_TRUE(ayar.var);
    EXPECT_EQ(ayar.metin, "Uygulama ayarları…\tCtrl+,");
    EXPECT_FALSE(ayar.gri);
    EXPECT_TRUE(ayrac) << "a separator, then the two items, at the end of the menu";
    // Leaving always gives the maximized framed window, never the earlier small one.
    EXPECT_EQ(adimlar, (std::vector<std::string>{"acilis cerceve", "menu tam isaret sayfa", "f11 cerceve",
                                                 "sayfa tam isaret sayfa", "menu cerceve"}));
    // The opening state is shown before there is a page to tell; the page reads it itself.
    EXPECT_EQ(duyurular(), (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {true, false}, {false, false}}))
        << "every change is announced";
    EXPECT_TRUE(ayarlarGitti) << "the settings item opens the page's dialog";
}

TEST_F(TamEkran, KioskTamEkrandaKalir) {
    MenuOgesi tam, ayar;
    LRESULT f11 = -1;
    std::vector<Gorunum> g;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true), [&] {
        tam = menuOgesi(tamEkranOgesi);
        ayar = menuOgesi(ayarlarOgesi);
        g.push_back(gorunum());
        pencerede([&] { f11 = SendMessageW(tutamak(), WM_KEYDOWN, VK_F11, 0); });
        g.push_back(gorunum());
        pencerede([] { SendMessageW(tutamak(), WM_SYSCOMMAND, tamEkranOgesi, 0); });
        g.push_back(gorunum());
        sayfaDegistir(51);
        g.push_back(gorunum());
        pencerede([] { yukleyici().tetikle("tus", L"7A"); });
        g.push_back(gorunum());
    }));
    EXPECT_TRUE(tam.gri) << "the full-screen item is greyed";
    EXPECT_FALSE(ayar.gri) << "the settings item stays enabled";
    EXPECT_EQ(f11, 0) << "F11 is consumed";
    ASSERT_EQ(g.size(), 5u);
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_TRUE(g[i].tamEkran && g[i].isaretli) << i;
    EXPECT_TRUE(duyurular().empty()) << "kiosk announces no change; the page reads the opening state itself";
    EXPECT_TRUE(sayfaTamEkran);
    EXPECT_TRUE(sayfaKiosk);
}

TEST_F(TamEkran, SihirbazaMenuYokDuyuruYok) {
    MenuOgesi tam, ayar;
    Gorunum g;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", true, false, 1100, 760), [&] {
        tam = menuOgesi(tamEkranOgesi);
        ayar = menuOgesi(ayarlarOgesi);
        g = gorunum();
        // A script the page does get, so a missing announcement is not a missing runner.
        sayfaMesaji(LR"({"t":"surum","n":61})");
        EXPECT_TRUE(bekle([] { return betikSayisi("\"n\":61,") > 0; }));
    }));
    EXPECT_FALSE(tam.var);
    EXPECT_FALSE(ayar.var);
    EXPECT_TRUE(g.cerceveli) << "the wizard never starts in full screen";
    EXPECT_TRUE(duyurular().empty());
}

TEST_F(TamEkran, BaslangicTercihi) {
    struct D {
        const char* ad;
        bool tamEkr;
        std::optional<bool> kayitli;  // stored before the window opens
        bool tam;
    };
    const D tablo[] = {
        {"product default, nothing stored", true, std::nullopt, true},
        {"stored no wins over the product", true, false, false},
        {"stored yes wins over the product", false, true, true},
        {"framed product, nothing stored", false, std::nullopt, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        std::error_code ec;
        std::filesystem::remove(yol(v.dosya("durum.json")), ec);
        if (d.kayitli) tamEkranKaydet(*d.kayitli);
        Gorunum g;
        ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", d.tamEkr), [&] { g = gorunum(); }));
        EXPECT_EQ(g.tamEkran, d.tam);
        EXPECT_EQ(g.cerceveli, !d.tam);
    }
}

}  // namespace
