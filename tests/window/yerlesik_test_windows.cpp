// The embedded window under Wine, driven by our own WebView2Loader.dll and stand-in runtime.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "core/esz.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "bridge/yerlesik.hpp"
#include "fakes/sahte_seri/sahte_seri.hpp"
#include "sahte_pencere_windows.hpp"
#include "window/tepsi_windows.hpp"
#include "window/webview2_windows.hpp"
#include "window/yazdirma_windows.hpp"

using namespace kavlen;
using namespace kavlen::test::sahte;
using kavlen::test::VeriKlasoru;
namespace fs = std::filesystem;

namespace {

// Sizes asked of CreateWindowExW for our class on this thread. The screen under Xvfb is
// narrower than the default width, so the window it gets may be clamped.
std::vector<std::pair<int, int>> istenenBoyutlar;
// Windows calls this hook while a window is being created, before its size is settled, so lpcs
// holds the cx and cy as they were passed in. The class is read back from the new handle, because
// lpcs->lpszClass may be an atom and not a string. The call is passed on with CallNextHookEx; a
// nonzero result here would stop the window from being created.
LRESULT CALLBACK cbt(int kod, WPARAM a, LPARAM b) {
    if (kod == HCBT_CREATEWND) {
        auto* c = reinterpret_cast<CBT_CREATEWNDW*>(b)->lpcs;
        wchar_t sinif[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(a), sinif, 63);
        if (std::wstring(sinif) == L"KavlenUygulama") istenenBoyutlar.emplace_back(c->cx, c->cy);
    }
    return CallNextHookEx(nullptr, kod, a, b);
}
// Holds the hook for one scope. It is tied to the thread that constructs it, so it must be
// declared on the thread that later opens the window; ac() runs its opener on the calling thread
// for that reason too. The list is filled and read on that one thread and has no lock. The
// constructor empties it, so sizes from an earlier test do not count.
struct BoyutKancasi {
    HHOOK h = SetWindowsHookExW(WH_CBT, cbt, nullptr, GetCurrentThreadId());
    BoyutKancasi() { istenenBoyutlar.clear(); }
    ~BoyutKancasi() { UnhookWindowsHookEx(h); }
};

// Null while no window is published, so callers use it only once a window is known to be up, in
// practice from a driver running under ac().
HWND pencereTutamagi() { return static_cast<HWND>(test::etkinPencereTutamagi()); }

// Scripts the host ran in the page that hold `parca`.
bool betikVar(const std::string& parca) {
    for (auto& s : kayit())
        if (basliyor(s, "WV.ExecuteScript") && s.find(parca) != std::string::npos) return true;
    return false;
}

// The shared window fixture, recording the shell opens and returning the run's result.
class Yerlesik : public Pencere {
protected:
    void SetUp() override {
        Pencere::SetUp();
        // The hook replaces the real opening of an address by a note in acilanlar_, so a test can
        // check which addresses would have left the window without starting a browser.
        test::kabukAcKancasi.ayarla([this](const std::string& a) {
            std::lock_guard l(m_);
            acilanlar_.push_back(a);
        });
    }

    // Opens the window on this thread; `surucu` runs on another once the first page has
    // started, and the window is closed after it.
    template <class Ac>
    auto ac(const char* senaryo, Ac acici, std::function<void()> surucu = {}) {
        // The scenario is set before the helper thread begins to look at the record. Several tests
        // open windows in a row, and the helper must wait for this window's first navigation and
        // not be satisfied by that of an earlier one.
        sahte().senaryo(senaryo);
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            // Two ways out of this wait: the first navigation is recorded and the window is
            // published, or the opener has already returned. The second keeps a scenario in which
            // no window comes up from waiting for a navigation that will not happen; the driver is
            // then skipped.
            bekle([&] { return bitti || (sira(kayit(), "Gezinme ") >= 0 && test::etkinPencereTutamagi()); });
            if (!bitti && surucu) surucu();
            pencereKapat();
        });
        // The opener runs on the calling thread, which thereby becomes the window thread and stays
        // in here until the window has ended. Whatever the driver does must therefore come from
        // the helper thread.
        auto r = acici();
        // The flag is set before the join, or a helper still waiting for the first navigation
        // would hold the join up. After the join the plain variables written by the driver can be
        // read without a lock.
        bitti = true;
        t.join();
        EXPECT_EQ(test::etkinPencereTutamagi(), nullptr) << "the window is unpublished on the way out";
        kurallarTutuldu();
        return r;
    }

    // Hands out a copy made under the lock, so a driver can look at the list while the window
    // thread is still adding to it.
    std::vector<std::string> acilanlar() {
        std::lock_guard l(m_);
        return acilanlar_;
    }
    bool gunlukte(const std::string& parca) const { return v.gunlukMetni().find(parca) != std::string::npos; }
    // Counts the places where the text occurs in the log. Tests use it where a line has to appear
    // a fixed number of times, for example once for three failures, which a plain search would not
    // tell apart from three lines.
    int gunlukSayisi(const std::string& parca) const {
        std::string g = v.gunlukMetni();
        int n = 0;
        for (auto i = g.find(parca); i != std::string::npos; i = g.find(parca, i + 1)) ++n;
        return n;
    }

    // Guards acilanlar_, which the shell hook fills while the window runs and which drivers read
    // from the helper thread.
    std::mutex m_;
    std::vector<std::string> acilanlar_;
};

}  // namespace

TEST_F(Yerlesik, AcilisKurulumVeOlaylar) {
    // Width 0 with height 500: the size check further down expects the full default of 1366 by
    // 820, so a height without a width is ignored as a whole and not combined with the default
    // width.
    PencereAyar ayar = kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, false, 0, 500);
    LONG_PTR tamStil = 0, cerceveStil = 0;
    std::vector<int> sirayla;
    std::atomic<int> kosan{0};
    bool birMesajda = false;
    // The answers expected are 0 or 1. Starting at -2 makes a check fail when the driver did not
    // get as far as the event, where a start at 0 could pass for a real answer.
    int dis = -2, ic = -2, f11 = -2, baskaTus = -2;
    BoyutKancasi boyut;
    auto r = ac(
        "", [&] { return yerlesikCalistir(ayar); },
        [&] {
            // Web message: handed to the page dispatcher, whose reply comes back as a script.
            tetikle("mesaj", LR"({"t":"surum","n":5})");
            // The answer comes back by way of a script run in the page, some time after the
            // message event has returned, so it is polled for. The request's n is repeated in the
            // answer, which ties the script found to this message; the product code shows that it
            // holds the content asked for.
            EXPECT_TRUE(bekle([] {
                for (auto& s : kayit())
                    if (basliyor(s, "WV.ExecuteScript") && s.find("\"n\":5") != std::string::npos &&
                        s.find("\"" + etkinUrun().Kod + "\"") != std::string::npos)
                        return true;
                return false;
            })) << "no reply reached the page";

            dis = tetikle("yenipencere", L"https://ornek.com.tr/belge");
            ic = tetikle("yenipencere", L"http://127.0.0.1:47999/rapor");

            // The key is given as a hexadecimal virtual key code: 7A is 0x7A, VK_F11, and 41
            // further down is the A key. The style is read on the window thread after the first
            // press and after the second, which gives one sample in full screen and one back in
            // the frame. The A key must come back as 0, not consumed.
            f11 = tetikle("tus", L"7A");
            pencerede([&] { tamStil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
            tetikle("tus", L"7A");
            pencerede([&] { cerceveStil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
            baskaTus = tetikle("tus", L"41");

            // Three threads queue before the window thread wakes: one queue message runs all.
            pencerede([&] {
                // Each thread is joined before the next one starts, which fixes the queue order at
                // 1, 2, 3. The joins happen on the window thread itself, so this ends only because
                // uiDa queues the work and returns; if it waited for the work to run, the window
                // thread would be waiting for itself.
                for (int i = 1; i <= 3; ++i)
                    std::thread([&, i] {
                        uiDa([&, i] {
                            sirayla.push_back(i);
                            ++kosan;
                            // Looks at the queue from inside the third task, without removing
                            // anything. If one message ran one task each, the third task would be
                            // running on the last message and the queue would be empty here.
                            if (i == 3) {
                                MSG m;
                                birMesajda = PeekMessageW(&m, static_cast<HWND>(test::etkinPencereTutamagi()), 0x8001,
                                                          0x8001, PM_NOREMOVE);
                            }
                        });
                    }).join();
            });
            // Nothing else is queued meanwhile, so a message still waiting when the third runs
            // is one of the two that came after the one that ran them all.
            EXPECT_TRUE(bekle([&] { return kosan == 3; }));
            EXPECT_EQ(tetikle("kapat"), 0);
        });
    ASSERT_TRUE(r) << r.error().hata.metin;

    auto k = kayit();
    // sira gives the position in the record, and -1 where the text is missing. Position 0 thus
    // says that creating the environment was the very first call, made with no browser folder and
    // no options object.
    EXPECT_EQ(sira(k, "Create tarayici=(null) secenek=yok"), 0);
    EXPECT_GE(sira(k, "Create veri=" + yolBirlestir({v.yol(), "WebView2-uygulama"})), 0);
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-uygulama"))));
    EXPECT_GE(sira(k, "Create ek=" + webView2EkArgumanlari(ayar)), 0);
    // The whole list is compared, so a second window of the class, even one of the right size,
    // would fail this as well.
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1366, 820}})) << "default size whatever Yukseklik says";
    // Settings in order, then the agent with our suffix.
    std::vector<std::string> ayarlar;
    for (auto& s : k)
        if (basliyor(s, "Ayar.put_") || basliyor(s, "Ayar.get_")) ayarlar.push_back(s);
    std::vector<std::string> beklenen = {
        "Ayar.put_AreDevToolsEnabled 0",
        "Ayar.put_IsStatusBarEnabled 0",
        "Ayar.put_IsZoomControlEnabled 1",
        "Ayar.put_AreBrowserAcceleratorKeysEnabled 0",
        "Ayar.get_UserAgent",
        "Ayar.put_UserAgent Mozilla/5.0 Sahte KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")",
    };
    // Comparing the complete list also catches a setting that was written twice or that nobody
    // expected, which single searches would miss.
    EXPECT_EQ(ayarlar, beklenen);
    int betik = sira(k, "WV.AddScriptToExecuteOnDocumentCreated");
    int git = sira(k, "WV.Navigate " + uygulamaAdresi);
    ASSERT_GE(betik, 0);
    ASSERT_GE(git, 0);
    // A script registered this way runs in documents created after the registration. Were the
    // navigation to come first, the first page could load without the bridge.
    EXPECT_LT(betik, git) << "the bridge script is registered before the first navigation";
    EXPECT_NE(k[betik], "WV.AddScriptToExecuteOnDocumentCreated 0");
    EXPECT_LT(sira(k, "Ctrl.put_IsVisible 1"), git);
    // The two AddRef entries are as important as the events: the environment and the controller
    // arrive as arguments of a completion callback, and COM lets the host keep them after the
    // callback has returned only with a reference of its own. Close ends the controller on the way
    // out.
    for (const char* h : {"WV.add_WebMessageReceived", "WV.add_NewWindowRequested", "WV.add_WindowCloseRequested",
                          "Ctrl.add_AcceleratorKeyPressed", "WV.add_NavigationStarting", "WV.add_ProcessFailed",
                          "Ortam.AddRef", "Ctrl.AddRef", "Ctrl.Close"})
        EXPECT_GE(sira(k, h), 0) << h;

    EXPECT_EQ(dis, 1) << "an external address is handled by the host";
    EXPECT_EQ(ic, 1) << "no runtime popup: a view of its own would be outside the window's rules";
    // The position has to be later than the first navigation, so this is the popup's address being
    // opened in the existing view as a second navigation.
    EXPECT_GT(sira(k, "WV.Navigate http://127.0.0.1:47999/rapor"), git) << "the application's own address opens here";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{"https://ornek.com.tr/belge"});
    EXPECT_EQ(f11, 1);
    EXPECT_EQ(baskaTus, 0);
    // WS_POPUP marks the full-screen style in these tests. After the second F11 it has to be gone
    // and WS_CAPTION back, which shows that the frame was restored and not merely that the window
    // was resized.
    EXPECT_TRUE(tamStil & WS_POPUP);
    EXPECT_FALSE(cerceveStil & WS_POPUP);
    EXPECT_TRUE(cerceveStil & WS_CAPTION);
    bool duyuru = false;
    for (auto& s : k) duyuru |= basliyor(s, "WV.ExecuteScript") && s.find("tamekran") != std::string::npos;
    EXPECT_TRUE(duyuru) << "full-screen changes are announced to the page";
    EXPECT_EQ(sirayla, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(birMesajda) << "the later queue messages were still waiting";
    EXPECT_NE(v.gunlukMetni().find("yerleşik pencere açıldı (WebView2)"), std::string::npos);
}

