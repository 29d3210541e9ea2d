// The tray icon, its balloons, menu and events on the real window under Wine.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "sahte_pencere_windows.hpp"
#include "window/tepsi_windows.hpp"

using namespace kavlen;
using namespace kavlen::test::sahte;
using kavlen::test::TepsiCagrisi;

namespace {

std::string metin(const char16_t* dizi) { return utf8(std::u16string_view(dizi)); }

// Replaces the product's tray decision; empty gives it back.
void tepsiUrunuKoy(std::optional<bool> v) {
    test::tepsiUrunuKancasi.ayarla(v ? std::function<bool()>([b = *v] { return b; }) : nullptr);
}

TEST(TepsiKopya, KesmeVeNul) {
    const std::string a126(126, 'a'), a127(127, 'a');
    const std::string gulen = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    struct D {
        const char* ad;
        std::size_t boyut;
        std::string metin;
        std::u16string beklenen;
    };
    const D tablo[] = {
        {"fits with its NUL", 128, a127, std::u16string(127, u'a')},
        {"one over is cut", 128, a127 + "b", std::u16string(127, u'a')},
        {"balloon text", 256, std::string(300, 'x'), std::u16string(255, u'x')},
        {"balloon title", 64, std::string(64, 'y'), std::u16string(63, u'y')},
        {"non-ASCII", 16, "Çıkış — 3", u"Çıkış — 3"},
        {"pair that fits", 128, std::string(125, 'a') + gulen, std::u16string(125, u'a') + u"\U0001F600"},
        {"pair cut in half is dropped", 128, a126 + gulen, std::u16string(126, u'a')},
        {"empty", 8, "", u""},
        {"NUL inside copies nothing", 8, std::string("ab\0c", 4), u""},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        std::vector<char16_t> dizi(d.boyut + 1, u'\0');
        dizi.back() = u'#';  // a guard just past the array
        utf16Kopyala(std::span(dizi.data(), d.boyut), d.metin);
        EXPECT_EQ(std::u16string_view(dizi.data()), d.beklenen);
        for (std::size_t i = d.beklenen.size(); i < d.boyut; ++i) ASSERT_EQ(dizi[i], u'\0') << i;
        EXPECT_EQ(dizi.back(), u'#') << "wrote past the array";
    }
}

// Records every shell call of the tray and chooses tray-menu items for the test.
class Tepsi : public Pencere {
protected:
    void SetUp() override {
        Pencere::SetUp();
        test::tepsiKancasi.ayarla([this](const TepsiCagrisi& c) {
            std::lock_guard l(m_);
            cagrilar_.push_back(c);
        });
        test::tepsiMenusuKancasi.ayarla([this](void* menu) {
            std::lock_guard l(m_);
            menuler_.push_back(menuOgeleri(static_cast<HMENU>(menu)));
            return secim_;
        });
    }
    void TearDown() override {
        test::tepsiReddiKancasi.ayarla(nullptr);
        test::tepsiYenidenEklemeAyarla(std::chrono::seconds(3));
        test::tepsiMenusuKancasi.ayarla(nullptr);
        test::tepsiKancasi.ayarla(nullptr);
        tepsiUrunuKoy(std::nullopt);
        Pencere::TearDown();
    }

    static std::vector<std::string> menuOgeleri(HMENU m) {
        std::vector<std::string> r;
        for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) {
            wchar_t t[128] = {};
            MENUITEMINFOW b{};
            b.cbSize = sizeof(b);
            b.fMask = MIIM_ID | MIIM_FTYPE;
            GetMenuItemInfoW(m, i, TRUE, &b);
            if (b.fType & MFT_SEPARATOR) {
                r.push_back("---");
                continue;
            }
            GetMenuStringW(m, i, t, 127, MF_BYPOSITION);
            r.push_back(std::to_string(b.wID) + " " + dar(t));
        }
        return r;
    }

