// Stand-in for the WebView2 loader and runtime objects.
//
// SahteSenaryo("a,b") chooses how it behaves:
//   yukleyici    the loader export fails
//   ortam        the environment is reported as failed
//   once_hata    failure is reported, and right after it a ready environment
//   denetleyici  controller creation returns a failure
//   webview      the controller has no web view
//   sessiz       the environment never answers
//   ua_hata      reading the user agent fails
// SahteKayit() returns every call, one line each; SahteTetikle(kind, value) delivers an
// event to the handler the host registered ("mesaj", "yenipencere", "kapat", "tus" with
// the key code as value) and returns whether the host marked it handled.
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using U = std::uintptr_t;
constexpr int yuvaSayisi = 128;

std::mutex kilit;
std::vector<std::string> kayit;
std::set<std::string> senaryo;
std::map<UINT_PTR, std::function<void()>> zamanlayicilar;

std::string dar(const wchar_t* s) {
    if (!s) return "(null)";
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string r(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, r.data(), n, nullptr, nullptr);
    return r;
}

wchar_t* comKopya(const std::wstring& s) {
    auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    return p;
}

void yaz(std::string s) {
    std::lock_guard l(kilit);
    kayit.push_back(std::move(s));
}

bool var(const char* s) {
    std::lock_guard l(kilit);
    return senaryo.count(s) > 0;
}

// Runs `f` later on this thread, from its message pump, as the runtime does.
void sonra(std::function<void()> f) {
    UINT_PTR id = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR i, DWORD) {
        KillTimer(nullptr, i);
        std::function<void()> g;
        {
            std::lock_guard l(kilit);
            auto it = zamanlayicilar.find(i);
            if (it == zamanlayicilar.end()) return;
            g = std::move(it->second);
            zamanlayicilar.erase(it);
        }
        g();
    });
    std::lock_guard l(kilit);
    zamanlayicilar[id] = std::move(f);
}

// An object is a pointer to its table; unfilled slots record their number and fail.
struct Nesne {
    Nesne(void** t, const char* a) : vtbl(t), ad(a) {}
    void** vtbl;
    const char* ad;
    bool handled = false;
    std::wstring deger;
    std::uint32_t tur = 0, tus = 0;
};

template <int N>
U __stdcall doldurulmamis(Nesne* o) {
    yaz(std::string(o->ad) + ".yuva" + std::to_string(N));
    return static_cast<U>(static_cast<std::uint32_t>(E_NOTIMPL));
}

template <int... N>
void bosDoldur(void** t, std::integer_sequence<int, N...>) {
    ((t[N] = reinterpret_cast<void*>(&doldurulmamis<N>)), ...);
}

void** tablo(std::initializer_list<std::pair<int, void*>> yuvalar) {
    void** t = new void*[yuvaSayisi];
    bosDoldur(t, std::make_integer_sequence<int, yuvaSayisi>{});
    t[0] = reinterpret_cast<void*>(+[](Nesne* o, const void*, void** cikis) -> U {
        if (cikis) *cikis = o;
        return 0;
    });
    t[2] = reinterpret_cast<void*>(+[](Nesne*) -> U { return 1; });
    t[1] = reinterpret_cast<void*>(+[](Nesne* o) -> U {
        yaz(std::string(o->ad) + ".AddRef");
        return 2;
    });
    for (auto [y, f] : yuvalar) t[y] = f;
    return t;
}

template <class F>
void* fp(F f) {
    return reinterpret_cast<void*>(+f);
}

// A host callback object: table slot 3 is Invoke(object, first, second).
U cagir(void* isleyici, U a, U b) {
    auto f = reinterpret_cast<U(__stdcall*)(void*, U, U)>((*static_cast<void***>(isleyici))[3]);
    return f(isleyici, a, b);
}

void* mesajIsleyici = nullptr;
void* yeniIsleyici = nullptr;
void* kapatIsleyici = nullptr;
void* tusIsleyici = nullptr;

std::string bool_(U v) { return static_cast<int>(v) ? "1" : "0"; }