// A close asked before the window could be reached closes it as soon as it is there, as a close
// of the open window does: no error, no fallback.
TEST_F(Yerlesik, AcilirkenIstenenKapatmaPencereyiKapatir) {
    sahte().senaryo("");
    YerlesikSonuc r;
    EXPECT_TRUE(kavlen::test::acilirkenKapatilir(
        [&] { r = yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }))
        << "the close request was lost";
    EXPECT_TRUE(r) << (r ? "" : r.error().hata.metin);
    EXPECT_EQ(test::etkinPencereTutamagi(), nullptr);
}

TEST_F(Yerlesik, IkiPencereSinifBirKezHerbirineKlasor) {
    PencereAyar sihirbaz = kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 760);
    BoyutKancasi boyut;
    auto r1 = ac("", [&] { return yerlesikCalistir(sihirbaz); });
    ASSERT_TRUE(r1);
    // The first window's record is copied before the second window is opened, because the next
    // ac() sets the scenario again and the record then belongs to that window.
    auto k1 = kayit();
    // The controller fills the window, which is on the screen (maximized) by then.
    EXPECT_GE(sira(k1, "Ortam.CreateCoreWebView2Controller"), 0);
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1100, 760}}));
    EXPECT_GE(sira(k1, "Create veri=" + yolBirlestir({v.yol(), "WebView2-sihirbaz"})), 0);
    auto r2 = ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
    ASSERT_TRUE(r2);
    EXPECT_GE(sira(kayit(), "Create veri=" + yolBirlestir({v.yol(), "WebView2-uygulama"})), 0);
    // Two windows have been opened by now in one process, but a window class can be registered
    // under its name just once there; a second attempt would fail. The count shows that the second
    // window reused the class.
    EXPECT_EQ(test::pencereSinifiKayitSayisi(), 1);
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-sihirbaz"))));
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-uygulama"))));
}

TEST_F(Yerlesik, YalnizGenislikVerilinceOlaganYukseklik) {
    BoyutKancasi boyut;
    ASSERT_TRUE(ac("", [&] {
        return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 0));
    }));
    // The counterpart of a height without a width: here the width of 1100 is kept and the missing
    // height becomes the default 820.
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1100, 820}})) << "a window without height";
}

TEST_F(Yerlesik, KullaniciAjaniOkunamazsaDegismez) {
    auto r = ac("ua_hata", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
    ASSERT_TRUE(r);
    auto k = kayit();
    // The agent is asked for, the call fails, and so nothing is written: a suffix without the
    // runtime's own text in front would replace the whole agent. The two checks that follow show
    // that the failure does not cut the rest of the setup short.
    EXPECT_GE(sira(k, "Ayar.get_UserAgent"), 0);
    EXPECT_EQ(sira(k, "Ayar.put_UserAgent"), -1);
    EXPECT_GE(sira(k, "WV.AddScriptToExecuteOnDocumentCreated"), 0);
    EXPECT_GE(sira(k, "Ctrl.add_AcceleratorKeyPressed"), 0);
}

// The host's items in the system menu: command, label and state.
struct MenuOgesi {
    UINT kimlik;
    std::wstring metin;
    UINT durum;
    // EXPECT_EQ compares whole vectors of these, which needs an equality on the element. The state
    // compared has already been reduced to two flags by menuOgeleri.
    bool operator==(const MenuOgesi&) const = default;
};
// Reads the two host commands from the window's system menu by their command number and not by
// position, so the items Windows adds itself do not matter. An item that is not in the menu has no
// text and is left out, which is how a window without host items gives an empty list.
std::vector<MenuOgesi> menuOgeleri(HWND h) {
    std::vector<MenuOgesi> r;
    // FALSE asks for the window's current copy of the menu. TRUE would reset the menu to the
    // standard one and take the items under test away.
    HMENU m = GetSystemMenu(h, FALSE);
    for (UINT k : {0x1010u, 0x1020u}) {
        wchar_t t[64] = {};
        // GetMenuState returns more flags than the test cares for, so the mask keeps just grayed
        // and checked. A normal item gives 0, the kiosk full-screen item gives both.
        if (GetMenuStringW(m, k, t, 63, MF_BYCOMMAND) > 0)
            r.push_back({k, t, GetMenuState(m, k, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED)});
    }
    return r;
}

TEST_F(Yerlesik, SistemMenusuYalnizcaUygulamaPenceresinde) {
    struct D {
        PencereAyar ayar;
        std::vector<MenuOgesi> beklenen;
    };
    // Three windows: the application window with both commands usable, the same in kiosk mode,
    // where the full-screen item is checked and grayed because it cannot be left, and the wizard
    // profile, whose menu has none of the host's items.
    const D tablo[] = {
        {kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"),
         {{0x1010, L"Tam ekran\tF11", 0}, {0x1020, L"Uygulama ayarlar\u0131\u2026\tCtrl+,", 0}}},
        {kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true),
         {{0x1010, L"Tam ekran\tF11", MF_GRAYED | MF_CHECKED}, {0x1020, L"Uygulama ayarlar\u0131\u2026\tCtrl+,", 0}}},
        {kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 760), {}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ayar.Profil + (d.ayar.Kiosk ? " kiosk" : ""));
        std::vector<MenuOgesi> ogeler;
        bool ayarlarOlayi = false;
        auto r = ac(
            "", [&] { return yerlesikCalistir(d.ayar); },
            [&] {
                pencerede([&] {
                    HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                    ogeler = menuOgeleri(h);
                    // The command is sent in each row, also to the window that has no such menu
                    // item. The event is expected there too, so the handling of the command does
                    // not depend on the menu entry being present.
                    SendMessageW(h, WM_SYSCOMMAND, 0x1020, 0);
                });
                // The event reaches the page as a script after the command has been handled, hence
                // the wait. Its own bound of two seconds keeps a row whose event does not arrive
                // short.
                ayarlarOlayi = bekle(
                    [] {
                        for (auto& s : kayit())
                            if (basliyor(s, "WV.ExecuteScript") && s.find("\"ayarlar\"") != std::string::npos)
                                return true;
                        return false;
                    },
                    std::chrono::seconds(2));
            });
        ASSERT_TRUE(r);
        EXPECT_EQ(ogeler, d.beklenen);
        EXPECT_TRUE(ayarlarOlayi) << "the settings command reaches the page";
    }
}

