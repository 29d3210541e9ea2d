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
constexpr int olaganGenislik = 1366;
constexpr int olaganYukseklik = 820;
constexpr const char* yukleyiciAdi = "WebView2Loader.dll";
constexpr const char* yukleyiciIslevi = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* ekTarayiciArgumanlari =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";

// Slots of the runtime's interfaces.
namespace ortamY {
constexpr unsigned AddRef = 1, CreateController = 3;
}
namespace ctrlY {
constexpr unsigned AddRef = 1, PutIsVisible = 4, PutBounds = 6, MoveFocus = 12, AddAcceleratorKeyPressed = 19,
                   NotifyParentWindowPositionChanged = 23, Close = 24, GetCoreWebView2 = 25;
}
namespace wvY {
constexpr unsigned AddRef = 1, GetSettings = 3, Navigate = 5, AddScriptOnDocumentCreated = 27, ExecuteScript = 29,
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
constexpr std::uint32_t f11 = 0x7A;

std::atomic<std::shared_ptr<yerlesikPencere>> etkinPencere;
std::atomic<long long> hazirlikSiniriMs{std::chrono::milliseconds(hazirlikSiniriOlagan).count()};
std::atomic<int> sinifKayitlari{0};
std::once_flag sinifBir;

std::mutex disAcKilidi;
std::function<void(const std::string&)> disAcYakalayici;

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

void sinifiKaydet(HINSTANCE ornek) {
    std::call_once(sinifBir, [ornek] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof(c);
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = wndProc;
        c.hInstance = ornek;
        c.hIcon = LoadIconW(ornek, MAKEINTRESOURCEW(1));
        c.hIconSm = c.hIcon;
        c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        c.lpszClassName = reinterpret_cast<const wchar_t*>(pencereSinifi.c_str());
        (void)RegisterClassExW(&c);
        ++sinifKayitlari;
    });
}

void sayfaIletisiniBaslat(std::string metin) try {
    std::thread([metin = std::move(metin)] {
        try {
            sayfaIletisi(
                metin,
                [] {
                    uiDa([] {
                        if (auto p = etkinPencereAl()) p->tamEkranDegistir();
                    });
                },
                [] { pencereKapat(); });
        } catch (...) {
        }
    }).detach();
} catch (const std::system_error& e) {
    gunluk("sayfa iletisi için görev başlatılamadı: %s", e.what());
}