    std::vector<TepsiCagrisi> cagrilar() {
        std::lock_guard l(m_);
        return cagrilar_;
    }
    std::vector<TepsiCagrisi> cagrilar(DWORD islem) {
        std::vector<TepsiCagrisi> r;
        for (auto& c : cagrilar())
            if (c.islem == islem) r.push_back(c);
        return r;
    }
    std::vector<TepsiCagrisi> balonlar() {
        std::vector<TepsiCagrisi> r;
        for (auto& c : cagrilar(NIM_MODIFY))
            if (c.veri.Bayrak == NIF_INFO) r.push_back(c);
        return r;
    }
    void sec(int oge) {
        std::lock_guard l(m_);
        secim_ = oge;
    }
    std::size_t menuSayisi() {
        std::lock_guard l(m_);
        return menuler_.size();
    }
    // A tray event as the shell sends it in version 4: icon id in the high word.
    void olay(unsigned kod) {
        pencerede([&] { SendMessageW(tutamak(), 0x8002, 0, MAKELPARAM(kod, 1)); });
    }
    bool gorunur() {
        bool g = false;
        pencerede([&] { g = IsWindowVisible(tutamak()); });
        return g;
    }
    // A close from the title bar; true when it destroyed the window there and then.
    bool kapatDugmesi() {
        bool yok = false;
        pencerede([&] {
            HWND h = tutamak();
            SendMessageW(h, WM_CLOSE, 0, 0);
            yok = !IsWindow(h);
        });
        return yok;
    }

    std::mutex m_;
    std::vector<TepsiCagrisi> cagrilar_;
    std::vector<std::vector<std::string>> menuler_;
    int secim_ = 0;
};

// The record every call names: our window, icon 1, our callback message.
void ortakAlanlar(const TepsiCagrisi& c, void* hwnd) {
    EXPECT_EQ(c.veri.Boyut, 976u);
    EXPECT_EQ(c.veri.Hwnd, hwnd);
    EXPECT_EQ(c.veri.Kimlik, 1u);
    EXPECT_EQ(c.veri.GeriCagriMesaj, 0x8002u);
}

TEST_F(Tepsi, KapatinciGizlerBalonBirKezCikisKapatir) {
    tepsiUrunuKoy(true);
    const std::string ad = etkinUrun().Ad;
    void* hwnd = nullptr;
    bool degisti = false, ilkGizli = true, ikinciGizli = true, geriGeldi = false, varIken = false,
         ikinciBaslangic = false;
    std::size_t balonSayisi = 0;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        hwnd = tutamak();
        // The icon is in the shell: changing it works.
        pencerede([&] {
            notifyIconData v{};
            v.Boyut = notifyIconDataBoyutu;
            v.Hwnd = hwnd;
            v.Kimlik = 1;
            v.Bayrak = NIF_TIP;
            utf16Kopyala(v.Ipucu, "deneme");
            degisti = Shell_NotifyIconW(NIM_MODIFY, reinterpret_cast<NOTIFYICONDATAW*>(&v));
        });
        kapatDugmesi();
        ilkGizli = gorunur();
        varIken = IsWindow(static_cast<HWND>(hwnd));
        kapatDugmesi();
        ikinciGizli = gorunur();
        balonSayisi = balonlar().size();
        olay(WM_LBUTTONUP);
        geriGeldi = gorunur();
        // A second start of the program asks the hidden window to come forward.
        kapatDugmesi();
        oneGetirIstegi();
        pencerede([] {});
        ikinciBaslangic = gorunur();
    }));

    EXPECT_TRUE(degisti) << "no icon of ours in the shell";
    EXPECT_FALSE(ilkGizli) << "a plain close hides a tray product";
    EXPECT_TRUE(varIken);
    EXPECT_FALSE(ikinciGizli);
    EXPECT_EQ(balonSayisi, 1u) << "the keeps-running balloon is shown once";
    EXPECT_TRUE(geriGeldi);
    EXPECT_TRUE(ikinciBaslangic);

    auto hepsi = cagrilar();
    ASSERT_GE(hepsi.size(), 4u);
    for (auto& c : hepsi) ortakAlanlar(c, hwnd);
    EXPECT_EQ(hepsi[0].islem, static_cast<std::uint32_t>(NIM_ADD));
    EXPECT_TRUE(hepsi[0].sonuc) << "the shell took the icon";
    EXPECT_EQ(hepsi[0].veri.Bayrak, 0x87u) << "message, icon, tip, and the tip shown (NIF_SHOWTIP)";
    EXPECT_EQ(metin(hepsi[0].veri.Ipucu), ad);
    EXPECT_EQ(hepsi[1].islem, static_cast<std::uint32_t>(NIM_SETVERSION));
    EXPECT_EQ(hepsi[1].veri.SurumVeyaSure, 4u);
    EXPECT_EQ(cagrilar(NIM_ADD).size(), 1u) << "closing with the icon present adds no second one";

    auto b = balonlar();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(metin(b[0].veri.BilgiBaslik), ad + " çalışmaya devam ediyor");
    EXPECT_EQ(metin(b[0].veri.Bilgi),
              "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ tıklayıp "
              "Çıkış'ı seçin.");
    EXPECT_EQ(b[0].veri.BilgiBayrak, 0x24u);

    // pencereKapat closed it for good and the icon went with the window.
    EXPECT_EQ(hepsi.back().islem, static_cast<std::uint32_t>(NIM_DELETE));
    EXPECT_EQ(cagrilar(NIM_DELETE).size(), 1u);
    EXPECT_FALSE(IsWindow(static_cast<HWND>(hwnd)));
}