Nesne* ayarlar() {
    static Nesne n{tablo({
                       {10, fp([](Nesne*, U v) -> U { return yaz("Ayar.put_IsStatusBarEnabled " + bool_(v)), 0; })},
                       {12, fp([](Nesne*, U v) -> U { return yaz("Ayar.put_AreDevToolsEnabled " + bool_(v)), 0; })},
                       {18, fp([](Nesne*, U v) -> U { return yaz("Ayar.put_IsZoomControlEnabled " + bool_(v)), 0; })},
                       {21, fp([](Nesne*, wchar_t** c) -> U {
                            yaz("Ayar.get_UserAgent");
                            if (var("ua_hata")) return static_cast<std::uint32_t>(E_FAIL);
                            *c = comKopya(L"Mozilla/5.0 Sahte");
                            return 0;
                        })},
                       {22, fp([](Nesne*, const wchar_t* s) -> U { return yaz("Ayar.put_UserAgent " + dar(s)), 0; })},
                       {24, fp([](Nesne*, U v) -> U {
                            return yaz("Ayar.put_AreBrowserAcceleratorKeysEnabled " + bool_(v)), 0;
                        })},
                   }),
                   "Ayar"};
    return &n;
}

U ekle(const char* ad, void* h, std::int64_t* belirtec, void** yer) {
    yaz(std::string("WV.") + ad);
    *yer = h;
    if (belirtec) *belirtec = 7;
    return 0;
}

Nesne* webGorunum() {
    static Nesne n{tablo({
                       {3, fp([](Nesne*, void** c) -> U {
                            yaz("WV.get_Settings");
                            *c = ayarlar();
                            return 0;
                        })},
                       {5, fp([](Nesne*, const wchar_t* s) -> U { return yaz("WV.Navigate " + dar(s)), 0; })},
                       {27, fp([](Nesne*, const wchar_t* s, void*) -> U {
                            return yaz("WV.AddScriptToExecuteOnDocumentCreated " + std::to_string(dar(s).size())), 0;
                        })},
                       {29, fp([](Nesne*, const wchar_t* s, void*) -> U { return yaz("WV.ExecuteScript " + dar(s)), 0; })},
                       {34, fp([](Nesne*, void* h, std::int64_t* t) -> U {
                            return ekle("add_WebMessageReceived", h, t, &mesajIsleyici);
                        })},
                       {44, fp([](Nesne*, void* h, std::int64_t* t) -> U {
                            return ekle("add_NewWindowRequested", h, t, &yeniIsleyici);
                        })},
                       {59, fp([](Nesne*, void* h, std::int64_t* t) -> U {
                            return ekle("add_WindowCloseRequested", h, t, &kapatIsleyici);
                        })},
                   }),
                   "WV"};
    return &n;
}

Nesne* denetleyici() {
    static Nesne n{
        tablo({
            {4, fp([](Nesne*, U v) -> U { return yaz("Ctrl.put_IsVisible " + bool_(v)), 0; })},
            {6, fp([](Nesne*, const RECT* r) -> U {
                 return yaz("Ctrl.put_Bounds " + std::to_string(r->right - r->left) + "x" +
                            std::to_string(r->bottom - r->top)),
                        0;
             })},
            {12, fp([](Nesne*, U v) -> U { return yaz("Ctrl.MoveFocus " + std::to_string(static_cast<int>(v))), 0; })},
            {19, fp([](Nesne*, void* h, std::int64_t* t) -> U {
                 yaz("Ctrl.add_AcceleratorKeyPressed");
                 tusIsleyici = h;
                 if (t) *t = 7;
                 return 0;
             })},
            {23, fp([](Nesne*) -> U { return yaz("Ctrl.NotifyParentWindowPositionChanged"), 0; })},
            {24, fp([](Nesne*) -> U { return yaz("Ctrl.Close"), 0; })},
            {25, fp([](Nesne*, void** c) -> U {
                 yaz("Ctrl.get_CoreWebView2");
                 *c = var("webview") ? nullptr : webGorunum();
                 return 0;
             })},
        }),
        "Ctrl"};
    return &n;
}

