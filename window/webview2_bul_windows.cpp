// Finding the WebView2 runtime: the loader DLL beside the program, or the installed
// Evergreen runtime through its EdgeUpdate registration.
#include <windows.h>
#include <objbase.h>

#include <cwchar>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/windows_yardim.hpp"
#include "window/webview2_windows.hpp"

namespace kavlen {

namespace {

constexpr const char* yukleyiciAdi = "WebView2Loader.dll";
constexpr const char* yukleyiciIslevi = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* surumIslevi = "GetAvailableCoreWebView2BrowserVersionString";
constexpr const char* calismaZamaniIslevi = "CreateWebViewEnvironmentWithOptionsInternal";
// The stable channel of the Evergreen runtime.
constexpr const wchar_t* istemciAnahtari =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* istemciDurumAnahtari =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const char* calismaZamaniDll = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr int kurulmusCalismaZamani = 0;  // as opposed to a fixed-version copy
constexpr DWORD enUzunDeger = 4096;

using SurumIslevi = HRESULT(__stdcall*)(const wchar_t*, wchar_t**);

// A text value of the registry; empty when missing or not text.
std::string kayitMetni(HKEY kok, const wchar_t* anahtar, const wchar_t* ad) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(kok, anahtar, 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS) return {};
    DWORD tur = 0, boyut = 0;
    std::wstring v;
    if (RegQueryValueExW(k, ad, nullptr, &tur, nullptr, &boyut) == ERROR_SUCCESS && tur == REG_SZ && boyut > 0 &&
        boyut <= enUzunDeger) {
        v.resize(boyut / sizeof(wchar_t) + 1);
        if (RegQueryValueExW(k, ad, nullptr, nullptr, reinterpret_cast<BYTE*>(v.data()), &boyut) != ERROR_SUCCESS)
            v.clear();
        v.resize(wcsnlen(v.c_str(), v.size()));
    }
    RegCloseKey(k);
    return dar(v);
}

std::optional<WebView2Girisi> yukleyiciyiBul() {
    const std::string yukleyici = yolBirlestir({programKlasoru, yukleyiciAdi});
    if (!dosyaVar(yukleyici)) return std::nullopt;
    HMODULE m = LoadLibraryW(genis(yukleyici).c_str());
    if (!m) return std::nullopt;
    WebView2Girisi g;
    g.yukleyici = reinterpret_cast<WebView2Girisi::Yukleyici>(reinterpret_cast<void*>(GetProcAddress(m, yukleyiciIslevi)));
    if (!g.yukleyici) return std::nullopt;
    if (auto surum = reinterpret_cast<SurumIslevi>(reinterpret_cast<void*>(GetProcAddress(m, surumIslevi)))) {
        wchar_t* s = nullptr;
        if (SUCCEEDED(surum(nullptr, &s)) && s) g.surum = dar(s);
        CoTaskMemFree(s);
    }
    g.nereden = "program klasöründeki yükleyici";
    return g;
}

// The runtime registered per machine, else per user: its version, its version folder and the
// entry point of the runtime's own DLL in it.
std::optional<WebView2Girisi> kurulumuBul() {
    struct Kayit {
        HKEY kok;
        const char* ad;
        const char* kokDegiskeni;  // where the installer puts it by default
    };
    const Kayit kayitlar[] = {
        {HKEY_LOCAL_MACHINE, "makine", "ProgramFiles(x86)"},
        {HKEY_CURRENT_USER, "kullanıcı", "LOCALAPPDATA"},
    };
    for (const auto& k : kayitlar) {
        std::string surum = kayitMetni(k.kok, istemciAnahtari, L"pv");
        // An uninstalled runtime leaves its key with an empty or zero version.
        if (surum.empty() || surum == "0.0.0.0" || surum.find_first_of("\\/") != std::string::npos) continue;
        std::string konum = kayitMetni(k.kok, istemciAnahtari, L"location");
        std::string kokKlasor = ortamDegiskeni(k.kokDegiskeni);
        const std::string klasorler[] = {
            kayitMetni(k.kok, istemciDurumAnahtari, L"EBWebView"),
            konum.empty() ? std::string() : yolBirlestir({konum, surum}),
            kokKlasor.empty() ? std::string()
                              : yolBirlestir({kokKlasor, "Microsoft", "EdgeWebView", "Application", surum}),
        };
        for (const auto& klasor : klasorler) {
            if (klasor.empty()) continue;
            std::string dll = yolBirlestir({klasor, calismaZamaniDll});
            if (!dosyaVar(dll)) continue;
            HMODULE m = LoadLibraryExW(genis(dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (!m) {
                gunluk("WebView2 çalışma zamanı yüklenemedi: %s", dll.c_str());
                continue;
            }
            WebView2Girisi g;
            g.calismaZamani = reinterpret_cast<WebView2Girisi::CalismaZamani>(
                reinterpret_cast<void*>(GetProcAddress(m, calismaZamaniIslevi)));
            if (!g.calismaZamani) {
                gunluk("WebView2 çalışma zamanında giriş noktası yok: %s", dll.c_str());
                continue;
            }
            g.surum = surum;
            g.nereden = std::string("kurulu çalışma zamanı (") + k.ad + ", " + klasor + ")";
            return g;
        }
    }
    return std::nullopt;
}

}  // namespace

long WebView2Girisi::ortamIste(const wchar_t* veri, void* isleyici) const {
    if (yukleyici) return yukleyici(nullptr, veri, nullptr, isleyici);
    if (calismaZamani) return calismaZamani(true, kurulmusCalismaZamani, veri, nullptr, isleyici);
    return E_FAIL;
}

std::optional<WebView2Girisi> webView2Bul() {
    if (auto g = yukleyiciyiBul()) return g;
    return kurulumuBul();
}

}  // namespace kavlen
