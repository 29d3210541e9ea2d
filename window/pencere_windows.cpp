// The embedded web view window on Windows: the runtime's start and readiness, the window
// procedure, message pumps and the primitives of the window core over Win32 and WebView2.
#include <windows.h>
#include <objbase.h>
#include <dwmapi.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "bridge/yerlesik.hpp"
#include "core/koken.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/tembel_windows.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "window/tepsi_windows.hpp"
#include "window/test_kancalari.hpp"
#include "window/webview2_windows.hpp"
#include "window/yerlesik_windows.hpp"
#include "window/yazdirma_windows.hpp"

namespace kavlen {

namespace {

using U = std::uintptr_t;

using namespace wv2;

constexpr auto hazirlikSiniriOlagan = std::chrono::seconds(25);
// The bridge script must be registered before the first page; a runtime that never confirms
// it does not keep the window from opening.
constexpr auto betikKaydiSiniriOlagan = std::chrono::seconds(5);
constexpr auto pompaAdimi = std::chrono::milliseconds(50);
constexpr int bosaltmaSiniri = 200;
constexpr LPARAM tusTekrariBiti = LPARAM(1) << 30;  // the key was already down: auto-repeat
constexpr const char* ekTarayiciArgumanlari =
    "--autoplay-policy=no-user-gesture-required --lang=tr --disable-features=Translate,msSmartScreenProtection";
// The timer of the bridge script's registration (WM_TIMER's identifier).
constexpr UINT_PTR betikZamanlayicisi = 1;
// DWMWA_USE_IMMERSIVE_DARK_MODE, newer than the system headers here; older Windows ignore it.
constexpr DWORD karanlikBaslikOzniteligi = 20;
constexpr WORD programIkonu = 1;

// Missing before Windows 10 1607; an import would stop the program loading there.
constinit TembelIslev<decltype(::SetProcessDpiAwarenessContext)> dpiBaglamiAyarla{L"user32.dll", "SetProcessDpiAwarenessContext"};

constexpr U evet = 1, hayir = 0, bos = 0;
constexpr std::uint32_t f11 = VK_F11;

std::atomic<long long> hazirlikSiniriMs{std::chrono::milliseconds(hazirlikSiniriOlagan).count()};
std::atomic<long long> betikKaydiSiniriMs{std::chrono::milliseconds(betikKaydiSiniriOlagan).count()};
std::atomic<int> sinifKayitlari{0};
std::once_flag sinifBir;

// The one 64-bit cell that receives every registration token; handlers are never removed.
std::int64_t belirtec = 0;

comNesne* nesne(U p) { return reinterpret_cast<comNesne*>(p); }

// A COM result as the documentation writes it: 0x80004005.
std::string hrMetni(std::uint32_t hr) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", static_cast<unsigned>(hr));
    return t;
}
HWND pencereHwnd(const windowsPenceresi& p) { return static_cast<HWND>(p.hwnd.load()); }

// The embedded window is not available, for this reason (logged here and named again where
// the browser mode takes over).
std::unexpected<YerlesikHata> yok(const std::string& neden) {
    gunluk("yerleşik pencere açılamıyor: %s", neden.c_str());
    return std::unexpected(YerlesikHata{YerlesikHata::Tur::yok, Hata{neden}});
}

LRESULT CALLBACK wndProc(HWND h, UINT m, WPARAM a, LPARAM b);

void birMesaj(std::chrono::milliseconds adim) {
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        std::this_thread::sleep_for(adim / 5);
        return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

void mesajlariBosalt() {
    MSG m;
    for (int i = 0; i < bosaltmaSiniri; ++i) {
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) || m.message == WM_QUIT) break;
        DispatchMessageW(&m);
    }
}