TEST_F(Yerlesik, KioskF11YutarAmaDegistirmez) {
    LONG_PTR stil = 0;
    int f11 = -2;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true)); },
        [&] {
            // Full screen is attacked from three sides: the key as reported by the runtime, the
            // key arriving at the window itself, and the menu command. Three is an odd number, so
            // if each of them toggled, the window would end in its frame and the style check below
            // would fail.
            f11 = tetikle("tus", L"7A");
            pencerede([&] {
                HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                SendMessageW(h, WM_KEYDOWN, 0x7A, 0);
                SendMessageW(h, WM_SYSCOMMAND, 0x1010, 0);
            });
            // Read in a separate turn of the window thread, so that work the messages above may
            // have queued has had its chance to change the style first.
            pencerede([&] { stil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(f11, 1) << "the key is consumed in kiosk mode too";
    EXPECT_TRUE(stil & WS_POPUP) << "kiosk opens in full screen and stays there";
}

TEST_F(Yerlesik, OturumSonuIsaretiSiler) {
    bool sifirdaKaldi = false, birdeSilindi = false;
    auto r = ac(
        "",
        [&] {
            // The window is opened through pencereSec and not by calling yerlesikCalistir
            // directly, so that the choice between window kinds and its running marker take part.
            // The second opener does nothing and reports success, which keeps a real browser out
            // of this test.
            return pencereSec(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"),
                              {yerlesikCalistir, [](const PencereAyar&) -> Sonuc<void> { return {}; }});
        },
        [&] {
            pencerede([&] {
                HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                // With wParam 0 the system says that the session goes on after all, so the marker
                // has to stay. With 1 the process may be ended as soon as the message has been
                // answered, with no later moment to tidy up; that is why the marker is checked
                // directly after SendMessageW returns.
                SendMessageW(h, WM_ENDSESSION, 0, 0);
                sifirdaKaldi = kavlen::test::calisiyorIsaretleri(v).size() == 1;
                SendMessageW(h, WM_ENDSESSION, 1, 0);
                birdeSilindi = kavlen::test::calisiyorIsaretleri(v).empty();
            });
        });
    ASSERT_TRUE(r);
    EXPECT_TRUE(sifirdaKaldi) << "a session that does not end keeps the marker";
    EXPECT_TRUE(birdeSilindi);
}

TEST_F(Yerlesik, AcilamayinCaYerlesikYok) {
    // Shortens the time allowed for the runtime to get ready, so that a row in which no answer
    // comes ends after 400 ms. At the end the limit goes to 25 seconds.
    test::hazirlikSiniriAyarla(std::chrono::milliseconds(400));
    struct D {
        const char* senaryo;
        const char* sonSatir;  // the last call the host made, references aside
    };
    // Each row stops the opening at a different stage, and the last call shows how far the host
    // went. If the environment is not there, nothing follows its creation; if the controller
    // fails, its request is the last call; if the controller is there but has no view, it still
    // has to be closed.
    const D tablo[] = {
        {"yukleyici", "Create ek="},
        {"ortam", "Create ek="},
        {"denetleyici", "Ortam.CreateCoreWebView2Controller"},
        {"webview", "Ctrl.Close"},  // the controller was kept, so the destruction closes it
        {"sessiz", "Create ek="},
        {"once_hata", nullptr},  // the first signal decides; later calls may follow
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.senaryo);
        auto bas = std::chrono::steady_clock::now();
        auto r = ac(d.senaryo, [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
        EXPECT_TRUE(yerlesikYokMu(r));
        // Nine seconds lie well below the 25 second limit set afterwards, so a row that waited out
        // such a limit instead of acting on the failure would be noticed.
        EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(9));
        std::vector<std::string> k;
        // References may be taken and given back after the last real call. They are dropped here,
        // or the last entry would say something about reference counting and not about the stage
        // reached.
        for (auto& s : kayit())
            if (s.find(".AddRef") == std::string::npos && s.find(".Release") == std::string::npos) k.push_back(s);
        ASSERT_FALSE(k.empty());
        if (d.sonSatir) {
            EXPECT_TRUE(basliyor(k.back(), d.sonSatir)) << k.back();
        }
        EXPECT_EQ(sira(k, "WV.Navigate"), -1);
    }
    // Afterwards a window opens normally again.
    test::hazirlikSiniriAyarla(std::chrono::seconds(25));
    // Opening once more shows that the failed attempts left nothing on this thread or in the
    // process that would stand in the way of a later window.
    EXPECT_TRUE(ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
}


// Older runtimes give only ICoreWebView2Settings: the user agent and the browser keys are
// on Settings2 and Settings3, reached by QueryInterface and skipped where missing.
TEST_F(Yerlesik, AyarArayuzleriSorgulanir) {
    const std::string ajan = "Ayar.put_UserAgent Mozilla/5.0 Sahte KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")";
    const std::vector<std::string> temel = {"Ayar.put_AreDevToolsEnabled 0", "Ayar.put_IsStatusBarEnabled 0",
                                            "Ayar.put_IsZoomControlEnabled 1"};
    struct D {
        const char* senaryo;
        std::vector<std::string> ekler;
        bool eskiGunluk;
    };
    // The rows go from the newest interface to the oldest. With the full set, browser keys and
    // agent are both handled; without Settings3 the browser keys drop out while the agent stays;
    // with the base interface just the three settings of temel remain, and that case alone is
    // written to the log.
    const D tablo[] = {
        {"", {"Ayar.put_AreBrowserAcceleratorKeysEnabled 0", "Ayar.get_UserAgent", ajan}, false},
        {"ayar2", {"Ayar.get_UserAgent", ajan}, false},
        {"eski_ayar", {}, true},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.senaryo);
        // A data folder for each row gives each row its own log. With one shared log, a line
        // written in one row would still be found in the next and the checks for a missing line
        // would fail.
        VeriKlasoru veri;
        auto r = ac(d.senaryo, [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
        ASSERT_TRUE(r);
        std::vector<std::string> ayarlar, beklenen = temel;
        beklenen.insert(beklenen.end(), d.ekler.begin(), d.ekler.end());
        for (auto& s : kayit())
            if (basliyor(s, "Ayar.put_") || basliyor(s, "Ayar.get_")) ayarlar.push_back(s);
        EXPECT_EQ(ayarlar, beklenen);
        // Presence of the line is compared with the flag, so the test demands the line for the
        // oldest interface and equally its absence for the other two, where there is nothing to
        // report.
        EXPECT_EQ(veri.gunlukMetni().find("WebView2 ayarları eski sürümde") != std::string::npos, d.eskiGunluk);
    }
}

// The bridge script's registration completes later; the first page waits for it, within a
// bound, and a failed or silent registration still opens the window with a log line.
TEST_F(Yerlesik, IlkSayfaKopruBetigininKaydiniBekler) {
    // The bound is lowered so that the silent case ends quickly. The number appears again in the
    // expected log line, \"600 ms\", so the two have to be changed together.
    test::betikKaydiSiniriAyarla(std::chrono::milliseconds(600));
    struct D {
        const char* senaryo;
        const char* gunlukSatiri;
    };
    const D tablo[] = {
        {"", nullptr},
        {"betik_hata", "köprü betiği kaydedilemedi (0x80004005)"},
        {"betik_sessiz", "köprü betiğinin kaydı 600 ms içinde doğrulanmadı"},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.senaryo);
        VeriKlasoru veri;
        auto r = ac(d.senaryo, [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
        ASSERT_TRUE(r) << "the window opens whatever the registration says";
        auto k = kayit();
        int git = sira(k, "WV.Navigate");
        ASSERT_GE(git, 0);
        // In the silent case the completion is not recorded at all, so there is no position to
        // compare. In the other two, including the one that reports an error, the completion has
        // to stand before the navigation.
        if (std::string(d.senaryo) != "betik_sessiz") {
            EXPECT_LT(sira(k, "WV.AddScript tamamlandı"), git);
        }
        std::string g = veri.gunlukMetni();
        if (d.gunlukSatiri) {
            // The failing cases must name their reason. The successful one must not mention the
            // bridge script at all, so the search there uses the shorter text that both messages
            // have in common.
            EXPECT_NE(g.find(d.gunlukSatiri), std::string::npos) << g;
        } else {
            EXPECT_EQ(g.find("köprü betiği"), std::string::npos) << g;
        }
    }
}

// The window opens while the server starts: it is on the screen and the runtime's environment
// is asked for at once, and the first navigation waits for both the runtime and the address, and
// then for the bridge script's registration (made for the address's origin); a start that gives
// up closes the window without a page.
TEST_F(Yerlesik, IlkGezinmeHazirligiAdresiVeKopruyuBekler) {
    using namespace std::chrono_literals;
    struct D {
        const char* ad;
        bool adresOnce;  // the address is there before the runtime is ready
        bool vazgecilir;
    };
    const D tablo[] = {
        {"address after the runtime", false, false},
        {"address before the runtime", true, false},
        {"the start gives up", false, true},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        VeriKlasoru veri;
        sahte().senaryo("");
        // The address is left empty in the settings and handed over later through the shared
        // Acilis object, which the window and the helper thread both hold. This is the way in for
        // a server that is still starting when the window opens.
        PencereAyar ayar = kavlen::test::pencereAyari("", "uygulama");
        ayar.Acilis = std::make_shared<AcilisAdresi>();
        if (d.adresOnce) ayar.Acilis->ver(uygulamaAdresi);
        std::vector<std::string> verilirken;
        bool gorunurdu = false;
        std::thread t([&] {
            if (!d.adresOnce) {
                // The message handler being added serves as the sign that the runtime's objects
                // are ready. From then on the address is the one thing still missing, which is the
                // state the three checks on verilirken are about.
                EXPECT_TRUE(bekle([] { return sira(kayit(), "WV.add_WebMessageReceived") >= 0; }));
                // A navigation or registration made too early would follow shortly after the
                // runtime is ready. Without the pause the record could be copied before the
                // mistake shows.
                std::this_thread::sleep_for(300ms);  // longer than the script registration takes
                pencerede([&] { gorunurdu = IsWindowVisible(tutamak()) != FALSE; });
                verilirken = kayit();
                if (d.vazgecilir) {
                    // The helper leaves here without asking for the window to be closed. Giving up
                    // has to end yerlesikCalistir by itself; otherwise the call below would not
                    // return and the join would not be reached.
                    ayar.Acilis->vazgec();
                    return;
                }
                ayar.Acilis->ver(uygulamaAdresi);
            }
            EXPECT_TRUE(bekle([] { return sira(kayit(), "WV.Navigate") >= 0; }));
            pencereKapat();
        });
        // Called directly and not through ac(), whose helper waits for a first navigation. In the
        // row that gives up there is none, so this test needs a helper with its own signs to wait
        // for. The result counts as success in all three rows, giving up included.
        auto r = yerlesikCalistir(ayar);
        t.join();
        ASSERT_TRUE(r) << r.error().hata.metin;
        EXPECT_EQ(test::etkinPencereTutamagi(), nullptr);
        kurallarTutuldu();
        auto k = kayit();
        if (!d.adresOnce) {
            EXPECT_TRUE(gorunurdu) << "the window waits on the screen, not hidden";
            EXPECT_GE(sira(verilirken, "Create veri="), 0) << "the environment is asked for before the address";
            EXPECT_EQ(sira(verilirken, "WV.Navigate"), -1) << "a page before the address";
            EXPECT_EQ(sira(verilirken, "WV.AddScriptToExecuteOnDocumentCreated"), -1)
                << "the bridge is registered for the address's origin, so only once it is known";
        }
        if (d.vazgecilir) {
            EXPECT_EQ(sira(k, "WV.Navigate"), -1);
            continue;
        }
        const int hazir = sira(k, "WV.add_WebMessageReceived");
        const int kopru = sira(k, "WV.AddScript tamamlandı");
        const int git = sira(k, "WV.Navigate " + uygulamaAdresi);
        ASSERT_GE(git, 0);
        EXPECT_LT(hazir, git) << "the first navigation waits for the runtime";
        ASSERT_GE(kopru, 0);
        EXPECT_LT(kopru, git) << "the first navigation waits for the bridge script's registration";
    }
}

// F11 held down repeats its key-down; the window toggles on the first one only.
TEST_F(Yerlesik, F11BasiliTutulduguncaBirKezDegisir) {
    std::vector<int> cevaplar;
    LONG_PTR tusSonrasi = 0, tekrarSonrasi = 0, pencereTusu = 0, pencereTekrari = 0;
    // Nonzero in full screen, 0 in the frame. It is called inside pencerede, so each sample is
    // taken on the window thread after the keys sent before it.
    auto stil = [] { return GetWindowLongPtrW(pencereTutamagi(), GWL_STYLE) & WS_POPUP; };
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            cevaplar.push_back(tetikle("tus", L"7A"));
            pencerede([&] { tusSonrasi = stil(); });
            // Three repeats, an odd number: if each toggled, the window would go from full screen
            // to frame, back, and to the frame again, and tekrarSonrasi would be 0. An even number
            // would bring it back to where it was and hide the mistake.
            for (int i = 0; i < 3; ++i) cevaplar.push_back(tetikle("tus_tekrar", L"7A"));
            pencerede([&] { tekrarSonrasi = stil(); });
            // The same in the window itself: bit 30 of lParam marks a repeat.
            pencerede([&] {
                // The window is in full screen at this point, so this fresh press must bring the
                // frame back, and the three repeats after it must leave the frame alone. A 1 in
                // lParam is simply a repeat count of one with bit 30 clear.
                SendMessageW(pencereTutamagi(), WM_KEYDOWN, VK_F11, 1);
                pencereTusu = stil();
                for (int i = 0; i < 3; ++i) SendMessageW(pencereTutamagi(), WM_KEYDOWN, VK_F11, (1 << 30) | 1);
                pencereTekrari = stil();
            });
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(cevaplar, (std::vector<int>{1, 1, 1, 1})) << "every F11 is kept from the page";
    EXPECT_TRUE(tusSonrasi);
    EXPECT_TRUE(tekrarSonrasi) << "a held F11 toggled again";
    EXPECT_FALSE(pencereTusu);
    EXPECT_FALSE(pencereTekrari);
}

// A dead page process is reloaded, three times within five minutes, then an error page; a
// hung one keeps its page (a sale in progress) and the user is asked only after a sustained
// hang, outside the runtime's event; a helper process is only logged.
TEST_F(Yerlesik, SayfaSureciCokunceYenidenYuklenir) {
    // A clock that moves only when the test moves it. The thirty seconds of hanging and the
    // five-minute window for deaths are thereby passed through in no real time, and the times in
    // the checks are exact.
    auto saat = std::chrono::steady_clock::time_point{};
    std::atomic<int> soru{0};
    test::sayfaSaatiKancasi.ayarla([&] { return saat; });
    test::yanitsizSoruKancasi.ayarla([&] {
        ++soru;
        return false;  // reload
    });
    int yenidenIlk = -1, olayIcindeSoru = -1, olaySonrasiSoru = -1;
    // Compares the whole entry, so just real reload calls are counted. The navigation to the error
    // page is a different entry and does not add to the number.
    auto yenidenler = [] {
        int n = 0;
        for (auto& s : kayit()) n += s == "WV.Reload";
        return n;
    };
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            // The first death reloads the page, which makes the count 1. The loop then reports a
            // hang six times, at 0, 5, 10, 15, 20 and 25 seconds, and leaves the clock at 30. None
            // of these reaches the limit, so the count read after the loop is still 1.
            tetikle("surec", L"1");
            for (int i = 0; i < 6; ++i) {
                tetikle("surec", L"2");
                saat += std::chrono::seconds(5);
            }
            yenidenIlk = yenidenler();
            // The seventh report comes at 30 seconds, which is long enough to ask the user. It is
            // raised from inside a turn of the window thread, so soru is read before anything
            // queued by the handler can run: 0 here proves that the question was put off.
            pencerede([&] {
                sahte().tetikle("surec", L"2");
                olayIcindeSoru = soru;
            });
            // An empty turn on the window thread. Work queued earlier runs before it, so when this
            // returns the question has been asked and answered.
            pencerede([] {});
            olaySonrasiSoru = soru;
            // Deaths two, three and four within the five minutes. Two and three reload, the fourth
            // shows the error page. Together with the first death and the reload chosen by the
            // user that makes 1 + 1 + 2 = 4 reloads; the hang itself is not counted among the
            // deaths.
            for (int i = 0; i < 3; ++i) tetikle("surec", L"1");
            tetikle("surec", L"6");
        });
    // Both hooks refer to local variables of this test, so they are taken out before the first
    // ASSERT, which could leave the function early.
    test::sayfaSaatiKancasi.ayarla(nullptr);
    test::yanitsizSoruKancasi.ayarla(nullptr);
    ASSERT_TRUE(r) << "the window ended normally";
    EXPECT_EQ(yenidenIlk, 1) << "a hang of 25 s reloads nothing";
    EXPECT_EQ(olayIcindeSoru, 0) << "asked inside the runtime's event";
    EXPECT_EQ(olaySonrasiSoru, 1);
    EXPECT_EQ(yenidenler(), 4) << "the death, the user's reload, two more deaths";
    EXPECT_GE(sira(kayit(), "WV.Navigate data:text/html"), 0) << "the fourth death shows the error page";
    EXPECT_TRUE(gunlukte("yerleşik pencerenin sayfa süreci sonlandı (1. kez), sayfa yeniden yükleniyor"));
    EXPECT_TRUE(gunlukte("yerleşik pencerenin sayfası 30 saniyedir yanıt vermiyor, kullanıcıya soruluyor"));
    EXPECT_TRUE(gunlukte("yanıt vermeyen sayfa kullanıcının isteğiyle yeniden yükleniyor"));
    EXPECT_TRUE(gunlukte("hata sayfası gösteriliyor"));
    EXPECT_FALSE(gunlukte("yanıt vermiyor (")) << "a hang was counted as a death";
    EXPECT_TRUE(gunlukte("WebView2 yardımcı süreci sonlandı (tür 6)"));
}

// The shell and the window's destruction run after the runtime's event returned, never
// inside it (both can run a message loop of their own).
TEST_F(Yerlesik, KabukVePencereYikimiOlaydanSonra) {
    // Starts at 99 because the value expected is 0; a driver that did not run must not look like a
    // shell call that was correctly put off.
    std::size_t olayIcinde = 99, sonra = 0;
    bool yikilmadi = false;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            // The event is raised and the list read in the same turn of the window thread. The
            // queue has no chance to run in between, so an entry already present could only have
            // been made inside the event. After the empty turn that follows there must be exactly
            // one.
            pencerede([&] {
                sahte().tetikle("yenipencere", L"https://ornek.com.tr/belge");
                olayIcinde = acilanlar().size();
            });
            pencerede([] {});
            sonra = acilanlar().size();
            pencerede([&] {
                // The runtime's browser process is reported dead. The handle still has to belong
                // to a window when the event returns; the window goes afterwards, and the run ends
                // with the error kind cokme and not with success, which lets the caller tell a
                // crash from a normal close.
                sahte().tetikle("surec", L"0");
                yikilmadi = IsWindow(static_cast<HWND>(test::etkinPencereTutamagi()));
            });
        });
    EXPECT_EQ(olayIcinde, 0u);
    EXPECT_EQ(sonra, 1u);
    EXPECT_TRUE(yikilmadi) << "destroyed inside the runtime's event";
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tur, YerlesikHata::Tur::cokme);
}

