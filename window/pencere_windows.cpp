// The embedded web view window: start, readiness, window procedure, message pumps and
// the window-thread queue.
#include <windows.h>
#include <objbase.h>
#include <dwmapi.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "bridge/yerlesik.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/tembel_windows.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "window/tepsi_windows.hpp"
#include "window/test_kancalari.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen {

namespace {

using U = std::uintptr_t;

constexpr auto hazirlikSiniriOlagan = std::chrono::seconds(25);
constexpr auto pompaAdimi = std::chrono::milliseconds(50);
constexpr int bosaltmaSiniri = 200;
constexpr const char* yukleyiciAdi = "WebView2Loader.dll";
constexpr const char* yukleyiciIslevi = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* ekTarayiciArgumanlari =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";
// DWMWA_USE_IMMERSIVE_DARK_MODE, newer than the system headers here; older Windows ignore it.
constexpr DWORD karanlikBaslikOzniteligi = 20;
constexpr WORD programIkonu = 1;

// Missing before Windows 10 1607; an import would stop the program loading there.
TembelIslev<BOOL(DPI_AWARENESS_CONTEXT)> dpiBaglamiAyarla{L"user32.dll", "SetProcessDpiAwarenessContext"};

// Slots of the runtime's interfaces.
namespace ctrlY {
constexpr unsigned PutIsVisible = 4, PutBounds = 6, MoveFocus = 12, AddAcceleratorKeyPressed = 19,
                   NotifyParentWindowPositionChanged = 23, Close = 24, GetCoreWebView2 = 25;
}
namespace ortamY {
constexpr unsigned CreateController = 3;
}
namespace wvY {
constexpr unsigned GetSettings = 3, Navigate = 5, AddScriptOnDocumentCreated = 27, ExecuteScript = 29,
                   AddWebMessageReceived = 34, AddNewWindowRequested = 44, AddWindowCloseRequested = 59;
}
namespace ayarY {
constexpr unsigned PutIsStatusBarEnabled = 10, PutAreDevToolsEnabled = 12, PutIsZoomControlEnabled = 18,
                   GetUserAgent = 21, PutUserAgent = 22, PutAreBrowserAcceleratorKeysEnabled = 24;
}
namespace argY {
constexpr unsigned MesajJson = 4, YeniUri = 3, YeniHandled = 6, TusTuru = 3, TusKodu = 4, TusHandled = 8;
}

constexpr U evet = 1, hayir = 0, bos = 0;
constexpr std::uint32_t tusBasildi = 0;
constexpr std::uint32_t f11 = VK_F11;

std::atomic<std::shared_ptr<yerlesikPencere>> etkinPencere;
std::atomic<long long> hazirlikSiniriMs{std::chrono::milliseconds(hazirlikSiniriOlagan).count()};
std::atomic<int> sinifKayitlari{0};
std::once_flag sinifBir;

// The one 64-bit cell that receives every registration token; handlers are never removed.
std::int64_t belirtec = 0;

using OrtamIslevi = HRESULT(__stdcall*)(const wchar_t*, const wchar_t*, void*, void*);

comNesne* nesne(U p) { return reinterpret_cast<comNesne*>(p); }
HWND tutamak(const yerlesikPencere& p) { return static_cast<HWND>(p.hwnd.load()); }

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

// The loader's environment export beside the program; none when it is missing.
OrtamIslevi yukleyiciBul() {
    const std::string yukleyici = yolBirlestir({programKlasoru, yukleyiciAdi});
    if (!dosyaVar(yukleyici)) return nullptr;
    HMODULE kutuphane = LoadLibraryW(genis(yukleyici).c_str());
    if (!kutuphane) return nullptr;
    return reinterpret_cast<OrtamIslevi>(reinterpret_cast<void*>(GetProcAddress(kutuphane, yukleyiciIslevi)));
}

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

// What every window of the process needs before its own: DPI awareness, COM on this thread,
// the runtime's extra arguments and the window class.
void surecHazirla() {
    if (dpiBaglamiAyarla.var()) (void)dpiBaglamiAyarla(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", genis(ekTarayiciArgumanlari).c_str());
    sinifiKaydet(GetModuleHandleW(nullptr));
}

// The hidden top-level window of the record, with the dark title bar asked for.
HWND pencereOlustur(yerlesikPencere& p) {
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

void ayarlariUygula(yerlesikPencere& p) {
    void* ayarP = nullptr;
    (void)p.wv->cagir(wvY::GetSettings, {reinterpret_cast<void**>(&ayarP)});
    comSahip ay = comSahip::devral(ayarP);
    if (!ay) return;
    (void)ay->cagir(ayarY::PutAreDevToolsEnabled, {hayir});
    (void)ay->cagir(ayarY::PutIsStatusBarEnabled, {hayir});
    (void)ay->cagir(ayarY::PutIsZoomControlEnabled, {evet});
    (void)ay->cagir(ayarY::PutAreBrowserAcceleratorKeysEnabled, {hayir});
    void* ua = nullptr;
    auto r = ay->cagir(ayarY::GetUserAgent, {&ua});
    std::string m = comMetin(ua);
    if (!comBasarisiz(r) && !m.empty())
        (void)ay->cagir(ayarY::PutUserAgent, {m + " KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")"});
}

void tamEkranDegistirKuyrukta() {
    uiDa([] {
        if (auto p = etkinPencereAl()) p->tamEkranDegistir();
    });
}

isleyici* mesajIsleyicisi() {
    return yeniIsleyici([](U, U arg) -> U {
        void* j = nullptr;
        (void)nesne(arg)->cagir(argY::MesajJson, {&j});
        sayfaIletisiGorev(comMetin(j), tamEkranDegistirKuyrukta, [] { pencereKapat(); });
        return 0;
    });
}

isleyici* yeniPencereIsleyicisi(std::string taban) {
    return yeniIsleyici([taban = std::move(taban)](U, U arg) -> U {
        void* u = nullptr;
        (void)nesne(arg)->cagir(argY::YeniUri, {&u});
        std::string adres = comMetin(u);
        if (disAdresMi(taban, adres)) {
            disAc(adres);
            (void)nesne(arg)->cagir(argY::YeniHandled, {evet});
        }
        return 0;
    });
}

isleyici* tusIsleyicisi() {
    return yeniIsleyici([](U, U arg) -> U {
        std::uint32_t tur = 1, kod = 0;
        (void)nesne(arg)->cagir(argY::TusTuru, {&tur});
        (void)nesne(arg)->cagir(argY::TusKodu, {&kod});
        if (tur == tusBasildi && kod == f11) {
            (void)nesne(arg)->cagir(argY::TusHandled, {evet});
            tamEkranDegistirKuyrukta();
        }
        return 0;
    });
}

// Settings, user agent, bridge script and the four event handlers.
void webGorunumuKur(yerlesikPencere& p) {
    ayarlariUygula(p);
    (void)p.wv->cagir(wvY::AddScriptOnDocumentCreated, {kopruBetigiUret(), bos});
    (void)p.wv->cagir(wvY::AddWebMessageReceived, {mesajIsleyicisi(), &belirtec});
    (void)p.wv->cagir(wvY::AddNewWindowRequested, {yeniPencereIsleyicisi(p.ayar.Adres), &belirtec});
    (void)p.wv->cagir(wvY::AddWindowCloseRequested, {yeniIsleyici([](U, U) -> U {
                                                         pencereKapat();
                                                         return 0;
                                                     }),
                                                     &belirtec});
    (void)p.ctrl->cagir(ctrlY::AddAcceleratorKeyPressed, {tusIsleyicisi(), &belirtec});
    p.boyutla();
}

// ---- runtime start and readiness -------------------------------------------------------------

// The two ready handlers; they keep the record, as the runtime may still call them after a
// failed start.
isleyici* denetleyiciHazirIsleyicisi(std::shared_ptr<yerlesikPencere> p) {
    return yeniIsleyici([p](U sonuc, U c) -> U {
        if (p->bitti) return 0;
        if (comBasarisiz(sonuc) || !c) {
            p->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        p->ctrl = comSahip::paylas(nesne(c));
        void* wv = nullptr;
        (void)p->ctrl->cagir(ctrlY::GetCoreWebView2, {&wv});
        p->wv = comSahip::devral(wv);
        if (!p->wv) {
            p->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        p->kur();
        p->hazir.gonder({});
        return 0;
    });
}

isleyici* ortamHazirIsleyicisi(std::shared_ptr<yerlesikPencere> p, isleyici* denetleyiciHazir) {
    return yeniIsleyici([p, denetleyiciHazir](U sonuc, U e) -> U {
        if (p->bitti) return 0;
        if (comBasarisiz(sonuc) || !e) {
            p->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        p->ortam = comSahip::paylas(nesne(e));
        auto r = p->ortam->cagir(ortamY::CreateController, {reinterpret_cast<U>(p->hwnd.load()), denetleyiciHazir});
        if (comBasarisiz(r)) p->hazir.gonder(std::unexpected(yerlesikYok()));
        return 0;
    });
}

// Asks the runtime for the environment with this window's own user data folder.
bool calismaZamaniniBaslat(const std::shared_ptr<yerlesikPencere>& p, OrtamIslevi ortamOlustur) {
    const std::string veriYolu = yolBirlestir({veriKlasoru, "WebView2-" + p->ayar.Profil});
    (void)klasorOlustur(veriYolu);
    auto* ortamHazir = ortamHazirIsleyicisi(p, denetleyiciHazirIsleyicisi(p));
    return SUCCEEDED(ortamOlustur(nullptr, genis(veriYolu).c_str(), nullptr, ortamHazir));
}

// Pumps messages until the handlers report, at most the readiness limit.
YerlesikSonuc hazirligiBekle(yerlesikPencere& p) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(hazirlikSiniriMs.load());
    for (;;) {
        if (auto s = p.hazir.dene()) return *s;
        if (std::chrono::steady_clock::now() >= son) return std::unexpected(yerlesikYok());
        birMesaj(pompaAdimi);
    }
}

// The page-script runner for sayfayaGonder; scripts run on the window thread.
void betikCalistiriciKur(const std::shared_ptr<yerlesikPencere>& p) {
    std::weak_ptr<yerlesikPencere> zayif = p;
    betikCalistiriciAyarla([zayif](const std::string& betik) {
        if (auto q = zayif.lock())
            q->uiDa([q, betik] {
                if (q->wv) (void)q->wv->cagir(wvY::ExecuteScript, {betik, bos});
            });
    });
}

void gosterVeAc(yerlesikPencere& p) {
    HWND h = tutamak(p);
    p.sistemMenusuKur();
    p.tamEkranUygula(tamEkranTercihi(p.ayar));
    if (!p.tamEkran) ShowWindow(h, SW_MAXIMIZE);
    SetForegroundWindow(h);
    if (tepsiUrunu() && p.ayar.Profil == "uygulama") p.tepsiEkle();
    (void)p.ctrl->cagir(ctrlY::PutIsVisible, {evet});
    (void)p.wv->cagir(wvY::Navigate, {p.ayar.Adres});
    gunluk("yerleşik pencere açıldı (WebView2)");
}

// ---- window procedure ------------------------------------------------------------------------

LRESULT pencereKapatIstegi(yerlesikPencere& p, HWND h) {
    if (!tepsiUrunu() || p.cikis || p.ayar.Profil != "uygulama") {
        DestroyWindow(h);
        return 0;
    }
    if (!p.tepside) p.tepsiEkle();
    ShowWindow(h, SW_HIDE);
    if (!p.ipucu) {
        p.ipucu = true;
        p.balon(etkinUrun().Ad + " çalışmaya devam ediyor",
                "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ tıklayıp "
                "Çıkış'ı seçin.");
    }
    return 0;
}

LRESULT CALLBACK wndProc(HWND h, UINT m, WPARAM a, LPARAM b) {
    try {
        auto p = etkinPencere.load();
        if (!p || tutamak(*p) != h) return DefWindowProcW(h, m, a, b);
        switch (m) {
            case WM_DESTROY:
                p->tepsiKaldir();
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::Close);
                PostQuitMessage(0);
                return 0;
            case WM_MOVE:
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::NotifyParentWindowPositionChanged);
                break;
            case WM_SIZE:
                p->boyutla();
                return 0;
            case WM_SETFOCUS:
                if (p->ctrl) (void)p->ctrl->cagir(ctrlY::MoveFocus, {0});
                break;
            case WM_CLOSE:
                return pencereKapatIstegi(*p, h);
            case WM_ENDSESSION:
                if (a) {
                    std::error_code ec;
                    std::filesystem::remove(yol(yolBirlestir({veriKlasoru, calisiyorIsareti})), ec);
                }
                break;
            case WM_KEYDOWN:
                if (a == f11) {
                    if (!p->ayar.Kiosk) p->tamEkranUygula(!p->tamEkran);
                    return 0;
                }
                break;
            case WM_SYSCOMMAND:
                if ((a & 0xFFF0) == tamEkranKomutu) {
                    if (!p->ayar.Kiosk) p->tamEkranUygula(!p->tamEkran);
                    return 0;
                }
                if ((a & 0xFFF0) == ayarlarKomutu) {
                    sayfayaGonder(json{{"olay", "ayarlar"}});
                    return 0;
                }
                break;
            case kuyrukMesaji:
                p->kuyruguCalistir();
                return 0;
            case tepsiMesaji:
                p->tepsiOlayi(static_cast<std::intptr_t>(b));
                return 0;
        }
        return DefWindowProcW(h, m, a, b);
    } catch (...) {
        return 0;
    }
}

// Clears the published window on every way out of the run.
struct EtkinTemizle {
    ~EtkinTemizle() { etkinPencere.store(nullptr); }
};

// A start that failed after the window was made: the window goes, its messages are handled.
YerlesikSonuc basarisizBaslangic(yerlesikPencere& p, YerlesikSonuc neden) {
    DestroyWindow(tutamak(p));
    mesajlariBosalt();
    p.comBirak();
    return neden;
}

}  // namespace

std::shared_ptr<yerlesikPencere> etkinPencereAl() { return etkinPencere.load(); }

void yerlesikPencere::uiDa(std::function<void()> is) {
    {
        std::lock_guard l(kuyrukKlt);
        kuyruk.push_back(std::move(is));
    }
    PostMessageW(static_cast<HWND>(hwnd.load()), kuyrukMesaji, 0, 0);
}

void yerlesikPencere::kuyruguCalistir() {
    std::vector<std::function<void()>> al;
    {
        std::lock_guard l(kuyrukKlt);
        al.swap(kuyruk);
    }
    for (auto& f : al) try {
            if (f) f();
        } catch (...) {
        }
}

void yerlesikPencere::boyutla() {
    if (!ctrl) return;
    RECT r{};
    GetClientRect(tutamak(*this), &r);
    rect k{r.left, r.top, r.right, r.bottom};
    (void)ctrl->cagir(ctrlY::PutBounds, {&k});
}

void yerlesikPencere::kur() { webGorunumuKur(*this); }

void yerlesikPencere::comBirak() {
    bitti = true;
    wv.birak();
    ctrl.birak();
    ortam.birak();
}

bool yerlesikDestekli() { return true; }

YerlesikSonuc yerlesikCalistir(const PencereAyar& ayar) {
    OrtamIslevi ortamOlustur = yukleyiciBul();
    if (!ortamOlustur) return std::unexpected(yerlesikYok());
    surecHazirla();

    auto p = std::make_shared<yerlesikPencere>();
    p->ayar = ayar;
    etkinPencere.store(p);
    EtkinTemizle temizle;

    if (!pencereOlustur(*p)) return std::unexpected(yerlesikYok());
    if (!calismaZamaniniBaslat(p, ortamOlustur)) {
        p->bitti = true;
        DestroyWindow(tutamak(*p));
        return std::unexpected(yerlesikYok());
    }
    if (auto r = hazirligiBekle(*p); !r) return basarisizBaslangic(*p, r);

    betikCalistiriciKur(p);
    gosterVeAc(*p);
    mesajDongusu();

    betikCalistiriciAyarla(nullptr);
    seriHepsiniKapat();
    p->comBirak();
    return {};
}

bool uiDa(std::function<void()> is) {
    auto p = etkinPencere.load();
    if (!p) return false;
    p->uiDa(std::move(is));
    return true;
}

void oneGetirIstegi() {
    uiDa([] {
        if (auto p = etkinPencereAl()) p->one();
    });
}

void pencereKapat() {
    if (auto p = etkinPencere.load(); p && p->hwnd.load()) {
        p->cikis = true;
        PostMessageW(tutamak(*p), WM_CLOSE, 0, 0);
    }
    tarayiciKapat();
}

void disAc(const std::string& adres) {
    if (auto yerine = test::disAcKancasi.al()) {
        yerine(adres);
        return;
    }
    (void)ShellExecuteW(nullptr, L"open", genis(adres).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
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

namespace test {

Kanca<void(const std::string&)> disAcKancasi;

void hazirlikSiniriAyarla(std::chrono::milliseconds sure) { hazirlikSiniriMs = sure.count(); }
void* etkinPencereTutamagi() {
    auto p = etkinPencere.load();
    return p ? p->hwnd.load() : nullptr;
}
int pencereSinifiKayitSayisi() { return sinifKayitlari.load(); }

}  // namespace test

}  // namespace kavlen