void mesajDongusu() {
    MSG m;
    for (;;) {
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0 || r == -1) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// ---- start ---------------------------------------------------------------------------------

void sinifiKaydet(HINSTANCE ornek) {
    std::call_once(sinifBir, [ornek] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof(c);
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = wndProc;
        c.hInstance = ornek;
        c.hIcon = LoadIconW(ornek, MAKEINTRESOURCEW(programIkonu));
        c.hIconSm = c.hIcon;
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = reinterpret_cast<const wchar_t*>(pencereSinifi.c_str());
        (void)RegisterClassExW(&c);
        ++sinifKayitlari;
    });
}

// COM in a single-threaded apartment for the life of the window; S_FALSE (already so on this
// thread) counts as success and is balanced the same way.
struct ComDairesi {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComDairesi() = default;
    ComDairesi(const ComDairesi&) = delete;
    ComDairesi& operator=(const ComDairesi&) = delete;
    ~ComDairesi() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

}  // namespace

std::string webView2EkArgumanlari(const PencereAyar& ayar) {
    // The runtime's kiosk printing makes window.print() print silently to the default printer;
    // without it the page gets the runtime's print dialog (office products outside kiosk mode).
    return std::string(pencereYazdirmaSessiz(ayar.Kiosk, etkinUrun()) ? "--kiosk-printing " : "") +
           ekTarayiciArgumanlari;
}

namespace {

// What every window of the process needs before its own: DPI awareness, the runtime's extra
// arguments and the window class.
void surecHazirla(const PencereAyar& ayar) {
    (void)dpiBaglamiAyarla(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    webView2ArgumanlariniKoy(webView2EkArgumanlari(ayar));
    sinifiKaydet(GetModuleHandleW(nullptr));
}

// The hidden top-level window of the record, with the dark title bar asked for.
HWND pencereOlustur(windowsPenceresi& p) {
    std::string baslik = p.ayar.Baslik.empty() ? etkinUrun().Ad : p.ayar.Baslik;
    PencereBoyutu boyut = pencereBoyutu(p.ayar);
    HWND h = CreateWindowExW(0, reinterpret_cast<const wchar_t*>(pencereSinifi.c_str()), genis(baslik).c_str(),
                             WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, boyut.genislik, boyut.yukseklik,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!h) return nullptr;
    p.hwnd.store(h);
    BOOL koyu = TRUE;
    (void)DwmSetWindowAttribute(h, karanlikBaslikOzniteligi, &koyu, sizeof(koyu));
    return h;
}

// ---- web view setup (kur) ------------------------------------------------------------------

// The base settings every runtime has; the user agent (Settings2) and the browser's own
// accelerator keys (Settings3) only where the runtime offers those interfaces.
void ayarlariUygula(windowsPenceresi& p) {
    void* ayarP = nullptr;
    (void)p.wv->cagir(wvY::GetSettings, {reinterpret_cast<void**>(&ayarP)});
    comSahip ay = comSahip::devral(ayarP);
    if (!ay) return;
    comSahip ay3 = ay.sorgula(iidAyar3);
    comSahip ay2 = ay3 ? comSahip() : ay.sorgula(iidAyar2);
    comNesne* ajan = ay3 ? ay3.al() : ay2.al();
    (void)ay->cagir(ayarY::PutAreDevToolsEnabled, {hayir});
    (void)ay->cagir(ayarY::PutIsStatusBarEnabled, {hayir});
    (void)ay->cagir(ayarY::PutIsZoomControlEnabled, {evet});
    if (ay3) (void)ay3->cagir(ayarY::PutAreBrowserAcceleratorKeysEnabled, {hayir});
    if (!ajan) {
        gunluk("WebView2 ayarları eski sürümde: kullanıcı ajanı ve tarayıcı kısayolları değiştirilemedi");
        return;
    }
    void* ua = nullptr;
    auto r = ajan->cagir(ayarY::GetUserAgent, {&ua});
    std::string m = comMetin(ua);
    if (!comBasarisiz(r) && !m.empty())
        (void)ajan->cagir(ayarY::PutUserAgent,
                          {m + " KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")"});
}

// Page messages go to the core's origin gate with the address of the document that sent them.
isleyici* mesajIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidMesaj, [p](U, U arg) -> U {
        void* k = nullptr;
        (void)nesne(arg)->cagir(mesajY::GetSource, {&k});
        std::string kaynak = comMetin(k);
        void* j = nullptr;
        (void)nesne(arg)->cagir(mesajY::GetWebMessageAsJson, {&j});
        p->iletiGeldi(kaynak, comMetin(j));
        return 0;
    });
}

isleyici* yeniPencereIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidYeniPencere, [p](U, U arg) -> U {
        void* u = nullptr;
        (void)nesne(arg)->cagir(yeniY::GetUri, {&u});
        std::uint32_t kullanici = 0;  // BOOL
        (void)nesne(arg)->cagir(yeniY::GetIsUserInitiated, {&kullanici});
        // Never the runtime's own popup: it would be a view without the bridge's rules.
        (void)nesne(arg)->cagir(yeniY::PutHandled, {evet});
        p->yeniPencereIstegi(comMetin(u), kullanici != 0);
        return 0;
    });
}