// The view's colour before the page paints is the page's (Controller2, where the runtime has it); a
// view hidden into the tray is made invisible and visible again when it comes back; a move to
// a monitor of another scale takes the size the system suggests.
TEST_F(Yerlesik, ArkaPlanGizlikenGorunmezVeDpi) {
    // Makes the window behave as one that has a tray icon: the WM_CLOSE below hides it instead of
    // ending the run. Without the hook the window would be gone before the remaining steps.
    test::tepsiUrunuKancasi.ayarla([] { return true; });
    RECT sonrasi{};
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            pencerede([] { SendMessageW(static_cast<HWND>(test::etkinPencereTutamagi()), WM_CLOSE, 0, 0); });
            oneGetirIstegi();
            // Gives the request to come forward its turn on the window thread before the next step
            // works with the window.
            pencerede([] {});
            pencerede([&] {
                HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                // The window opens maximized. It is restored first so that the rectangle read at
                // the end is that of a normal window. The suggested rectangle from 100, 80 to 900,
                // 680 is 800 wide and 600 high, the two numbers checked below; 144 is one and a
                // half times the usual 96 dots per inch.
                ShowWindow(h, SW_RESTORE);
                RECT onerilen{100, 80, 900, 680};
                SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&onerilen));
                GetWindowRect(h, &sonrasi);
            });
        });
    test::tepsiUrunuKancasi.ayarla(nullptr);
    ASSERT_TRUE(r);
    auto k = kayit();
    EXPECT_GE(sira(k, "Ctrl.put_DefaultBackgroundColor FFF5F5F7"), 0) << "the application page's own background";
    // The view is invisible until the page (the window's start view shows meanwhile); the one
    // looked for here is the tray's, after the page.
    int gizli = sira(k, "WV.Navigate");
    ASSERT_GE(gizli, 0);
    while (gizli < static_cast<int>(k.size()) && k[static_cast<std::size_t>(gizli)] != "Ctrl.put_IsVisible 0") ++gizli;
    // The search above started at the first navigation and stops at the end of the record if the
    // view was not hidden after it, so reaching the end means failure. From the place found, the
    // view must become visible once more later on.
    ASSERT_LT(gizli, static_cast<int>(k.size())) << "the hidden view stayed visible";
    bool geriGorunur = false;
    for (std::size_t i = static_cast<std::size_t>(gizli); i < k.size(); ++i) geriGorunur |= k[i] == "Ctrl.put_IsVisible 1";
    EXPECT_TRUE(geriGorunur);
    EXPECT_EQ(sonrasi.right - sonrasi.left, 800);
    EXPECT_EQ(sonrasi.bottom - sonrasi.top, 600);

    // A runtime without Controller2: no colour, and no call past the controller's table.
    ASSERT_TRUE(ac("eski_denetleyici",
                   [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
    EXPECT_EQ(sira(kayit(), "Ctrl.put_DefaultBackgroundColor"), -1);
}


// A page script that did not run leaves a trace, once per kind of failure.
TEST_F(Yerlesik, CalismayanBetikBirKezGunluge) {
    auto r = ac(
        "calistir_hata", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            // Three messages whose scripts all fail, numbered so that the arrival of the last one,
            // i equal to 2, can be waited for. The log must show a single line for the three,
            // since the kind of failure is the same.
            for (int i = 0; i < 3; ++i) sayfayaGonder(json{{"olay", "deneme"}, {"i", i}});
            bekle([] { return betikVar("\"i\":2"); });
            // The failed completions come on the runtime's timers: wait for the first line, then
            // give the other two their turn.
            bekle([&] { return gunlukSayisi("sayfaya betik çalıştırılamadı") >= 1; });
            pencerede([] {});
            pencerede([] {});
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(gunlukSayisi("sayfaya betik çalıştırılamadı (0x8007139F)"), 1);
}

// COM set up otherwise on this thread: already a single-threaded apartment is fine; a
// multithreaded one cannot host the view and says so, without looking for the runtime's
// objects.
TEST_F(Yerlesik, ComKipleri) {
    // Puts the thread into a single-threaded apartment before the host does the same. The host's
    // own call then returns S_FALSE, which is a success code and still has to be balanced; the
    // CoUninitialize after the run balances this one.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    auto sta = ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
    CoUninitialize();
    EXPECT_TRUE(sta) << "S_FALSE is success";

    // The multithreaded case needs a thread of its own, because a thread that has chosen its
    // apartment cannot be switched to the other kind while COM stays set up on it. The scenario is
    // set by hand since ac() is not used here.
    YerlesikSonuc mta;
    sahte().senaryo("");
    std::thread([&] {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        mta = yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"));
        // COM may be taken down only where setting it up succeeded; the two calls have to pair up
        // on the same thread.
        if (SUCCEEDED(hr)) CoUninitialize();
    }).join();
    EXPECT_TRUE(yerlesikYokMu(mta));
    EXPECT_TRUE(gunlukte("yerleşik pencere bu iş parçacığında açılamaz: COM başka bir kipte başlatılmış"));
    EXPECT_EQ(sira(kayit(), "Create"), -1) << "the runtime was asked anyway";
}

// Only the application's own pages reach the bridge: a message from another origin is not
// dispatched (one log line per origin), and a top-level navigation elsewhere goes to the
// system browser.
TEST_F(Yerlesik, BaskaKokenKopruyeUlasamaz) {
    std::vector<int> gezinmeler;
    bool uygulamaCevabi = false, yabanciCevap = true;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            // One foreign address and three that may go on: a page of the application with a
            // query, about:blank and the application's root. The foreign one is cancelled in the
            // window and is the only one of the four that turns up among the addresses opened
            // outside.
            for (const wchar_t* u : {L"https://kotu.example/giris", L"http://127.0.0.1:47999/rapor?a=1", L"about:blank",
                                     L"http://127.0.0.1:47999/"})
                gezinmeler.push_back(tetikle("gezinme", u));
            // Sets the address the following messages claim to come from. The two messages from
            // this origin must leave a single log line, while the other foreign origin below gets
            // a line of its own.
            sahte().kaynak(L"https://kotu.example/sayfa");
            tetikle("mesaj", LR"({"t":"surum","n":71})");
            tetikle("mesaj", LR"({"t":"surum","n":72})");
            // The same host with another port is another origin: 48000 against the application's
            // 47999. A comparison by host name alone would let this message through.
            sahte().kaynak(L"http://127.0.0.1:48000/");
            tetikle("mesaj", LR"({"t":"surum","n":73})");
            // The same origin written differently: an upper-case scheme and a path. Schemes are
            // compared without regard to case and the path is not part of an origin, so this
            // message must be answered.
            sahte().kaynak(L"HTTP://127.0.0.1:47999/rapor");
            tetikle("mesaj", LR"({"t":"surum","n":74})");
            sahte().kaynak(nullptr);
            uygulamaCevabi = bekle([] { return betikVar("\"n\":74"); });
            // The accepted message was sent last, so its answer shows that the three before it
            // have been taken in. The extra half second leaves room for a late answer to one of
            // those before their absence is checked.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            yabanciCevap = betikVar("\"n\":71") || betikVar("\"n\":72") || betikVar("\"n\":73");
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(gezinmeler, (std::vector<int>{1, 0, 0, 0})) << "1: cancelled";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{"https://kotu.example/giris"});
    EXPECT_TRUE(uygulamaCevabi);
    EXPECT_FALSE(yabanciCevap) << "a foreign page got an answer";
    EXPECT_EQ(gunlukSayisi("başka kökenden sayfa iletisi yok sayıldı: https://kotu.example"), 1);
    EXPECT_EQ(gunlukSayisi("başka kökenden sayfa iletisi yok sayıldı: http://127.0.0.1:48000"), 1);
}

// Frames of another site load in their frames and stay away from the bridge and the shell;
// a script-driven navigation or popup of the window's own document starts no browser either.
// Only the user's action does, once.
TEST_F(Yerlesik, CerceveVeBetikSistemTarayicisiniAcmaz) {
    std::vector<int> cerceveler, digerleri;
    bool yabanciCevap = true, uygulamaCevabi = false;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            // Thirty navigations by the frames themselves and one more started by the user make
            // the 31 zeros expected below: a frame may load what it likes inside itself, and none
            // of it reaches the shell.
            for (int i = 0; i < 30; ++i)
                cerceveler.push_back(tetikle("cerceve", L"https://reklam.example/c/" + std::to_wstring(i)));
            cerceveler.push_back(tetikle("cerceve_kullanici", L"https://harita.example/buyut"));
            // Four cases that the host stops or takes over, each answering 1. The mail address
            // from a frame and the two script-driven ones open nothing outside; the last, a
            // navigation by the user in the window's own document, is the one address that does.
            digerleri.push_back(tetikle("cerceve_kullanici", L"mailto:x@kotu.example"));
            digerleri.push_back(tetikle("gezinme_betik", L"https://reklam.example/kacis"));
            digerleri.push_back(tetikle("yenipencere_betik", L"https://reklam.example/acilir"));
            digerleri.push_back(tetikle("gezinme", L"https://ornek.com.tr/tiklanan"));
            // The frame's document posting to the host gets nothing back.
            sahte().kaynak(L"https://reklam.example/c/0");
            tetikle("mesaj", LR"({"t":"surum","n":81})");
            sahte().kaynak(nullptr);
            tetikle("mesaj", LR"({"t":"surum","n":82})");
            // The foreign message went first, so once the answer to 82 is there, an answer to 81
            // would have been on its way as well. The empty turn lets it through if it exists.
            uygulamaCevabi = bekle([] { return betikVar("\"n\":82"); });
            pencerede([] {});
            yabanciCevap = betikVar("\"n\":81");
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(cerceveler, std::vector<int>(31, 0)) << "a frame's navigation was cancelled";
    EXPECT_EQ(digerleri, (std::vector<int>{1, 1, 1, 1})) << "1: cancelled or handled";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{"https://ornek.com.tr/tiklanan"});
    EXPECT_TRUE(uygulamaCevabi);
    EXPECT_FALSE(yabanciCevap) << "a frame of another site got an answer";
    EXPECT_GE(sira(kayit(), "WV.add_FrameNavigationStarting"), 0);
    EXPECT_TRUE(gunlukte("dış adres açılmadı (kullanıcı eylemi yok): https://reklam.example"));
}

// A serial port belongs to the page that opened it: when the window's document is replaced
// (another page, a reload) the port closes, and the next document gets none of its data.
TEST_F(Yerlesik, SeriPortBelgeDegisinceKapanir) {
    // Shared pointers, because the test goes on using a port after the host has closed it and let
    // go of it: it counts the closings and tries to deliver more data. The hook may add ports
    // while the driver looks, so both sides take pm.
    std::vector<std::shared_ptr<kavlen::test::SahteSeri>> portlar;
    std::mutex pm;
    seriAcKancasi.ayarla([&](const std::string&, int, int, int, const std::string&) -> Sonuc<std::shared_ptr<SeriPort>> {
        auto p = std::make_shared<kavlen::test::SahteSeri>();
        std::lock_guard l(pm);
        portlar.push_back(p);
        return p;
    });
    // Returns null for a port that has not been opened yet, which lets the waits below use it as a
    // condition.
    auto port = [&](std::size_t i) {
        std::lock_guard l(pm);
        return i < portlar.size() ? portlar[i] : nullptr;
    };
    auto veriSayisi = [] {
        int n = 0;
        for (auto& s : kayit()) n += basliyor(s, "WV.ExecuteScript") && s.find("seri.veri") != std::string::npos;
        return n;
    };
    int gezinme = -1, sonraVeri = -1;
    bool ilkVeri = false, ikinciKapandi = false;
    std::string yazCevabi;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            tetikle("mesaj", LR"({"t":"seri.ac","n":3,"port":"COM9"})");
            // Waits for the port and for the answer to the page. Either alone is not enough: the
            // port is used directly below, and the answer holds the key needed later. If they do
            // not come the driver stops, and the check on port(0) after the run reports it.
            if (!bekle([&] { return port(0) && betikVar("\"n\":3"); })) return;
            std::string anahtar;
            // Cuts the port's key out of the answer. The text searched for is 23 characters long,
            // so the value begins at i + 23 and reaches to the next closing brace. It stays in its
            // JSON form and is put back unchanged into the write request later.
            for (auto& s : kayit())
                if (auto i = s.find("\"n\":3,\"ok\":true,\"veri\":"); i != std::string::npos)
                    anahtar = s.substr(i + 23, s.find('}', i) - i - 23);
            port(0)->ver("A");
            ilkVeri = bekle([&] { return veriSayisi() == 1; });
            // Another page of the application: the navigation goes on, the document is new.
            gezinme = tetikle("gezinme", L"http://127.0.0.1:47999/rapor");
            pencerede([] {});
            // The first page is gone, so this data belongs to nobody. It must not be passed on:
            // the count of data scripts taken at the end is still the 1 that came from \"A\".
            port(0)->ver("B");
            // The new page opens its own port; a reload of that page closes it too.
            tetikle("mesaj", LR"({"t":"seri.ac","n":4,"port":"COM9"})");
            if (!bekle([&] { return port(1) && betikVar("\"n\":4"); })) return;
            // The new page tries to write with the key of the old page's port while its own port
            // is open. The answer has to say that the port is closed; a host that just used
            // whichever port was open would accept the write.
            tetikle("mesaj", L"{\"t\":\"seri.yaz\",\"n\":5,\"b64\":\"QQ==\",\"k\":" +
                                 std::wstring(anahtar.begin(), anahtar.end()) + L"}");
            bekle([] { return betikVar("\"n\":5"); });
            for (auto& s : kayit())
                if (s.find("\"n\":5") != std::string::npos) yazCevabi = s;
            pencerede([] { (void)sahte().tetikle("surec", L"1"); });  // the page's process died: reloaded
            ikinciKapandi = bekle([&] { return port(1)->kapanma() == 1; });
            std::this_thread::sleep_for(kavlen::test::SahteSeri::okumaSuresi * 2);
            pencerede([] {});
            sonraVeri = veriSayisi();
        });
    // The hook holds references to portlar and pm, which end with this test, so it is removed
    // before a check can return early.
    seriAcKancasi.ayarla(nullptr);
    ASSERT_TRUE(r);
    ASSERT_TRUE(port(0)) << "the page's open never reached the host";
    EXPECT_TRUE(ilkVeri);
    EXPECT_EQ(gezinme, 0);
    EXPECT_GE(sira(kayit(), "WV.add_ContentLoading"), 0);
    EXPECT_EQ(port(0)->kapanma(), 1) << "the first page's port outlived the page";
    EXPECT_TRUE(ikinciKapandi) << "a reload kept the port of the page before it";
    EXPECT_EQ(sonraVeri, 1) << "data of a page that has gone reached the next";
    EXPECT_NE(yazCevabi.find("port kapal"), std::string::npos) << "the new page wrote to the old page's port: " << yazCevabi;
    // One line for the navigation and one for the reload, each with a single port, as each page
    // had opened one.
    EXPECT_EQ(gunlukSayisi("sayfa değişti, açtığı 1 seri port kapatıldı"), 2);
}