TEST_F(Tepsi, SihirbazVeTepsisizUrunHemenKapanir) {
    struct D {
        const char* profil;
        std::optional<bool> tepsi;  // empty: the product's own decision
        bool simge;
    };
    const bool urunun = etkinUrun().Tepside;
    const D tablo[] = {
        {"sihirbaz", true, false},
        {"uygulama", false, false},
        {"uygulama", std::nullopt, urunun},
        {"sihirbaz", std::nullopt, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(std::string(d.profil) + " tepsi=" + (d.tepsi ? std::to_string(*d.tepsi) : "urun"));
        tepsiUrunuKoy(d.tepsi);
        {
            std::lock_guard l(m_);
            cagrilar_.clear();
        }
        bool kapandi = false;
        ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, d.profil), [&] {
            // A plain close: gone at once unless the window keeps running in the tray.
            kapandi = kapatDugmesi();
        }));
        EXPECT_EQ(cagrilar(NIM_ADD).size(), d.simge ? 1u : 0u);
        EXPECT_EQ(kapandi, !d.simge);
        EXPECT_TRUE(balonlar().size() == (d.simge ? 1u : 0u));
    }
}

TEST_F(Tepsi, MenuVeOlaylar) {
    tepsiUrunuKoy(true);
    const std::string ad = etkinUrun().Ad;
    struct Olay {
        unsigned kod;
        bool menu;
        bool one;
    };
    const Olay olaylar[] = {
        {WM_CONTEXTMENU, true, false}, {WM_RBUTTONUP, false, false}, {WM_LBUTTONUP, false, true},
        {WM_LBUTTONDBLCLK, false, true}, {NIN_BALLOONUSERCLICK, false, true}, {NIN_SELECT, false, true},
        {NIN_KEYSELECT, false, true}, {WM_MOUSEMOVE, false, false}, {WM_LBUTTONDOWN, false, false},
    };
    std::vector<std::string> sonuc;
    int ayarlarOnce = -1, ayarlarSonra = -1;
    bool ayarlardaGorunur = false, cikisKapatti = false;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        for (const auto& o : olaylar) {
            kapatDugmesi();  // hidden into the tray
            std::size_t once = menuSayisi();
            olay(o.kod);
            sonuc.push_back(std::to_string(o.kod) + (menuSayisi() > once ? " menu" : "") +
                            (gorunur() ? " one" : ""));
        }
        // Dismissed menu: nothing; item 1 brings the window back.
        kapatDugmesi();
        sec(0);
        olay(WM_CONTEXTMENU);
        sonuc.push_back(std::string("0") + (gorunur() ? " one" : ""));
        sec(1);
        olay(WM_CONTEXTMENU);
        sonuc.push_back(std::string("1") + (gorunur() ? " one" : ""));
        // Item 3: back to the front and the page's settings dialog.
        kapatDugmesi();
        ayarlarOnce = betikSayisi("\"olay\":\"ayarlar\"");
        sec(3);
        olay(WM_CONTEXTMENU);
        ayarlardaGorunur = gorunur();
        // The event reaches the page through the window-thread queue, after this step.
        bekle([&] { return betikSayisi("\"olay\":\"ayarlar\"") > ayarlarOnce; }, std::chrono::seconds(5));
        ayarlarSonra = betikSayisi("\"olay\":\"ayarlar\"");
        // Item 2 closes the window although the product keeps running in the tray.
        sec(2);
        olay(WM_CONTEXTMENU);
        cikisKapatti = bekle([] { return tutamak() == nullptr; }, std::chrono::seconds(5));
    }));

    std::vector<std::string> beklenen;
    for (const auto& o : olaylar)
        beklenen.push_back(std::to_string(o.kod) + (o.menu ? " menu" : "") + (o.one ? " one" : ""));
    beklenen.push_back("0");
    beklenen.push_back("1 one");
    EXPECT_EQ(sonuc, beklenen);
    EXPECT_TRUE(ayarlardaGorunur);
    EXPECT_EQ(ayarlarSonra, ayarlarOnce + 1) << "item 3 sends the settings event to the page";
    EXPECT_TRUE(cikisKapatti) << "the exit item closes for good";
    ASSERT_FALSE(menuler_.empty());
    EXPECT_EQ(menuler_[0],
              (std::vector<std::string>{"1 " + ad + " penceresini aç", "3 Uygulama ayarları…", "---", "2 Çıkış"}));
}