// A navigation the core's rule does not let through is cancelled; the window stays where it
// is. NavigationStarting is the window's own document, FrameNavigationStarting a frame in it.
isleyici* gezinmeIsleyicisi(std::shared_ptr<windowsPenceresi> p, bool anaCerceve) {
    return yeniIsleyici(iidGezinme, [p, anaCerceve](U, U arg) -> U {
        void* u = nullptr;
        (void)nesne(arg)->cagir(gezinmeY::GetUri, {&u});
        std::string adres = comMetin(u);
        std::uint32_t kullanici = 0;  // BOOL
        (void)nesne(arg)->cagir(gezinmeY::GetIsUserInitiated, {&kullanici});
        if (p->gezinmeKarari(adres, {anaCerceve, kullanici != 0}) != GezinmeKarari::gec)
            (void)nesne(arg)->cagir(gezinmeY::PutCancel, {evet});
        else if (anaCerceve)
            p->sonAdres = adres;
        return 0;
    });
}

// The window's document was replaced (ContentLoading comes once the new one starts, before its
// scripts; a reload too).
isleyici* icerikIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidIcerik, [p](U, U) -> U {
        p->belgeDegisti();
        return 0;
    });
}

isleyici* tusIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidTus, [p](U, U arg) -> U {
        std::uint32_t tur = 1, kod = 0, lp = 0;
        (void)nesne(arg)->cagir(tusY::GetKeyEventKind, {&tur});
        (void)nesne(arg)->cagir(tusY::GetVirtualKey, {&kod});
        if (tur != tusBasildi || kod != f11) return 0;
        (void)nesne(arg)->cagir(tusY::PutHandled, {evet});
        // A held key repeats its key-down; only the first press toggles.
        (void)nesne(arg)->cagir(tusY::GetKeyEventLParam, {&lp});
        bool tekrar = (lp & tusTekrariBiti) != 0;
        p->uiDa([p, tekrar] { p->f11(tekrar); });
        return 0;
    });
}

// A page process that died or hangs goes to the core; a dead browser process takes the
// runtime with it, so the window ends as a crash and is opened again.
isleyici* surecHatasiIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidSurecHatasi, [p](U, U arg) -> U {
        std::uint32_t tur = 0;
        (void)nesne(arg)->cagir(surecY::GetProcessFailedKind, {&tur});
        if (tur == gorunturSureciBitti || tur == gorunturSureciYanitsiz) {
            p->sayfaSureciBitti(tur == gorunturSureciBitti ? SayfaSureciSonu::sonlandi : SayfaSureciSonu::yanitsiz);
        } else if (tur == tarayiciSureciBitti) {
            gunluk("WebView2 tarayıcı süreci sonlandı (tür %d), pencere yeniden açılıyor", static_cast<int>(tur));
            p->cokme = true;
            // Destroyed after the handler: the destruction's messages must not run inside it.
            p->uiDa([p] {
                if (HWND h = pencereHwnd(*p)) DestroyWindow(h);
            });
        } else {
            gunluk("WebView2 yardımcı süreci sonlandı (tür %d)", static_cast<int>(tur));
        }
        return 0;
    });
}