// Creation failures are named, each told apart, and leave no quit message behind that would
// close the next message box (the error shown to the user) at once.
TEST_F(Yerlesik, OlusturmaHatalariAdlariylaKuyruktaCikisKalmaz) {
    test::hazirlikSiniriAyarla(std::chrono::seconds(5));
    struct D {
        const char* senaryo;
        const char* neden;
    };
    // The rows pair a stage with a result code. The same code has to be reported with the name of
    // the stage it came from, as 80070005 shows for environment and controller. A code without a
    // text of its own, such as 80010108, is given as a bare number, and a controller without a
    // view has no code at all.
    const D tablo[] = {
        {"yukleyici_hr:80070005", "WebView2 ortamı oluşturulamadı: erişim reddedildi (0x80070005)"},
        {"yukleyici_hr:80070002", "WebView2 ortamı oluşturulamadı: WebView2 çalışma zamanı bulunamadı (0x80070002)"},
        {"ortam_hr:8007139F",
         "WebView2 ortamı oluşturulamadı: WebView2 profili başka bir süreçte kullanılıyor (0x8007139F)"},
        {"ortam_hr:80004004", "WebView2 ortamı oluşturulamadı: iptal edildi (E_ABORT) (0x80004004)"},
        {"denetleyici_hr:80004004", "WebView2 denetleyicisi oluşturulamadı: iptal edildi (E_ABORT) (0x80004004)"},
        {"denetleyici_hr:80070005", "WebView2 denetleyicisi oluşturulamadı: erişim reddedildi (0x80070005)"},
        {"denetleyici_hr:80010108", "WebView2 denetleyicisi oluşturulamadı: hata 0x80010108"},
        {"webview", "WebView2 denetleyicisi web görünümü vermedi"},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.senaryo);
        VeriKlasoru veri;
        auto r = ac(d.senaryo, [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
        ASSERT_TRUE(yerlesikYokMu(r));
        EXPECT_EQ(r.error().hata.metin, d.neden);
        EXPECT_NE(veri.gunlukMetni().find(std::string("yerleşik pencere açılamıyor: ") + d.neden), std::string::npos)
            << veri.gunlukMetni();
        // Looks through the queue of the thread the window ran on, without taking anything out.
        // WM_QUIT belongs to the thread and not to a window, so it would outlive the window that
        // posted it.
        MSG m;
        EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a quit message was left behind";
    }
}

// An administrator's own runtime arguments stay, ours follow them, once however many windows
// open; children of the host see only the administrator's value.
TEST_F(Yerlesik, YoneticininTarayiciArgumanlariKalirCocuklaraGecmez) {
    // The value ours must have in the record, computed with the same settings as the windows
    // below. The variable's own value is kept so that it can be put back at the end.
    const std::string bizim = webView2EkArgumanlari(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"));
    const std::string eski = ortamDegiskeni("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    struct D {
        const char* yonetici;  // none: not set
        std::string beklenen;
    };
    const D tablo[] = {
        {nullptr, bizim},
        {"--disable-gpu --proxy-server=10.0.0.1:8080", "--disable-gpu --proxy-server=10.0.0.1:8080 " + bizim},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.yonetici ? d.yonetici : "(none)");
        kavlen::test::ortamKoy("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", d.yonetici);
        // The second window is the interesting one: the first may have left its arguments in the
        // process, and adding to them again would double them. A doubled value would go on with a
        // blank after the expected text, which is what the search with the trailing blank looks
        // for.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
            EXPECT_GE(sira(kayit(), "Create ek=" + d.beklenen), 0) << "window " << i;
            EXPECT_EQ(sira(kayit(), "Create ek=" + d.beklenen + " "), -1) << "ours added twice";
        }
        // A child process inherits the environment of its parent, so the host's additions must be
        // undone for it. With an administrator's value that means setting the variable back to
        // exactly that value; without one it means removing it, as an entry with an empty value
        // would not be the same list.
        SurecAyar cocuk = cocukOrtami(SurecAyar{});
        if (d.yonetici) {
            EXPECT_EQ(cocuk.ortamEk, (std::vector<std::pair<std::string, std::string>>{
                                         {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", d.yonetici}}));
            EXPECT_TRUE(cocuk.ortamSil.empty());
        } else {
            EXPECT_TRUE(cocuk.ortamEk.empty());
            EXPECT_EQ(cocuk.ortamSil, std::vector<std::string>{"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"});
        }
    }
    kavlen::test::ortamKoy("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", eski.empty() ? nullptr : eski.c_str());
}

namespace {

// The window choice with the stand-in loader and a stand-in browser installed as Edge.
class Secim : public Yerlesik {
protected:
    void SetUp() override {
        Yerlesik::SetUp();
        // The old values are noted before the first one is replaced, since TearDown puts back what
        // is stored here.
        for (const char* d : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA", "KAVLEN_SAHTE_KAYIT",
                              "KAVLEN_SAHTE_BITIR"})
            eski_.emplace_back(d, ortamDegiskeni(d));
        // Just one of the three folders searched for browsers holds anything. The other two point
        // to an empty folder, so a browser that is really installed on the machine cannot be found
        // and started.
        kavlen::test::ortamKoy("ProgramFiles", pf_.yol().c_str());
        kavlen::test::ortamKoy("ProgramFiles(x86)", bosKlasor_.yol().c_str());
        kavlen::test::ortamKoy("LOCALAPPDATA", bosKlasor_.yol().c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_KAYIT", kayit_.c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_BITIR", bitir_.c_str());
        std::string edge = yolBirlestir({pf_.yol(), "Microsoft", "Edge", "Application", "msedge.exe"});
        fs::create_directories(kavlen::yol(edge).parent_path());
        fs::copy_file(kavlen::yol(sahteKlasor + "/tarayici_sahte.exe"), kavlen::yol(edge),
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        for (auto& [ad, deger] : eski_) kavlen::test::ortamKoy(ad.c_str(), deger.c_str());
        Yerlesik::TearDown();
    }

    // Opens a window through the choice and closes it again, whichever kind it is.
    Sonuc<void> secVeKapat(bool* yerlesikAcikkenIsaret = nullptr, const char* senaryo = "") {
        // Both files are removed before each opening. A record left by the previous browser would
        // look like a browser opened now, and a leftover end file could close the new one at once.
        std::error_code ec;
        fs::remove(kavlen::yol(kayit_), ec);
        fs::remove(kavlen::yol(bitir_), ec);
        yukleyici().senaryo(senaryo);
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            bool yerlesik = false, tarayici = false;
            // Waits until one of the two kinds shows itself, or until the opener has returned
            // without either. The embedded window shows by its first navigation, the browser by
            // the file it writes.
            bekle([&] {
                yerlesik = sira(kayit(), "Gezinme ") >= 0 && test::etkinPencereTutamagi();
                tarayici = dosyaVar(kayit_);
                return bitti || yerlesik || tarayici;
            });
            if (yerlesik) {
                // Read while the window is still open, which is the one moment the running marker
                // must exist; after the close it is gone. Callers that do not care pass null.
                if (yerlesikAcikkenIsaret) *yerlesikAcikkenIsaret = kavlen::test::calisiyorIsaretleri(v).size() == 1;
                pencereKapat();
            }
            if (tarayici) kavlen::test::dosyaKoy(bitir_, "0");
        });
        auto r = uygulamaPenceresi(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"));
        bitti = true;
        t.join();
        return r;
    }
    bool tarayiciAcildi() const { return dosyaVar(kayit_); }
    bool yerlesikDenendi() const { return sira(kayit(), "Create") >= 0; }

    // The order of these members matters: kayit_ and bitir_ are built from k_, and members are
    // initialised in the order they are declared, so k_ has to stay above them.
    kavlen::test::GeciciKlasor pf_{"-pf"}, bosKlasor_{"-bos"}, k_{"-kayit"};
    std::string kayit_ = yolBirlestir({k_.yol(), "tarayici.txt"});
    std::string bitir_ = yolBirlestir({k_.yol(), "bitir"});
    std::vector<std::pair<std::string, std::string>> eski_;
};

const std::string kez1 = "yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)";
const std::string kez2 = "yerleşik pencere önceki açılışta düzgün kapanmadı (2. kez)";

}  // namespace

TEST_F(Secim, TarayiciAramaSirasi) {
    kavlen::test::GeciciKlasor a{"-a"}, b{"-b"}, c{"-c"};
    // Places a file with one letter in it at the given path. That is enough because the search
    // looks for the file's presence and does not start it.
    auto koy = [](const kavlen::test::GeciciKlasor& k, std::initializer_list<std::string_view> y) {
        std::string t = k.yol();
        for (auto p : y) t = yolBirlestir({t, p});
        kavlen::test::dosyaKoy(t, "x");
        return t;
    };
    // All three folders are replaced again, this time by empty ones, which also hides the Edge
    // that SetUp installed; that is why the first search finds nothing.
    kavlen::test::ortamKoy("ProgramFiles", a.yol().c_str());
    kavlen::test::ortamKoy("ProgramFiles(x86)", b.yol().c_str());
    kavlen::test::ortamKoy("LOCALAPPDATA", c.yol().c_str());
    EXPECT_EQ(tarayiciBul(), "");
    // Browsers are added from the least preferred to the most preferred and none is taken away.
    // Each new result therefore shows that the new one wins against all those already there. The
    // full order is Edge in the x86 folder, Edge in ProgramFiles, Chrome in ProgramFiles, Chrome
    // in the x86 folder, Chrome of the user.
    std::string yerelChrome = koy(c, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), yerelChrome) << "Chrome of the user when nothing else is there";
    std::string chrome32 = koy(b, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), chrome32);
    std::string chrome64 = koy(a, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), chrome64);
    std::string edge64 = koy(a, {"Microsoft", "Edge", "Application", "msedge.exe"});
    EXPECT_EQ(tarayiciBul(), edge64) << "Edge before Chrome";
    std::string edge32 = koy(b, {"Microsoft", "Edge", "Application", "msedge.exe"});
    EXPECT_EQ(tarayiciBul(), edge32) << "with Edge in both folders the x86 one";
}