Nesne* ortam() {
    static Nesne n{tablo({
                       {3, fp([](Nesne*, HWND h, void* isleyici) -> U {
                            char t[160];
                            RECT r{};
                            GetWindowRect(h, &r);
                            wsprintfA(t, "Ortam.CreateCoreWebView2Controller %dx%d", int(r.right - r.left),
                                      int(r.bottom - r.top));
                            yaz(t);
                            if (var("denetleyici")) return static_cast<std::uint32_t>(E_FAIL);
                            sonra([isleyici] { cagir(isleyici, S_OK, reinterpret_cast<U>(denetleyici())); });
                            return 0;
                        })},
                   }),
                   "Ortam"};
    return &n;
}

// Event arguments, fresh for every delivery.
Nesne* olayArgumani(const char* ad) {
    auto* n = new Nesne{tablo({
                            {3, fp([](Nesne* o, U c) -> U {
                                 // get_Uri of new-window arguments, get_KeyEventKind of key arguments
                                 if (std::string(o->ad) == "Tus") *reinterpret_cast<std::uint32_t*>(c) = o->tur;
                                 else *reinterpret_cast<wchar_t**>(c) = comKopya(o->deger);
                                 return 0;
                             })},
                            {4, fp([](Nesne* o, U c) -> U {
                                 // get_WebMessageAsJson of message arguments, get_VirtualKey of key arguments
                                 if (std::string(o->ad) == "Tus") *reinterpret_cast<std::uint32_t*>(c) = o->tus;
                                 else *reinterpret_cast<wchar_t**>(c) = comKopya(o->deger);
                                 return 0;
                             })},
                            {6, fp([](Nesne* o, U v) -> U { return o->handled = static_cast<int>(v) != 0, 0; })},
                            {8, fp([](Nesne* o, U v) -> U { return o->handled = static_cast<int>(v) != 0, 0; })},
                        }),
                        ad};
    return n;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT __stdcall CreateCoreWebView2EnvironmentWithOptions(const wchar_t* tarayici,
                                                                                 const wchar_t* veri, void* secenek,
                                                                                 void* isleyici) {
    wchar_t ek[512] = {};
    GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", ek, 511);
    yaz("Create tarayici=" + dar(tarayici) + " secenek=" + (secenek ? "var" : "yok"));
    yaz("Create veri=" + dar(veri));
    yaz("Create ek=" + dar(ek));
    if (var("yukleyici")) return E_FAIL;
    if (var("sessiz")) return S_OK;
    bool basarisiz = var("ortam"), sonraHazir = var("once_hata");
    sonra([isleyici, basarisiz, sonraHazir] {
        if (basarisiz || sonraHazir) cagir(isleyici, static_cast<std::uint32_t>(E_FAIL), 0);
        if (!basarisiz) cagir(isleyici, S_OK, reinterpret_cast<U>(ortam()));
    });
    return S_OK;
}

__declspec(dllexport) void SahteSenaryo(const char* s) {
    std::lock_guard l(kilit);
    senaryo.clear();
    kayit.clear();
    std::string t = s ? s : "";
    std::size_t i = 0;
    while (i <= t.size()) {
        std::size_t j = t.find(',', i);
        if (j == std::string::npos) j = t.size();
        if (j > i) senaryo.insert(t.substr(i, j - i));
        i = j + 1;
    }
}

__declspec(dllexport) const char* SahteKayit() {
    static std::string son;
    std::lock_guard l(kilit);
    son.clear();
    for (const auto& k : kayit) son += k + "\n";
    return son.c_str();
}

__declspec(dllexport) int SahteTetikle(const char* tur, const wchar_t* deger) {
    std::string t = tur;
    void* h = nullptr;
    Nesne* a = nullptr;
    if (t == "mesaj") h = mesajIsleyici, a = olayArgumani("Mesaj");
    else if (t == "yenipencere") h = yeniIsleyici, a = olayArgumani("Yeni");
    else if (t == "kapat") h = kapatIsleyici, a = olayArgumani("Kapat");
    else if (t == "tus") {
        h = tusIsleyici, a = olayArgumani("Tus");
        a->tur = 0;
        a->tus = static_cast<std::uint32_t>(wcstoul(deger ? deger : L"0", nullptr, 16));
    }
    if (!h || !a) return -1;
    if (deger) a->deger = deger;
    cagir(h, reinterpret_cast<U>(webGorunum()), reinterpret_cast<U>(a));
    return a->handled ? 1 : 0;
}

}  // extern "C"