isleyici* betikKaydiIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidBetikEklendi, [p](U sonuc, U) -> U {
        if (p->bitti) return 0;
        p->betikKaydi = static_cast<std::uint32_t>(sonuc);
        // The page is started after the runtime's handler, not inside it.
        p->uiDa([p] { p->kopruHazir(); });
        return 0;
    });
}

// Settings, user agent, bridge script and the event handlers.
void webGorunumuKur(const std::shared_ptr<windowsPenceresi>& sp) {
    windowsPenceresi& p = *sp;
    ayarlariUygula(p);
    (void)p.wv->cagir(wvY::AddWebMessageReceived, {mesajIsleyicisi(sp), &belirtec});
    (void)p.wv->cagir(wvY::AddNewWindowRequested, {yeniPencereIsleyicisi(sp), &belirtec});
    (void)p.wv->cagir(wvY::AddNavigationStarting, {gezinmeIsleyicisi(sp, true), &belirtec});
    (void)p.wv->cagir(wvY::AddFrameNavigationStarting, {gezinmeIsleyicisi(sp, false), &belirtec});
    (void)p.wv->cagir(wvY::AddContentLoading, {icerikIsleyicisi(sp), &belirtec});
    (void)p.wv->cagir(wvY::AddWindowCloseRequested, {yeniIsleyici(iidKapatIstegi,
                                                                  [](U, U) -> U {
                                                                      pencereKapat();
                                                                      return 0;
                                                                  }),
                                                     &belirtec});
    (void)p.wv->cagir(wvY::AddProcessFailed, {surecHatasiIsleyicisi(sp), &belirtec});
    (void)p.ctrl->cagir(ctrlY::AddAcceleratorKeyPressed, {tusIsleyicisi(sp), &belirtec});
    // The window's start view stays in sight until the page is on its way.
    (void)p.ctrl->cagir(ctrlY::PutIsVisible, {hayir});
    p.boyutla();
}

// ---- runtime start and readiness -------------------------------------------------------------

// The two ready handlers; they keep the record, as the runtime may still call them after a
// failed start. Objects handed to Invoke are only lent: the host adds its own reference.
// The colour the view shows before the page paints: the start view's, not a white flash.
// Runtimes without ICoreWebView2Controller2 keep their own.
void arkaPlanRengiKoy(windowsPenceresi& p) {
    comSahip c2 = p.ctrl.sorgula(iidDenetleyici2);
    if (!c2) return;
    // COREWEBVIEW2_COLOR by value: A, R, G, B in memory order, opaque.
    const std::uint32_t z = acilisGorunumu(p.ayar.Profil).zemin;
    const std::uint32_t renk = 0xFFu | (((z >> 16) & 0xFF) << 8) | (((z >> 8) & 0xFF) << 16) | ((z & 0xFF) << 24);
    (void)c2->cagir(ctrlY::PutDefaultBackgroundColor, {std::uintptr_t(renk)});
}

isleyici* denetleyiciHazirIsleyicisi(std::shared_ptr<windowsPenceresi> p) {
    return yeniIsleyici(iidDenetleyiciHazir, [p](U sonuc, U c) -> U {
        if (p->bitti) return 0;
        if (comBasarisiz(sonuc) || !c) {
            p->hazir.gonder(yok("WebView2 denetleyicisi oluşturulamadı: " +
                                webView2HataAdi(comBasarisiz(sonuc) ? static_cast<std::uint32_t>(sonuc) : E_POINTER)));
            return 0;
        }
        p->ctrl = comSahip::paylas(nesne(c));
        arkaPlanRengiKoy(*p);
        void* wv = nullptr;
        (void)p->ctrl->cagir(ctrlY::GetCoreWebView2, {&wv});
        p->wv = comSahip::devral(wv);
        if (!p->wv) {
            p->hazir.gonder(yok("WebView2 denetleyicisi web görünümü vermedi"));
            return 0;
        }
        webGorunumuKur(p);
        p->hazir.gonder({});
        return 0;
    });
}