// A right click as the shell reports it with version 4: down, up, then the context menu.
// One menu, and WM_NULL posted to the window after it as the documentation asks.
TEST_F(Tepsi, SagTiklamaBirMenuVeArdindanWmNull) {
    tepsiUrunuKoy(true);
    std::size_t menuler = 99;
    bool wmNull = false, wmNullOnce = true;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        sec(0);
        std::size_t once = menuSayisi();
        pencerede([&] {
            MSG m;
            while (PeekMessageW(&m, tutamak(), WM_NULL, WM_NULL, PM_REMOVE)) {
            }
            for (unsigned kod : {WM_RBUTTONDOWN, WM_RBUTTONUP}) SendMessageW(tutamak(), 0x8002, MAKEWPARAM(300, 200), MAKELPARAM(kod, 1));
            wmNullOnce = PeekMessageW(&m, tutamak(), WM_NULL, WM_NULL, PM_NOREMOVE);
            SendMessageW(tutamak(), 0x8002, MAKEWPARAM(300, 200), MAKELPARAM(WM_CONTEXTMENU, 1));
            wmNull = PeekMessageW(&m, tutamak(), WM_NULL, WM_NULL, PM_REMOVE);
        });
        menuler = menuSayisi() - once;
    }));
    EXPECT_EQ(menuler, 1u) << "the menu opens once per right click";
    EXPECT_FALSE(wmNullOnce);
    EXPECT_TRUE(wmNull) << "no WM_NULL after the menu";
}

// The shell's own menu, driven with the keyboard as a user would.
TEST_F(Tepsi, GercekMenuKlavyeyleCikis) {
    tepsiUrunuKoy(true);
    test::tepsiMenusuKancasi.ayarla(nullptr);
    bool acildi = false, kapandi = false, iptalSonrasiVar = false;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        auto menuPenceresi = [] { return FindWindowW(L"#32768", nullptr); };
        auto gorunurMenu = [&] {
            HWND m = menuPenceresi();
            return m && IsWindowVisible(m);
        };
        // Dismissed: the window stays.
        PostMessageW(tutamak(), 0x8002, 0, MAKELPARAM(WM_CONTEXTMENU, 1));
        acildi = bekle(gorunurMenu, std::chrono::seconds(5));
        PostMessageW(tutamak(), WM_CANCELMODE, 0, 0);
        bekle([&] { return !gorunurMenu(); }, std::chrono::seconds(5));
        iptalSonrasiVar = pencerede([] {}) && tutamak() != nullptr;
        // Up from the top wraps to the last item, the exit.
        for (unsigned kod : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU})
            PostMessageW(tutamak(), 0x8002, MAKEWPARAM(40, 40), MAKELPARAM(kod, 1));
        if (!bekle(gorunurMenu, std::chrono::seconds(5))) return;
        HWND m = menuPenceresi();
        PostMessageW(m, WM_KEYDOWN, VK_UP, 0);
        PostMessageW(m, WM_KEYDOWN, VK_RETURN, 0);
        kapandi = bekle([] { return tutamak() == nullptr; }, std::chrono::seconds(5));
    }));
    EXPECT_TRUE(acildi) << "no tray menu came up";
    EXPECT_TRUE(iptalSonrasiVar);
    EXPECT_TRUE(kapandi) << "the exit item chosen in the real menu closes the window";
}

