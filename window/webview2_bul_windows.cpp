// Finding the WebView2 runtime: the loader DLL beside the program, or else the runtime itself,
// looked up the way Microsoft's loader documents it: a browser folder named by
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, a fixed-version runtime shipped beside the program, then
// the installed runtimes by channel (stable, beta, dev, canary), per user before per machine,
// each only from the minimum version on.
#include <windows.h>
#include <objbase.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/windows_yardim.hpp"
#include "window/webview2_windows.hpp"

namespace kavlen {

namespace {

constexpr const char* yukleyiciIslevi = "CreateCoreWebView2EnvironmentWithOptions";
constexpr const char* surumIslevi = "GetAvailableCoreWebView2BrowserVersionString";
constexpr const char* calismaZamaniIslevi = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr const char* calismaZamaniDll = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr const char* tarayiciKlasoruDegiskeni = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr const wchar_t* webView2ArgumanDegiskeni = L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
// The fixed-version runtime beside the program: a folder of this name, or the folder name
// Microsoft's fixed-version package unpacks to.
constexpr const char* sabitKlasor = "WebView2";
constexpr const char* sabitKlasorOneki = "Microsoft.WebView2.FixedVersionRuntime.";
constexpr int kurulmusCalismaZamani = 0, sabitCalismaZamani = 1;
constexpr DWORD enUzunDeger = 4096;
constexpr auto yenidenAramaOlagan = std::chrono::milliseconds(500);
std::atomic<long long> yenidenAramaMs{yenidenAramaOlagan.count()};

// EdgeUpdate's client ids, most stable first, and where each installs by default.
struct Kanal {
    const char* ad;
    const wchar_t* kimlik;
    const char* klasor;
};
constexpr Kanal kanallar[] = {
    {"kararlı", L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "EdgeWebView"},
    {"beta", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "Edge Beta"},
    {"dev", L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "Edge Dev"},
    {"canary", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "Edge SxS"},
};

using SurumIslevi = HRESULT(__stdcall*)(const wchar_t*, wchar_t**);

// A text value of the registry; empty when missing or not text.
std::string kayitMetni(HKEY kok, const std::wstring& anahtar, const wchar_t* ad) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(kok, anahtar.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS) return {};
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

std::optional<WebView2Girisi> yukleyiciyiBul(const Yerler& y) {
    const std::string yukleyici = y.webview2Yukleyici();
    if (!dosyaVar(yukleyici)) return std::nullopt;
    HMODULE m = LoadLibraryW(genis(yukleyici).c_str());
    if (!m) {
        gunluk("WebView2 yükleyicisi yüklenemedi: %s", yukleyici.c_str());
        return std::nullopt;
    }
    WebView2Girisi g;
    g.yukleyici = reinterpret_cast<WebView2Girisi::Yukleyici>(reinterpret_cast<void*>(GetProcAddress(m, yukleyiciIslevi)));
    if (!g.yukleyici) {
        gunluk("WebView2 yükleyicisinde giriş noktası yok: %s", yukleyici.c_str());
        return std::nullopt;
    }
    if (auto surum = reinterpret_cast<SurumIslevi>(reinterpret_cast<void*>(GetProcAddress(m, surumIslevi)))) {
        wchar_t* s = nullptr;
        if (SUCCEEDED(surum(nullptr, &s)) && s) g.surum = dar(s);
        CoTaskMemFree(s);
    }
    g.nereden = "program klasöründeki yükleyici";
    return g;
}

// The runtime DLL in the version folder `klasor`, loaded; none (logged) when it is not there or
// does not load.
std::optional<WebView2Girisi> calismaZamaniYukle(const std::string& klasor, int tur, const std::string& surum,
                                                 const std::string& nereden) {
    const std::string dll = yolBirlestir({klasor, calismaZamaniDll});
    if (!dosyaVar(dll)) return std::nullopt;
    HMODULE m = LoadLibraryExW(genis(dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) {
        gunluk("WebView2 çalışma zamanı yüklenemedi: %s", dll.c_str());
        return std::nullopt;
    }
    WebView2Girisi g;
    g.calismaZamani = reinterpret_cast<WebView2Girisi::CalismaZamani>(
        reinterpret_cast<void*>(GetProcAddress(m, calismaZamaniIslevi)));
    if (!g.calismaZamani) {
        gunluk("WebView2 çalışma zamanında giriş noktası yok: %s", dll.c_str());
        return std::nullopt;
    }
    g.tur = tur;
    g.surum = surum;
    g.nereden = nereden + " (" + klasor + ")";
    return g;
}

// A version below the minimum counts as missing, with a log line naming it.
bool surumYeterli(const std::string& surum, const std::string& nerede) {
    auto s = webView2Surumu(surum);
    if (!s) return false;
    if (*s < *webView2Surumu(enDusukWebView2Surumu)) {
        gunluk("WebView2 çalışma zamanı %s eski (en az %s gerekli), kullanılmıyor: %s", surum.c_str(),
               enDusukWebView2Surumu, nerede.c_str());
        return false;
    }
    return true;
}

// The runtime in a browser folder given by name: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or the
// fixed-version copy beside the program.
std::optional<WebView2Girisi> sabitSurumuBul(const std::string& programKlasoru) {
    const std::string degisken = ortamDegiskeni(tarayiciKlasoruDegiskeni);
    if (!degisken.empty()) {
        if (auto g = calismaZamaniYukle(degisken, sabitCalismaZamani, "", std::string(tarayiciKlasoruDegiskeni)))
            return g;
        gunluk("%s bir WebView2 çalışma zamanı göstermiyor: %s", tarayiciKlasoruDegiskeni, degisken.c_str());
    }
    if (auto g = calismaZamaniYukle(yolBirlestir({programKlasoru, sabitKlasor}), sabitCalismaZamani, "",
                                    "program klasöründeki sabit sürüm"))
        return g;
    // Microsoft's fixed-version package: "<prefix><version>.<architecture>", the newest first.
    std::error_code ec;
    std::optional<std::array<unsigned, 4>> enIyi;
    std::string enIyiKlasor, enIyiSurum;
    for (const auto& e : std::filesystem::directory_iterator(yol(programKlasoru), ec)) {
        std::string ad = dar(e.path().filename().wstring());
        if (!basliyor(ad, sabitKlasorOneki) || !e.is_directory(ec)) continue;
        std::string geri = ad.substr(std::string(sabitKlasorOneki).size());
        std::string surum = geri.substr(0, geri.rfind('.'));
        auto s = webView2Surumu(surum);
        if (!s || (enIyi && *s <= *enIyi)) continue;
        enIyi = s;
        enIyiKlasor = yolBirlestir({programKlasoru, ad});
        enIyiSurum = surum;
    }
    if (enIyi && surumYeterli(enIyiSurum, enIyiKlasor))
        return calismaZamaniYukle(enIyiKlasor, sabitCalismaZamani, enIyiSurum, "program klasöründeki sabit sürüm");
    return std::nullopt;
}

// The installed runtimes: channel by channel, most stable first; in each, the user's own
// installation before the machine's.
std::optional<WebView2Girisi> kurulumuBul() {
    struct Kapsam {
        HKEY kok;
        const char* ad;
        const char* kokDegiskeni;  // where the installer puts it by default
    };
    const Kapsam kapsamlar[] = {
        {HKEY_CURRENT_USER, "kullanıcı", "LOCALAPPDATA"},
        {HKEY_LOCAL_MACHINE, "makine", "ProgramFiles(x86)"},
    };
    for (const auto& kanal : kanallar) {
        const std::wstring istemci = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + kanal.kimlik;
        const std::wstring durum = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + kanal.kimlik;
        for (const auto& k : kapsamlar) {
            std::string surum = kayitMetni(k.kok, istemci, L"pv");
            // An uninstalled runtime leaves its key with an empty or zero version.
            if (surum.empty() || surum == "0.0.0.0") continue;
            const std::string nerede = std::string("kurulu çalışma zamanı (") + kanal.ad + ", " + k.ad;
            if (!webView2Surumu(surum) || !surumYeterli(surum, nerede + ")")) continue;
            std::string konum = kayitMetni(k.kok, istemci, L"location");
            std::string kokKlasor = ortamDegiskeni(k.kokDegiskeni);
            const std::string klasorler[] = {
                kayitMetni(k.kok, durum, L"EBWebView"),
                konum.empty() ? std::string() : yolBirlestir({konum, surum}),
                kokKlasor.empty() ? std::string()
                                  : yolBirlestir({kokKlasor, "Microsoft", kanal.klasor, "Application", surum}),
            };
            for (const auto& klasor : klasorler) {
                if (klasor.empty()) continue;
                if (auto g = calismaZamaniYukle(klasor, kurulmusCalismaZamani, surum,
                                                std::string("kurulu çalışma zamanı (") + kanal.ad + ", " + k.ad + ")"))
                    return g;
            }
        }
    }
    return std::nullopt;
}

std::optional<WebView2Girisi> bir(const Yerler& y) {
    if (auto g = yukleyiciyiBul(y)) return g;
    if (auto g = sabitSurumuBul(y.program)) return g;
    return kurulumuBul();
}

}  // namespace

std::optional<std::array<unsigned, 4>> webView2Surumu(const std::string& metin) {
    std::array<unsigned, 4> s{};
    std::size_t i = 0;
    for (int parca = 0; parca < 4; ++parca) {
        if (parca > 0) {
            if (i >= metin.size() || metin[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t bas = i;
        unsigned long long v = 0;
        while (i < metin.size() && metin[i] >= '0' && metin[i] <= '9' && i - bas < 9) v = v * 10 + (metin[i++] - '0');
        if (i == bas) return std::nullopt;
        s[parca] = static_cast<unsigned>(v);
    }
    if (i != metin.size()) return std::nullopt;
    return s;
}

long WebView2Girisi::ortamIste(const wchar_t* veri, void* isleyici) const {
    if (yukleyici) return yukleyici(nullptr, veri, nullptr, isleyici);
    if (calismaZamani) return calismaZamani(true, tur, veri, nullptr, isleyici);
    return E_FAIL;
}

std::optional<WebView2Girisi> webView2Bul(const Yerler& y) {
    if (auto g = bir(y)) return g;
    // A runtime in the middle of an update has its version folder replaced for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(yenidenAramaMs.load()));
    if (auto g = bir(y)) return g;
    gunluk("WebView2 çalışma zamanı bulunamadı");
    return std::nullopt;
}

std::string webView2HataAdi(std::uint32_t hr) {
    char kod[16];
    std::snprintf(kod, sizeof kod, "0x%08X", static_cast<unsigned>(hr));
    const char* ad = nullptr;
    switch (hr) {
        case 0x80004004u: ad = "iptal edildi (E_ABORT)"; break;
        case 0x8007139Fu: ad = "WebView2 profili başka bir süreçte kullanılıyor"; break;
        case 0x80070005u: ad = "erişim reddedildi"; break;
        case 0x80070002u:
        case 0x80070003u: ad = "WebView2 çalışma zamanı bulunamadı"; break;
        case 0x8007000Eu: ad = "bellek yetmedi"; break;
        case 0x80004002u: ad = "çalışma zamanı istenen arayüzü vermedi"; break;
        default: break;
    }
    return ad ? std::string(ad) + " (" + kod + ")" : std::string("hata ") + kod;
}

void webView2ArgumanlariniKoy(const std::string& bizim) {
    static std::mutex kilit;
    static std::string koydugumuz;
    static std::optional<std::string> ozgun;
    std::lock_guard l(kilit);
    wchar_t tampon[enUzunDeger] = {};
    DWORD n = GetEnvironmentVariableW(webView2ArgumanDegiskeni, tampon, enUzunDeger);
    std::optional<std::string> simdi;
    if (n > 0 && n < enUzunDeger) simdi = dar(tampon);
    // What is there now is the administrator's, unless it is what we put there ourselves.
    if (!simdi || *simdi != koydugumuz) ozgun = simdi && !simdi->empty() ? simdi : std::nullopt;
    koydugumuz = ozgun ? *ozgun + " " + bizim : bizim;
    SetEnvironmentVariableW(webView2ArgumanDegiskeni, genis(koydugumuz).c_str());
    yalnizBuSurecte(dar(webView2ArgumanDegiskeni), ozgun);
}

namespace test {
void webView2YenidenAramaAyarla(std::chrono::milliseconds sure) { yenidenAramaMs = sure.count(); }
}  // namespace test

}  // namespace kavlen