isleyici* ortamHazirIsleyicisi(std::shared_ptr<windowsPenceresi> p, isleyici* denetleyiciHazir) {
    return yeniIsleyici(iidOrtamHazir, [p, denetleyiciHazir](U sonuc, U e) -> U {
        if (p->bitti) return 0;
        if (comBasarisiz(sonuc) || !e) {
            p->hazir.gonder(yok("WebView2 ortamı oluşturulamadı: " +
                                webView2HataAdi(comBasarisiz(sonuc) ? static_cast<std::uint32_t>(sonuc) : E_POINTER)));
            return 0;
        }
        p->ortam = comSahip::paylas(nesne(e));
        auto r = p->ortam->cagir(ortamY::CreateController, {reinterpret_cast<U>(p->hwnd.load()), denetleyiciHazir});
        if (comBasarisiz(r))
            p->hazir.gonder(yok("WebView2 denetleyicisi oluşturulamadı: " +
                                webView2HataAdi(r ? static_cast<std::uint32_t>(*r) : E_FAIL)));
        return 0;
    });
}

// Asks the runtime for the environment with this window's own user data folder; the call's
// result.
HRESULT calismaZamaniniBaslat(const std::shared_ptr<windowsPenceresi>& p, const WebView2Girisi& giris) {
    const std::string veriYolu = p->ayar.Yerler.webview2Profili(p->ayar.Profil);
    (void)klasorOlustur(veriYolu);
    auto* ortamHazir = ortamHazirIsleyicisi(p, denetleyiciHazirIsleyicisi(p));
    return giris.ortamIste(genis(veriYolu).c_str(), ortamHazir);
}

// Pumps messages until the handlers report, at most the readiness limit. The window is on the
// screen meanwhile: closed by the user or by a close request, the start ends there (a normal
// end; the caller finds the window gone).
YerlesikSonuc hazirligiBekle(windowsPenceresi& p) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(hazirlikSiniriMs.load());
    for (;;) {
        if (auto s = p.hazir.dene()) return *s;
        if (!IsWindow(pencereHwnd(p))) return {};
        if (kapatmaIstendi()) {
            p.cikis = true;
            DestroyWindow(pencereHwnd(p));
            return {};
        }
        if (std::chrono::steady_clock::now() >= son)
            return yok("WebView2 " + std::to_string(hazirlikSiniriMs.load() / 1000) + " saniye içinde hazır olmadı");
        birMesaj(pompaAdimi);
    }
}