TEST_F(Tepsi, TamEkrandaykenGeriGelinceTamEkran) {
    tepsiUrunuKoy(true);
    LONG_PTR stil = 0;
    RECT r{}, ekran{};
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", true), [&] {
        kapatDugmesi();
        // Moved while hidden: coming back must cover the monitor again.
        pencerede([] { SetWindowPos(tutamak(), nullptr, 10, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE); });
        olay(NIN_BALLOONUSERCLICK);
        pencerede([&] {
            HWND h = tutamak();
            stil = GetWindowLongPtrW(h, GWL_STYLE);
            GetWindowRect(h, &r);
            MONITORINFO mi{};
            mi.cbSize = sizeof(mi);
            GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
            ekran = mi.rcMonitor;
        });
    }));
    EXPECT_EQ(stil & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(EqualRect(&r, &ekran));
}

// A shell that refuses the icon (not up yet at logon): the add is tried again until it takes,
// and meanwhile a close leaves the window on the taskbar instead of hiding it where nothing
// could bring it back. Explorer's restart broadcast adds the icon again.
TEST_F(Tepsi, ReddedilenSimgeYenidenEklenirGezginYenilenince) {
    tepsiUrunuKoy(true);
    test::tepsiYenidenEklemeAyarla(std::chrono::milliseconds(100));
    // Refused until the first close has been seen (the window is on the screen, with its first
    // add, before the runtime is up: how long that takes is not the test's to know), then once more.
    std::atomic<bool> kapatildi{false};
    std::atomic<int> reddedilecek{1};
    test::tepsiReddiKancasi.ayarla(
        [&](std::uint32_t islem) { return islem == NIM_ADD && (!kapatildi || reddedilecek-- > 0); });
    bool simgesizKucuk = false, simgesizGorunur = false, sonundaEklendi = false, sonraGizli = false;
    std::size_t yenidenOnce = 0, yenidenSonra = 0;
    bool yenidenBasarili = false, hepsiReddedildi = true;
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        pencerede([&] {
            SendMessageW(tutamak(), WM_CLOSE, 0, 0);
            simgesizKucuk = IsIconic(tutamak());
            simgesizGorunur = IsWindowVisible(tutamak());
            kapatildi = true;
        });
        sonundaEklendi = bekle([&] {
            for (auto& c : cagrilar(NIM_ADD))
                if (c.sonuc) return true;
            return false;
        }, std::chrono::seconds(5));
        pencerede([] { ShowWindow(tutamak(), SW_RESTORE); });
        kapatDugmesi();
        sonraGizli = !gorunur();
        auto oncekiler = cagrilar(NIM_ADD);
        yenidenOnce = oncekiler.size();
        for (std::size_t i = 0; i + 1 < oncekiler.size(); ++i) hepsiReddedildi = hepsiReddedildi && !oncekiler[i].sonuc;
        pencerede([] { SendMessageW(tutamak(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); });
        auto eklemeler = cagrilar(NIM_ADD);
        yenidenSonra = eklemeler.size();
        yenidenBasarili = !eklemeler.empty() && eklemeler.back().sonuc;
    }));
    EXPECT_TRUE(simgesizKucuk) << "closed without an icon: minimized, not hidden";
    EXPECT_TRUE(simgesizGorunur);
    EXPECT_TRUE(sonundaEklendi) << "the refused icon was not added again";
    EXPECT_GE(yenidenOnce, 3u) << "at least two refusals, then the add that took";
    EXPECT_TRUE(hepsiReddedildi) << "an add took before the last one";
    EXPECT_TRUE(sonraGizli) << "with the icon there a close hides into the tray";
    EXPECT_EQ(yenidenSonra, yenidenOnce + 1) << "TaskbarCreated adds the icon again";
    EXPECT_TRUE(yenidenBasarili);
}

// A window without a tray icon ignores the shell's restart broadcast.
TEST_F(Tepsi, SimgesizPencereGezginYenilenmesindeEklemez) {
    tepsiUrunuKoy(false);
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        pencerede([] { SendMessageW(tutamak(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); });
    }));
    EXPECT_TRUE(cagrilar(NIM_ADD).empty());
}