TEST_F(Secim, YukleyiciYoksaTarayiciSayacDegismez) {
    kavlen::test::GeciciKlasor bosProgram{"-program"};
    kavlen::test::programKlasoruKoy(bosProgram.yol());
    // A count of 1 from an earlier crash is already stored. A window that could not come up for
    // lack of a runtime is neither a further crash nor a proper end, so the count must be neither
    // raised to 2 nor cleared.
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    auto r = secVeKapat();
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_TRUE(tarayiciAcildi());
    EXPECT_NE(v.gunlukMetni().find("yerleşik pencere açılamadı (WebView2 çalışma zamanı bulunamadı), Edge uygulama "
                                   "kipine geçiliyor"),
              std::string::npos)
        << v.gunlukMetni();
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(cokmeIsareti)), "1");
    EXPECT_EQ(kavlen::test::calisiyorIsaretleri(v), std::vector<std::string>{});
}

// The switch to the browser mode names why the embedded window did not come up.
TEST_F(Secim, TarayiciKipineGecisNedeniSoyler) {
    auto r = secVeKapat(nullptr, "ortam_hr:8007139F");
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_TRUE(tarayiciAcildi());
    EXPECT_NE(v.gunlukMetni().find("yerleşik pencere açılamadı (WebView2 ortamı oluşturulamadı: WebView2 profili başka "
                                   "bir süreçte kullanılıyor (0x8007139F)), Edge uygulama kipine geçiliyor"),
              std::string::npos)
        << v.gunlukMetni();
}