// The start view: the page's colours and a short word, until the view shows the page.
void acilisCiz(const windowsPenceresi& p, HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    const AcilisGorunumu a = acilisGorunumu(p.ayar.Profil);
    auto rgb = [](std::uint32_t r) { return RGB((r >> 16) & 0xFF, (r >> 8) & 0xFF, r & 0xFF); };
    RECT r{};
    GetClientRect(h, &r);
    if (HBRUSH f = CreateSolidBrush(rgb(a.zemin))) {
        FillRect(dc, &r, f);
        DeleteObject(f);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgb(a.yazi));
    HFONT yazi = CreateFontW(-MulDiv(16, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH, L"Segoe UI");
    HGDIOBJ onceki = yazi ? SelectObject(dc, yazi) : nullptr;
    std::wstring m = genis(a.metin);
    DrawTextW(dc, m.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (onceki) SelectObject(dc, onceki);
    if (yazi) DeleteObject(yazi);
    EndPaint(h, &ps);
}

// The result handler of the page scripts: a script that did not run leaves one log line per
// kind of failure.
void betikSonucunuKur(const std::shared_ptr<windowsPenceresi>& p) {
    p->betikSonucu = yeniIsleyici(iidBetikCalisti, [p](U hr, U) -> U {
        auto kod = static_cast<std::uint32_t>(hr);
        if (comBasarisiz(hr) && p->betikHatalari.insert(kod).second)
            gunluk("sayfaya betik çalıştırılamadı (%s)", hrMetni(kod));
        return 0;
    });
}

// ---- window procedure ------------------------------------------------------------------------

LRESULT CALLBACK wndProc(HWND h, UINT m, WPARAM a, LPARAM b) {
    try {
        auto p = windowsPenceresiAl();
        if (!p || pencereHwnd(*p) != h) return DefWindowProcW(h, m, a, b);
        switch (m) {
            case WM_DESTROY:
                p->gitti();
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::Close);
                // Only the running message loop waits for the quit message; left over from a
                // failed start it would close the next message box at once.
                if (p->acik) PostQuitMessage(0);
                return 0;
            case WM_MOVE:
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::NotifyParentWindowPositionChanged);
                break;
            case WM_DPICHANGED: {
                // Moved to a monitor of another scale: take the size the system suggests; the
                // controller follows the new client area through WM_SIZE.
                const RECT* r = reinterpret_cast<const RECT*>(b);
                SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            case WM_SIZE:
                p->boyutla();
                return 0;
            case WM_ERASEBKGND:
                return 1;  // WM_PAINT fills it in the start view's colour: no white first
            case WM_PAINT:
                acilisCiz(*p, h);
                return 0;
            case WM_TIMER:
                if (a == betikZamanlayicisi) {
                    p->kopruHazir();
                    return 0;
                }
                break;
            case WM_SETFOCUS:
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::MoveFocus, {0});
                break;
            case WM_CLOSE:
                if (!p->kapatmaIstegi()) DestroyWindow(h);
                return 0;
            case WM_ENDSESSION:
                if (a) calisiyorIsaretiniSil(p->ayar.Yerler);
                break;
            case WM_KEYDOWN:
                if (a == f11) {
                    p->f11((b & tusTekrariBiti) != 0);
                    return 0;
                }
                break;
            case WM_SYSCOMMAND:
                if ((a & 0xFFF0) == tamEkranKomutu) {
                    p->tamEkranDegistir();
                    return 0;
                }
                if ((a & 0xFFF0) == ayarlarKomutu) {
                    p->ayarlarAc();
                    return 0;
                }
                break;
            case kuyrukMesaji:
                p->kuyruguCalistir();
                return 0;
            case tepsiMesaji:
                p->tepsiOlayi(static_cast<std::uintptr_t>(a), static_cast<std::intptr_t>(b));
                return 0;
        }
        if (m == tepsiYenidenMesaji()) {
            tepsiYenidenEkle(*p);
            return 0;
        }
        return DefWindowProcW(h, m, a, b);
    } catch (...) {
        return 0;
    }
}

// A start that failed after the window was made: the window goes, its messages are handled.
YerlesikSonuc basarisizBaslangic(windowsPenceresi& p, YerlesikSonuc neden) {
    p.kapanis();
    p.bitti = true;
    DestroyWindow(pencereHwnd(p));
    mesajlariBosalt();
    p.comBirak();
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return neden;
}

}  // namespace

// ---- primitives ------------------------------------------------------------------------------

void windowsPenceresi::uyandir() { PostMessageW(static_cast<HWND>(hwnd.load()), kuyrukMesaji, 0, 0); }

void windowsPenceresi::kapatIste() { PostMessageW(static_cast<HWND>(hwnd.load()), WM_CLOSE, 0, 0); }

void windowsPenceresi::ilkGosterim() { sistemMenusuKur(); }

void windowsPenceresi::buyut() { ShowWindow(pencereHwnd(*this), SW_MAXIMIZE); }