// Back from the tray a maximized window is maximized again, also when it was minimized first.
TEST_F(Tepsi, GeriGelinceBuyutulmusKalir) {
    tepsiUrunuKoy(true);
    struct D {
        const char* ne;
        std::function<void()> gizle;
        unsigned olayKodu;
    };
    const D tablo[] = {
        {"hidden into the tray", [this] { kapatDugmesi(); }, WM_LBUTTONUP},
        {"minimized", [] { pencerede([] { ShowWindow(tutamak(), SW_MINIMIZE); }); }, NIN_KEYSELECT},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        bool onceBuyuk = false, sonraBuyuk = false, sonraGorunur = false;
        ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
            pencerede([&] { onceBuyuk = IsZoomed(tutamak()); });
            d.gizle();
            olay(d.olayKodu);
            pencerede([&] {
                sonraBuyuk = IsZoomed(tutamak()) && !IsIconic(tutamak());
                sonraGorunur = IsWindowVisible(tutamak());
            });
        }));
        EXPECT_TRUE(onceBuyuk) << "the window opens maximized";
        EXPECT_TRUE(sonraGorunur);
        EXPECT_TRUE(sonraBuyuk) << "restored to its normal size";
    }
}

// Notifications and the unread count arrive as page messages through the dispatcher.
TEST_F(Tepsi, BildirimVeOkunmamisSayfadan) {
    tepsiUrunuKoy(false);
    const std::string ad = etkinUrun().Ad;
    std::size_t sayidanSonra = 99;
    bool kapandi = false;
    // The count is in the title as well as in the tray's tooltip.
    std::vector<std::string> basliklar;
    auto pencereBasligi = [] {
        wchar_t t[256] = {};
        GetWindowTextW(static_cast<HWND>(kavlen::test::etkinPencereTutamagi()), t, 256);
        return utf8(std::u16string(reinterpret_cast<const char16_t*>(t)));
    };
    auto ipuclari = [&] {
        std::vector<std::string> r;
        for (auto& c : cagrilar(NIM_MODIFY))
            if (c.veri.Bayrak == (NIF_TIP | NIF_SHOWTIP)) r.push_back(metin(c.veri.Ipucu));
        return r;
    };
    // A page message is handled on a task of its own; wait for its shell call.
    auto bekleCagri = [&](std::size_t n) { return bekle([&] { return cagrilar().size() >= n; }); };
    ASSERT_TRUE(ac(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"), [&] {
        // The window queue runs in order, so one round trip after a call sees it done.
        okunmamisGoster(3);
        pencerede([&] { basliklar.push_back(pencereBasligi()); });
        sayidanSonra = cagrilar().size();

        // From the page, through the dispatcher's own task.
        sayfaMesaji(LR"({"t":"bildirim","n":1,"baslik":"Yeni ileti","govde":""})");
        ASSERT_TRUE(bekleCagri(3));
        std::string uzun;
        for (int i = 0; i < 300; ++i) uzun += "ş";
        bildirimGoster("Uzun", uzun);
        for (int n : {0, -4}) okunmamisGoster(n);
        pencerede([&] { basliklar.push_back(pencereBasligi()); });
        okunmamisGoster(3);
        pencerede([] {});
        // Not a tray product: the icon stays, but a plain close still closes.
        kapandi = kapatDugmesi();
    }));

    EXPECT_EQ(sayidanSonra, 0u) << "an unread count alone never adds the icon";
    auto hepsi = cagrilar();
    ASSERT_GE(hepsi.size(), 3u);
    EXPECT_EQ(hepsi[0].islem, static_cast<std::uint32_t>(NIM_ADD)) << "a notification adds the icon";
    EXPECT_EQ(hepsi[1].islem, static_cast<std::uint32_t>(NIM_SETVERSION));
    auto b = balonlar();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(metin(b[0].veri.BilgiBaslik), "Yeni ileti");
    EXPECT_EQ(metin(b[0].veri.Bilgi), " ") << "an empty text shows a single space";
    EXPECT_EQ(b[0].veri.BilgiBayrak, 0x24u);
    EXPECT_EQ(std::u16string_view(b[1].veri.Bilgi), std::u16string(255, u'ş'));
    EXPECT_EQ(cagrilar(NIM_ADD).size(), 1u) << "the second notification reuses the icon";
    EXPECT_EQ(ipuclari(), (std::vector<std::string>{ad, ad, ad + " — 3 okunmamış ileti"}));
    EXPECT_EQ(basliklar, (std::vector<std::string>{ad + " — 3 okunmamış ileti", ad}));
    EXPECT_TRUE(kapandi);
    EXPECT_EQ(cagrilar(NIM_DELETE).size(), 1u) << "the icon goes with the window";
}

}  // namespace