TEST_F(Secim, TarayiciDegiskeni) {
    struct D {
        const char* deger;
        bool tarayici;
    };
    // The variable counts only with the exact value 1. \"true\" and \"11\" leave the embedded
    // window in place, and where the browser is chosen the runtime is not even asked.
    for (const D& d : {D{"1", true}, D{"true", false}, D{"11", false}}) {
        SCOPED_TRACE(d.deger);
        kavlen::test::ortamKoy("KAVLEN_TARAYICI", d.deger);
        ASSERT_TRUE(secVeKapat());
        EXPECT_EQ(tarayiciAcildi(), d.tarayici);
        EXPECT_EQ(yerlesikDenendi(), !d.tarayici);
    }
    kavlen::test::ortamKoy("KAVLEN_TARAYICI", nullptr);
}

TEST_F(Secim, IsaretSirasi) {
    // First start: the marker exists only while the window is open.
    bool acikken = false;
    // The pointer makes the helper read the marker while the window is open. Afterwards no marker
    // and neither of the two other files may be left, so a normal run leaves nothing for the next
    // start to act on.
    ASSERT_TRUE(secVeKapat(&acikken));
    EXPECT_TRUE(acikken);
    EXPECT_EQ(kavlen::test::calisiyorIsaretleri(v), std::vector<std::string>{});
    for (const char* ad : {cokmeIsareti, kapaliIsareti}) EXPECT_FALSE(v.var(ad)) << ad;

    // Killed once: counted, and the embedded window is tried again; its normal end resets.
    kavlen::test::dosyaKoy(v.dosya(calisiyorIsareti), "x");
    // The marker written by hand stands for a run that was killed. It is counted as the first
    // time, logged, and the window is tried; because this run ends normally the count is deleted
    // again.
    ASSERT_TRUE(secVeKapat());
    EXPECT_TRUE(yerlesikDenendi());
    EXPECT_NE(v.gunlukMetni().find(kez1), std::string::npos);
    EXPECT_FALSE(v.var(cokmeIsareti));

    // Killed twice in a row: switched off, the browser opens at once.
    kavlen::test::dosyaKoy(v.dosya(calisiyorIsareti), "x");
    // The marker together with a stored count of 1 makes this the second time in a row. The
    // embedded window is now switched off with a file that states the reason, and it is not tried
    // in this start either.
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    ASSERT_TRUE(secVeKapat());
    EXPECT_NE(v.gunlukMetni().find(kez2), std::string::npos);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(kapaliIsareti)), "art arda beklenmedik kapanma\n");
    EXPECT_TRUE(tarayiciAcildi());
    EXPECT_FALSE(yerlesikDenendi());
}