// Hidden without an icon the window could not be reached; it waits on the taskbar until the
// shell takes the icon.
void windowsPenceresi::gizle() {
    const bool tepside = tepsiSimgesiVar(*this);
    ShowWindow(pencereHwnd(*this), tepside ? SW_HIDE : SW_MINIMIZE);
    // A view nobody sees stops drawing and its timers slow down.
    if (tepside && ctrl) (void)ctrl->cagir(ctrlY::PutIsVisible, {hayir});
}

// SW_RESTORE would also take a maximized window, hidden in the tray, down to its normal size;
// only a minimized one is restored (to maximized again when it was so).
void windowsPenceresi::goster() {
    HWND h = pencereHwnd(*this);
    ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
    if (ctrl) (void)ctrl->cagir(ctrlY::PutIsVisible, {evet});
}

bool windowsPenceresi::yanitsizSor() {
    if (auto yerine = test::yanitsizSoruKancasi.al()) return yerine();
    const std::string metin =
        "Uygulama sayfası bir süredir yanıt vermiyor. Uzun bir işlem sürüyor ya da bilgisayar çok meşgul olabilir.\n\n"
        "Beklemeye devam edilsin mi?\n\nEvet: beklemeye devam et (sayfadaki işlem korunur).\n"
        "Hayır: sayfayı yeniden yükle (kaydedilmemiş işlem kaybolabilir).";
    const std::string baslik = etkinUrun().Ad + " — sayfa yanıt vermiyor";
    return MessageBoxW(pencereHwnd(*this), genis(metin).c_str(), genis(baslik).c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON1) != IDNO;
}

void windowsPenceresi::oneAl() { SetForegroundWindow(pencereHwnd(*this)); }

void windowsPenceresi::gorunumuAc() {
    if (ctrl) (void)ctrl->cagir(ctrlY::PutIsVisible, {evet});
}

void windowsPenceresi::baslikYaz(const std::string& metin) { SetWindowTextW(pencereHwnd(*this), genis(metin).c_str()); }

void windowsPenceresi::yukle(const std::string& adres) {
    if (!wv || bitti) return;
    sonAdres = adres;
    (void)wv->cagir(wvY::Navigate, {adres});
}

void windowsPenceresi::kopruKur(std::function<void()> sonra) {
    kopruSonrasi = std::move(sonra);
    auto sp = std::static_pointer_cast<windowsPenceresi>(shared_from_this());
    Sonuc<U> r = hata("web görünümü yok");
    if (wv) r = wv->cagir(wvY::AddScriptOnDocumentCreated, {yalnizcaUygulamada(kopruBetigiUret()), betikKaydiIsleyicisi(sp)});
    if (comBasarisiz(r)) {
        betikKaydi = r ? static_cast<std::uint32_t>(*r) : static_cast<std::uint32_t>(E_FAIL);
        kopruHazir();
        return;
    }
    // A runtime that never confirms the registration does not keep the page from the user.
    SetTimer(pencereHwnd(*this), betikZamanlayicisi, static_cast<UINT>(betikKaydiSiniriMs.load()), nullptr);
}

void windowsPenceresi::kopruHazir() {
    if (!kopruSonrasi) return;
    KillTimer(pencereHwnd(*this), betikZamanlayicisi);
    if (!betikKaydi) gunluk("köprü betiğinin kaydı %d ms içinde doğrulanmadı", static_cast<int>(betikKaydiSiniriMs.load()));
    else if (comBasarisiz(*betikKaydi)) gunluk("köprü betiği kaydedilemedi (%s)", hrMetni(*betikKaydi));
    auto f = std::move(kopruSonrasi);
    kopruSonrasi = nullptr;
    f();
}

void windowsPenceresi::yenile() {
    if (wv && !bitti) (void)wv->cagir(wvY::Reload);
}

void windowsPenceresi::betikYurut(const std::string& betik) {
    if (wv && !bitti) (void)wv->cagir(wvY::ExecuteScript, {betik, betikSonucu});
}