// Settings, user agent, bridge script and the four event handlers.
void webGorunumuKur(yerlesikPencere& p) {
    comNesne* wv = p.wv;
    void* ayarP = nullptr;
    (void)wv->cagir(wvY::GetSettings, {reinterpret_cast<void**>(&ayarP)});
    if (auto* ay = static_cast<comNesne*>(ayarP)) {
        (void)ay->cagir(ayarY::PutAreDevToolsEnabled, {hayir});
        (void)ay->cagir(ayarY::PutIsStatusBarEnabled, {hayir});
        (void)ay->cagir(ayarY::PutIsZoomControlEnabled, {evet});
        (void)ay->cagir(ayarY::PutAreBrowserAcceleratorKeysEnabled, {hayir});
        void* ua = nullptr;
        auto r = ay->cagir(ayarY::GetUserAgent, {&ua});
        if (!comBasarisiz(r)) {
            std::string m = comMetin(ua);
            if (!m.empty())
                (void)ay->cagir(ayarY::PutUserAgent,
                                {m + " KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")"});
        } else if (ua) {
            (void)comMetin(ua);
        }
    }

    (void)wv->cagir(wvY::AddScriptOnDocumentCreated, {kopruBetigiUret(), bos});

    auto* mesaj = yeniIsleyici([](U, U arg) -> U {
        void* j = nullptr;
        (void)nesne(arg)->cagir(argY::MesajJson, {&j});
        sayfaIletisiniBaslat(comMetin(j));
        return 0;
    });
    std::string taban = p.ayar.Adres;
    auto* yeni = yeniIsleyici([taban](U, U arg) -> U {
        void* u = nullptr;
        (void)nesne(arg)->cagir(argY::YeniUri, {&u});
        std::string adres = comMetin(u);
        if (disAdresMi(taban, adres)) {
            disAc(adres);
            (void)nesne(arg)->cagir(argY::YeniHandled, {evet});
        }
        return 0;
    });
    auto* kapat = yeniIsleyici([](U, U) -> U {
        pencereKapat();
        return 0;
    });
    auto* tus = yeniIsleyici([](U, U arg) -> U {
        std::uint32_t tur = 1, kod = 0;
        (void)nesne(arg)->cagir(argY::TusTuru, {&tur});
        (void)nesne(arg)->cagir(argY::TusKodu, {&kod});
        if (tur == tusBasildi && kod == f11) {
            (void)nesne(arg)->cagir(argY::TusHandled, {evet});
            uiDa([] {
                if (auto p = etkinPencereAl()) p->tamEkranDegistir();
            });
        }
        return 0;
    });
    (void)wv->cagir(wvY::AddWebMessageReceived, {mesaj, &belirtec});
    (void)wv->cagir(wvY::AddNewWindowRequested, {yeni, &belirtec});
    (void)wv->cagir(wvY::AddWindowCloseRequested, {kapat, &belirtec});
    (void)p.ctrl->cagir(ctrlY::AddAcceleratorKeyPressed, {tus, &belirtec});
    p.boyutla();
}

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

bool yerlesikDestekli() { return true; }

YerlesikSonuc yerlesikCalistir(const PencereAyar& ayar) {
    const std::string yukleyici = yolBirlestir({programKlasoru, yukleyiciAdi});
    if (!dosyaVar(yukleyici)) return std::unexpected(yerlesikYok());
    HMODULE kutuphane = LoadLibraryW(genis(yukleyici).c_str());
    if (!kutuphane) return std::unexpected(yerlesikYok());
    auto ortamOlustur = reinterpret_cast<OrtamIslevi>(reinterpret_cast<void*>(GetProcAddress(kutuphane, yukleyiciIslevi)));
    if (!ortamOlustur) return std::unexpected(yerlesikYok());

    // Looked up at run time: Windows 10 before 1703 lacks it, and an import would stop the program loading.
    using DpiIslevi = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto dpi = reinterpret_cast<DpiIslevi>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))))
        (void)dpi(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", genis(ekTarayiciArgumanlari).c_str());
    HINSTANCE ornek = GetModuleHandleW(nullptr);
    sinifiKaydet(ornek);

    auto p = std::make_shared<yerlesikPencere>();
    p->ayar = ayar;
    etkinPencere.store(p);
    EtkinTemizle temizle;

    std::string baslik = ayar.Baslik.empty() ? etkinUrun().Ad : ayar.Baslik;
    int gen = ayar.Genislik ? ayar.Genislik : olaganGenislik;
    int yuk = ayar.Genislik ? ayar.Yukseklik : olaganYukseklik;
    HWND h = CreateWindowExW(0, reinterpret_cast<const wchar_t*>(pencereSinifi.c_str()), genis(baslik).c_str(),
                             WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, gen, yuk, nullptr, nullptr, ornek,
                             nullptr);
    if (!h) return std::unexpected(yerlesikYok());
    p->hwnd.store(h);
    BOOL koyu = TRUE;
    (void)DwmSetWindowAttribute(h, 20, &koyu, sizeof(koyu));

    const std::string veriYolu = yolBirlestir({veriKlasoru, "WebView2-" + ayar.Profil});
    (void)klasorOlustur(veriYolu);

    // The handlers keep the record: the runtime may still call them after a failed start.
    std::shared_ptr<yerlesikPencere> ham = p;
    auto* denetleyiciHazir = yeniIsleyici([ham](U sonuc, U c) -> U {
        if (comBasarisiz(sonuc) || !c) {
            ham->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        ham->ctrl = nesne(c);
        (void)ham->ctrl->cagir(ctrlY::AddRef);
        void* wv = nullptr;
        (void)ham->ctrl->cagir(ctrlY::GetCoreWebView2, {&wv});
        if (!wv) {
            ham->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        ham->wv = static_cast<comNesne*>(wv);
        (void)ham->wv->cagir(wvY::AddRef);
        ham->kur();
        ham->hazir.gonder({});
        return 0;
    });
    auto* ortamHazir = yeniIsleyici([ham, h, denetleyiciHazir](U sonuc, U e) -> U {
        if (comBasarisiz(sonuc) || !e) {
            ham->hazir.gonder(std::unexpected(yerlesikYok()));
            return 0;
        }
        (void)nesne(e)->cagir(ortamY::AddRef);
        auto r = nesne(e)->cagir(ortamY::CreateController, {reinterpret_cast<U>(h), denetleyiciHazir});
        if (comBasarisiz(r)) ham->hazir.gonder(std::unexpected(yerlesikYok()));
        return 0;
    });

    HRESULT hr = ortamOlustur(nullptr, genis(veriYolu).c_str(), nullptr, ortamHazir);
    if (FAILED(hr)) {
        DestroyWindow(h);
        return std::unexpected(yerlesikYok());
    }

    const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(hazirlikSiniriMs.load());
    for (;;) {
        if (auto s = p->hazir.dene()) {
            if (!*s) {
                DestroyWindow(h);
                mesajlariBosalt();
                return std::unexpected(s->error());
            }
            break;
        }
        if (std::chrono::steady_clock::now() >= son) {
            DestroyWindow(h);
            mesajlariBosalt();
            return std::unexpected(yerlesikYok());
        }
        birMesaj(pompaAdimi);
    }

    std::weak_ptr<yerlesikPencere> zayif = p;
    betikCalistiriciAyarla([zayif](const std::string& betik) {
        if (auto q = zayif.lock())
            q->uiDa([q, betik] {
                if (q->wv) (void)q->wv->cagir(wvY::ExecuteScript, {betik, bos});
            });
    });

    p->sistemMenusuKur();
    p->tamEkranUygula(tamEkranTercihi(ayar));
    if (!p->tamEkran) ShowWindow(h, SW_MAXIMIZE);
    SetForegroundWindow(h);
    if (tepsiUrunu() && ayar.Profil == "uygulama") p->tepsiEkle();
    (void)p->ctrl->cagir(ctrlY::PutIsVisible, {evet});
    (void)p->wv->cagir(wvY::Navigate, {ayar.Adres});
    gunluk("yerleşik pencere açıldı (WebView2)");

    MSG m;
    for (;;) {
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0 || r == -1) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }

    betikCalistiriciAyarla(nullptr);
    seriHepsiniKapat();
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
    {
        std::lock_guard l(disAcKilidi);
        if (disAcYakalayici) {
            disAcYakalayici(adres);
            return;
        }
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

std::string tarayiciBul() {
    struct Aday {
        const char* degisken;
        const char* yol;
    };
    // Edge before Chrome; Chrome's 64-bit folder before the 32-bit one, per-user last.
    static constexpr Aday adaylar[] = {
        {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
        {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
        {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
    };
    for (const auto& a : adaylar) {
        std::string kok = ortamDegiskeni(a.degisken);
        if (kok.empty()) continue;
        std::string y = yolBirlestir({kok, a.yol});
        std::error_code ec;
        if (std::filesystem::exists(yol(y), ec)) return y;
    }
    return {};
}

bool tarayiciYoneticiMi() { return false; }

namespace test {

void hazirlikSiniriAyarla(std::chrono::milliseconds sure) { hazirlikSiniriMs = sure.count(); }
void disAcYakala(std::function<void(const std::string&)> f) {
    std::lock_guard l(disAcKilidi);
    disAcYakalayici = std::move(f);
}
void* etkinPencereTutamagi() {
    auto p = etkinPencere.load();
    return p ? p->hwnd.load() : nullptr;
}
int pencereSinifiKayitSayisi() { return sinifKayitlari.load(); }

}  // namespace test

}  // namespace kavlen