// The runtime's browser process died under the open window: the window opens again, and
// after the second time in a row the browser takes over.
TEST_F(Secim, TarayiciSureciCokunceYenidenAcilir) {
    std::error_code ec;
    fs::remove(kavlen::yol(kayit_), ec);
    sahte().senaryo("");
    std::atomic<bool> bitti{false};
    int tetiklenen = 0;
    std::thread t([&] {
        // Both embedded windows are opened within one call, so their navigations add up in one
        // record. At least i navigations together with a published handle means that the i-th
        // window is the one on the screen.
        auto gezinmeler = [] {
            int n = 0;
            for (auto& s : kayit()) n += basliyor(s, "Gezinme ");
            return n;
        };
        for (int i = 1; i <= 2; ++i) {
            // Also ends when the opener has returned, and then there is nothing left to crash.
            // Checking the flag again after the wait separates that case from a window that is
            // ready.
            if (!bekle([&] { return bitti || (gezinmeler() >= i && test::etkinPencereTutamagi()); }) || bitti) return;
            if (tetikle("surec", L"0") == 0) ++tetiklenen;
        }
        // After the second crash the browser is expected. Once it has written its record it is
        // told to finish, so that the opener can return.
        if (bekle([&] { return bitti || dosyaVar(kayit_); })) kavlen::test::dosyaKoy(bitir_, "0");
    });
    auto r = uygulamaPenceresi(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"));
    bitti = true;
    t.join();
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(tetiklenen, 2);
    EXPECT_EQ(gunlukSayisi("WebView2 tarayıcı süreci sonlandı (tür 0), pencere yeniden açılıyor"), 2);
    EXPECT_TRUE(gunlukte(kez1));
    EXPECT_TRUE(gunlukte(kez2));
    EXPECT_TRUE(v.var(kapaliIsareti));
    EXPECT_TRUE(tarayiciAcildi()) << "the browser after the second crash";
    kurallarTutuldu();
}

namespace {

// Each update channel registers itself under this key by its identifier. The 32-bit view of the
// registry is used for writing and deleting, and both have to name the same view, or a deletion
// from a 64-bit process would miss what was written.
const std::wstring istemciKoku = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\";
const std::wstring kararli = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", beta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
                   dev = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", canary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";

// Writes one value of a channel's registration and creates the key if needed. It returns nothing
// because an ASSERT inside a helper requires that; a failure ends this helper and not the test
// that called it.
void kayitYaz(HKEY kok, const std::wstring& kanal, const std::wstring& ad, const std::string& deger) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(kok, (istemciKoku + kanal).c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    std::u16string u = utf16(deger);
    RegSetValueExW(k, ad.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(u.c_str()),
                   static_cast<DWORD>((u.size() + 1) * sizeof(char16_t)));
    RegCloseKey(k);
}

// Removes the four channels from both roots. Most are usually absent, so the results are not
// looked at. It runs before and after each test and between the rows of a table, which keeps one
// registration from deciding the next case.
void kayitSil() {
    for (HKEY kok : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const auto& kanal : {kararli, beta, dev, canary})
            RegDeleteKeyExW(kok, (istemciKoku + kanal).c_str(), KEY_WOW64_32KEY, 0);
}

// The stand-in runtime installed the ways a runtime is found without the loader: its DLL in
// a version folder, registered per machine or per user by channel, or a fixed-version copy.
class KuruluCalismaZamani : public Yerlesik {
protected:
    void SetUp() override {
        Yerlesik::SetUp();
        kayitSil();
        // A program folder without a loader, so the host has to find a runtime on its own, which
        // is what the tests of this class are about.
        kavlen::test::programKlasoruKoy(bosProgram_.yol());
        for (const char* d : {"LOCALAPPDATA", "ProgramFiles(x86)", "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"})
            eski_.emplace_back(d, ortamDegiskeni(d));
        kavlen::test::ortamKoy("LOCALAPPDATA", yerel_.yol().c_str());
        kavlen::test::ortamKoy("ProgramFiles(x86)", makine_.yol().c_str());
        kavlen::test::ortamKoy("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
        // No pause before looking for a runtime again, so rows that find nothing do not wait;
        // TearDown sets the pause to 500 ms.
        test::webView2YenidenAramaAyarla(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        kayitSil();
        etkinSahte() = nullptr;
        // An empty stored value means that the variable was not set, so it is removed again and
        // not left behind with empty content.
        for (auto& [ad, deger] : eski_) kavlen::test::ortamKoy(ad.c_str(), deger.empty() ? nullptr : deger.c_str());
        test::webView2YenidenAramaAyarla(std::chrono::milliseconds(500));
        Yerlesik::TearDown();
    }
    // The runtime's DLL under `surumKlasoru`, loaded here as the host will load it.
    static Sahte& kur(const std::string& surumKlasoru) {
        static std::map<std::string, Sahte*> kurulanlar;
        std::string dll = yolBirlestir({surumKlasoru, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"});
        fs::create_directories(kavlen::yol(dll).parent_path());
        std::error_code ec;
        // On a second call for the same folder the file is already there and the copy fails; the
        // error is taken in ec and left unread, because the DLL in place is the one wanted.
        fs::copy_file(kavlen::yol(sahteKlasor + "/WebView2Loader.dll"), kavlen::yol(dll), ec);
        auto& s = kurulanlar[dll];
        if (!s) s = new Sahte(dll);
        s->senaryo("");
        return *s;
    }
    // Default install folders of the channels, per user and per machine.
    std::string kullaniciKlasoru(const char* kanal, const std::string& surum) const {
        return yolBirlestir({yerel_.yol(), "Microsoft", kanal, "Application", surum});
    }
    std::string makineKlasoru(const char* kanal, const std::string& surum) const {
        return yolBirlestir({makine_.yol(), "Microsoft", kanal, "Application", surum});
    }

    kavlen::test::GeciciKlasor bosProgram_{"-program-yukleyicisiz"}, yerel_{"-yerel"}, makine_{"-makine"},
        tarayici_{"-tarayici-klasoru"};
    std::vector<std::pair<std::string, std::string>> eski_;
};

}  // namespace

// Every way to a runtime without the loader, each on its own: the runtime expected to start
// the window, how it is entered (installed 0, fixed-version copy 1) and the log line naming it.
TEST_F(KuruluCalismaZamani, YukleyiciOlmadanBulunur) {
    struct D {
        const char* ne;
        std::function<std::string()> kur;  // prepares the case; returns the folder expected to start
        int tur;
        std::string gunlukte;
    };
    const std::string makine = makineKlasoru("EdgeWebView", "121.0.0.1");
    const std::string kullanici = kullaniciKlasoru("EdgeWebView", "120.0.1.2");
    // The version is part of the folder's name here and is read from it: the log line of this row
    // expects 119.0.2151.44.
    const std::string sabit = yolBirlestir({bosProgram_.yol(), "Microsoft.WebView2.FixedVersionRuntime.119.0.2151.44.x64"});
    const D tablo[] = {
        {"per user before per machine",
         [&] {
             // The user's runtime is the older one, 120 against 121, and still has to win. Who it
             // was installed for is thus decided before the version.
             kur(makine);
             kur(kullanici);
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             kayitYaz(HKEY_CURRENT_USER, kararli, L"pv", "120.0.1.2");
             return kullanici;
         },
         0, "WebView2: kurulu çalışma zamanı (kararlı, kullanıcı) (" + kullanici + "), sürüm 120.0.1.2"},
        {"the machine's where its registration says",
         [&] {
             // The runtime lies outside the default folder and just the location value leads to
             // it. The version folder is added to that location, so the two registry values
             // together give the full path.
             std::string yer = yolBirlestir({makine_.yol(), "baska-yer"});
             kur(yolBirlestir({yer, "121.0.0.1"}));
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"location", yer);
             return yolBirlestir({yer, "121.0.0.1"});
         },
         0, "(kararlı, makine) (" + yolBirlestir({makine_.yol(), "baska-yer", "121.0.0.1"}) + "), sürüm 121.0.0.1"},
        {"a beta channel only",
         [&] {
             std::string b = makineKlasoru("Edge Beta", "122.0.2365.8");
             kur(b);
             kayitYaz(HKEY_LOCAL_MACHINE, beta, L"pv", "122.0.2365.8");
             return b;
         },
         0, "WebView2: kurulu çalışma zamanı (beta, makine)"},
        {"stable before canary",
         [&] {
             // The canary is both newer, 124 against 121, and installed for the user, yet the
             // stable one of the machine is expected. The channel therefore counts before the user
             // and before the version.
             std::string c = kullaniciKlasoru("Edge SxS", "124.0.1.0");
             kur(c);
             kur(makine);
             kayitYaz(HKEY_CURRENT_USER, canary, L"pv", "124.0.1.0");
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             return makine;
         },
         0, "(kararlı, makine)"},
        {"below the minimum",
         [&] {
             kur(kullaniciKlasoru("EdgeWebView", "85.0.564.40"));
             kur(makine);
             kayitYaz(HKEY_CURRENT_USER, kararli, L"pv", "85.0.564.40");
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             return makine;
         },
         0, "WebView2 çalışma zamanı 85.0.564.40 eski (en az 86.0.616.0 gerekli), kullanılmıyor: kurulu çalışma "
            "zamanı (kararlı, kullanıcı)"},
        {"a fixed-version copy beside the program",
         [&] {
             // The copy beside the program wins against a newer installed one, 119 against 121. It
             // stays on the disk after this row, so rows that expect an installed runtime have to
             // stand before it in the table.
             kur(sabit);
             kur(makine);
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             return sabit;
         },
         1, "WebView2: program klasöründeki sabit sürüm (" + sabit + "), sürüm 119.0.2151.44"},
        {"the folder the administrator named",
         [&] {
             // The fixed copy of the previous row is still beside the program, so this row also
             // shows that the named folder comes before it. The folder's name holds no version,
             // hence the unknown version in the log line.
             kur(tarayici_.yol());
             kur(makine);
             kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
             kavlen::test::ortamKoy("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", tarayici_.yol().c_str());
             return tarayici_.yol();
         },
         1, "WebView2: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (" + tarayici_.yol() + "), sürüm bilinmiyor"},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru veri;
        // Registrations and the folder variable are cleared between rows, while the DLLs copied so
        // far remain. A copy without a registration must not be found, which the later rows
        // thereby test along the way.
        kayitSil();
        kavlen::test::ortamKoy("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
        std::string beklenen = d.kur();
        // Directs the record and the triggered events to the copy expected to start. The host
        // loads the DLL from that same path, so what it calls there is seen through this object.
        etkinSahte() = &kur(beklenen);
        ASSERT_TRUE(ac("", [] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
        // The runtime's DLL is entered directly, without a loader in between, and this has to be
        // the first call it receives. The number tells an installed runtime, 0, from a fixed copy,
        // 1.
        EXPECT_EQ(sira(kayit(), "CreateInternal kontrol=1 tur=" + std::to_string(d.tur) + " secenek=yok"), 0);
        EXPECT_GE(sira(kayit(), "Create veri=" + yolBirlestir({veri.yol(), "WebView2-uygulama"})), 0);
        EXPECT_NE(veri.gunlukMetni().find(d.gunlukte), std::string::npos) << veri.gunlukMetni();
        // No other copy was started.
        for (const std::string& k : {makine, kullanici, sabit, tarayici_.yol()})
            if (k != beklenen && fs::exists(kavlen::yol(yolBirlestir({k, "EBWebView"})))) {
                EXPECT_EQ(std::string(kur(k).kayit()), "") << k;
            }
        etkinSahte() = nullptr;
    }
}

// The loader beside the program still comes first; with nothing usable the embedded window is
// not available, and the log says why.
TEST_F(KuruluCalismaZamani, YukleyiciOnceYoksaYerlesikYok) {
    const std::string makine = makineKlasoru("EdgeWebView", "121.0.0.1");
    Sahte& makineSahte = kur(makine);
    kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", "121.0.0.1");
    // Loader and registered runtime are now both present. The loader has to be used, and the
    // record of the registered copy must stay empty.
    kavlen::test::programKlasoruKoy(yukleyiciKlasoru().klasor.yol());
    ASSERT_TRUE(ac("", [] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
    EXPECT_EQ(sira(kayit(), "Create tarayici=(null) secenek=yok"), 0);
    EXPECT_EQ(std::string(makineSahte.kayit()), "");
    EXPECT_TRUE(gunlukte("WebView2: program klasöründeki yükleyici, sürüm 120.0.2210.91"));

    kavlen::test::programKlasoruKoy(bosProgram_.yol());
    struct D {
        const char* ne;
        const char* pv;
        const char* gunlukte;
    };
    const D tablo[] = {
        {"uninstalled: a zero version", "0.0.0.0", "WebView2 çalışma zamanı bulunamadı"},
        {"only one below the minimum", "80.0.361.48", "WebView2 çalışma zamanı 80.0.361.48 eski"},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru veri;
        kayitSil();
        kur(makineKlasoru("EdgeWebView", d.pv));
        kayitYaz(HKEY_LOCAL_MACHINE, kararli, L"pv", d.pv);
        makineSahte.senaryo("");
        // Called without ac(), since no window is expected and there is nothing for a helper to
        // wait for or to close.
        EXPECT_TRUE(yerlesikYokMu(yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"))));
        EXPECT_EQ(std::string(kur(makineKlasoru("EdgeWebView", d.pv)).kayit()), "") << "an unusable runtime was started";
        EXPECT_NE(veri.gunlukMetni().find(d.gunlukte), std::string::npos) << veri.gunlukMetni();
        EXPECT_NE(veri.gunlukMetni().find("WebView2 çalışma zamanı bulunamadı"), std::string::npos);
    }
}