void windowsPenceresi::boyutla() {
    if (!ctrl) return;
    RECT r{};
    GetClientRect(pencereHwnd(*this), &r);
    rect k{r.left, r.top, r.right, r.bottom};
    (void)ctrl->cagir(ctrlY::PutBounds, {&k});
}

// The controller was closed with the window (WM_DESTROY); then the controller, the web view
// and last the environment, as the runtime's documentation orders it.
void windowsPenceresi::comBirak() {
    bitti = true;
    ctrl.birak();
    wv.birak();
    ortam.birak();
}

YerlesikSonuc yerlesikCalistir(const PencereAyar& ayar) {
    PencereAcilisi acilis;
    auto giris = webView2Bul(ayar.Yerler);
    if (!giris) return yok("WebView2 çalışma zamanı bulunamadı");
    gunluk("WebView2: %s, sürüm %s", giris->nereden.c_str(), giris->surum.empty() ? "bilinmiyor" : giris->surum.c_str());
    ComDairesi com;
    if (com.hr == RPC_E_CHANGED_MODE) {
        gunluk("yerleşik pencere bu iş parçacığında açılamaz: COM başka bir kipte başlatılmış");
        return yok("COM başka bir kipte başlatılmış");
    }
    if (FAILED(com.hr)) {
        gunluk("yerleşik pencere için COM başlatılamadı (%s)", hrMetni(static_cast<std::uint32_t>(com.hr)));
        return yok("COM başlatılamadı: " + webView2HataAdi(static_cast<std::uint32_t>(com.hr)));
    }
    surecHazirla(ayar);

    auto p = std::make_shared<windowsPenceresi>(ayar);
    EtkinPencere yayin(p);

    if (!pencereOlustur(*p)) return yok("pencere oluşturulamadı (" + std::to_string(GetLastError()) + ")");
    // On the screen at once with the start view; the runtime's environment and controller are
    // made meanwhile, and the page follows once both they and the address are there.
    betikSonucunuKur(p);
    p->betikCalistiriciKur();
    yazdirmaBagla(p);
    p->ac();
    if (HRESULT hr = calismaZamaniniBaslat(p, *giris); FAILED(hr))
        return basarisizBaslangic(
            *p, yok("WebView2 ortamı oluşturulamadı: " + webView2HataAdi(static_cast<std::uint32_t>(hr))));
    if (auto r = hazirligiBekle(*p); !r) return basarisizBaslangic(*p, r);
    if (!IsWindow(pencereHwnd(*p))) return basarisizBaslangic(*p, {});

    if (p->cokme) return basarisizBaslangic(*p, std::unexpected(YerlesikHata{YerlesikHata::Tur::cokme, Hata{yerlesikCokmeMetni}}));

    // A close during the start would have ended the window under the runtime's start; it is
    // kept until now and handled as a close of the open window.
    p->acik = true;
    if (kapatmaIstendi()) pencereKapat();
    p->gorunumHazir();
    mesajDongusu();

    p->kapanis();
    p->comBirak();
    if (p->cokme) return std::unexpected(YerlesikHata{YerlesikHata::Tur::cokme, Hata{yerlesikCokmeMetni}});
    return {};
}

void disAc(const std::string& adres) {
    if (auto yerine = test::kabukAcKancasi.al()) {
        yerine(adres);
        return;
    }
    (void)ShellExecuteW(nullptr, L"open", genis(adres).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace test {

Kanca<void(const std::string&)> kabukAcKancasi;
Kanca<bool()> yanitsizSoruKancasi;

void hazirlikSiniriAyarla(std::chrono::milliseconds sure) { hazirlikSiniriMs = sure.count(); }
void betikKaydiSiniriAyarla(std::chrono::milliseconds sure) { betikKaydiSiniriMs = sure.count(); }
int pencereSinifiKayitSayisi() { return sinifKayitlari.load(); }

}  // namespace test

}  // namespace kavlen
