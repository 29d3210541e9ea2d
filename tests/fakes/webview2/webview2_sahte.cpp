// Stand-in for the WebView2 loader and runtime objects, as strict as the real runtime about
// the rules the host must keep. The same DLL serves as WebView2Loader.dll beside the program
// and as the installed runtime's EBWebView\x64\EmbeddedBrowserWebView.dll.
//
// SahteSenaryo("a,b") chooses how it behaves:
//   yukleyici    the loader export fails
//   ortam        the environment is reported as failed
//   once_hata    failure is reported, and right after it a ready environment
//   denetleyici  controller creation returns a failure
//   webview      the controller has no web view
//   sessiz       the environment never answers
//   ua_hata      reading the user agent fails
//   eski_ayar    the settings object is only ICoreWebView2Settings (no Settings2/3)
//   ayar2        the settings offer Settings2 but not Settings3
//   betik_hata   the bridge script registration completes with a failure
//   betik_sessiz the bridge script registration never completes
//   calistir_hata every ExecuteScript completes with a failure
//   eski_denetleyici the controller offers no ICoreWebView2Controller2
//   eski_yazdirma    no ICoreWebView2_16 and no ICoreWebView2Environment6 (a runtime before printing)
//   yazici_kullanilamaz Print completes with COREWEBVIEW2_PRINT_STATUS_PRINTER_UNAVAILABLE
//   ortam_hr:X, denetleyici_hr:X  creation completes with the HRESULT X (hex), as a runtime
//                that fails for a named reason does; yukleyici_hr:X the export returns X at once
// Every table is exactly as long as the SDK's interface (the host's own interface table gives
// the lengths); a call of a slot the stand-in does not implement, or past the table, is a
// rule broken by the host. Rules broken by the host are recorded as lines starting with
// "IHLAL"; SahteAcik() lists the runtime objects the host still holds references to.
//
// SahteKayit() returns every call, one line each; SahteTetikle(kind, value) delivers an
// event to the handler the host registered and returns whether the host marked it handled
// (or, for "gezinme" and "cerceve", cancelled it): "mesaj" (JSON; from the current document
// unless SahteKaynak named another), "yenipencere" (address; a user's click), "kapat", "tus"
// and "tus_tekrar" (key code in hex; the second a key held down), "gezinme" (address of a
// top-level navigation the user started), "cerceve" (a frame's navigation, by its script),
// "surec" (failure kind). "_betik" after "yenipencere", "gezinme" or "cerceve": started by a
// script without the user; "_kullanici" after "cerceve": by the user's click in the frame.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window/webview2_windows.hpp"

namespace {

namespace wv2 = kavlen::wv2;

using U = std::uintptr_t;
constexpr int yuvaSiniri = static_cast<int>(kavlen::comYuvaSiniri);  // the host never calls past it
constexpr DWORD betikGecikmesiMs = 150;  // the script registration completes this much later
constexpr HRESULT gecersizDurum = static_cast<HRESULT>(0x8007139F);  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)

std::recursive_mutex kilit;
std::vector<std::string> kayit;
std::set<std::string> senaryo;
std::map<std::string, std::string> senaryoDegeri;  // "ad:deger" switches
// Pending completions, each of one scenario; a scenario's timers never run in the next one.
struct Bekleyen {
    unsigned nesil;
    std::function<void()> is;
};
std::map<UINT_PTR, Bekleyen> zamanlayicilar;
unsigned nesil = 0;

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

void ihlal(const std::string& s) { yaz("IHLAL " + s); }

bool var(const char* s) {
    std::lock_guard l(kilit);
    return senaryo.count(s) > 0;
}

// The HRESULT named by switch `ad` ("ad:8007139F"), if the scenario has it.
std::optional<HRESULT> hr(const char* ad) {
    std::lock_guard l(kilit);
    auto it = senaryoDegeri.find(ad);
    if (it == senaryoDegeri.end()) return std::nullopt;
    return static_cast<HRESULT>(std::stoul(it->second, nullptr, 16));
}

// Runs `f` later on this thread, from its message pump, as the runtime does.
void sonra(std::function<void()> f, DWORD ms = 1) {
    UINT_PTR id = SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR i, DWORD) {
        KillTimer(nullptr, i);
        std::function<void()> g;
        {
            std::lock_guard l(kilit);
            auto it = zamanlayicilar.find(i);
            if (it == zamanlayicilar.end()) return;
            if (it->second.nesil == nesil) g = std::move(it->second.is);
            zamanlayicilar.erase(it);
        }
        if (g) g();
    });
    std::lock_guard l(kilit);
    zamanlayicilar[id] = Bekleyen{nesil, std::move(f)};
}

GUID kimlik(const wchar_t* s) {
    GUID g{};
    IIDFromString(s, &g);
    return g;
}

const GUID iidUnknown = kimlik(L"{00000000-0000-0000-C000-000000000046}");
const GUID iidMarshal = kimlik(L"{00000003-0000-0000-C000-000000000046}");
const GUID iidZayifKaynak = kimlik(L"{00000038-0000-0000-C000-000000000046}");  // IWeakReferenceSource

// Interface ids from the host's interface table, which a test holds against the SDK.
GUID g(const kavlen::comKimlik& k) {
    GUID r;
    std::memcpy(&r, &k, sizeof r);
    return r;
}
const GUID iidAyar = g(wv2::iidAyar);
const GUID iidAyar2 = g(wv2::iidAyar2);
const GUID iidAyar3 = g(wv2::iidAyar3);
const GUID iidDenetleyici2 = g(wv2::iidDenetleyici2);
const GUID iidOrtamHazir = g(wv2::iidOrtamHazir);
const GUID iidDenetleyiciHazir = g(wv2::iidDenetleyiciHazir);
const GUID iidMesaj = g(wv2::iidMesaj);
const GUID iidYeniPencere = g(wv2::iidYeniPencere);
const GUID iidKapatIstegi = g(wv2::iidKapatIstegi);
const GUID iidTus = g(wv2::iidTus);
const GUID iidBetikEklendi = g(wv2::iidBetikEklendi);
const GUID iidBetikCalisti = g(wv2::iidBetikCalisti);
const GUID iidGezinme = g(wv2::iidGezinme);
const GUID iidIcerik = g(wv2::iidIcerik);
const GUID iidSurecHatasi = g(wv2::iidSurecHatasi);
const GUID iidWebGorunum16 = g(wv2::iidWebGorunum16);
const GUID iidOrtam6 = g(wv2::iidOrtam6);
const GUID iidYazdirmaAyari2 = g(wv2::iidYazdirmaAyari2);
const GUID iidYazdirmaBitti = g(wv2::iidYazdirmaBitti);

// A runtime object: a pointer to its table. `sayac` counts the references the host holds;
// `odunc` marks an object lent to the host for the length of one handler call. The
// interface itself has `yuvalar` slots; past them a real table ends.
struct Nesne {
    Nesne(void** t, const char* a, int y) : vtbl(t), ad(a), yuvalar(y) {}
    void** vtbl;
    const char* ad;
    int yuvalar;
    std::atomic<long> sayac{0};
    int odunc = 0;
    bool kapandi = false;
    bool handled = false;
    std::wstring deger, kaynak;
    std::uint32_t tur = 0, tus = 0;
    std::int32_t lparam = 0;
    std::map<GUID*, Nesne*>* arayuzler = nullptr;  // QueryInterface answers, settings only
};

bool gecerli(Nesne* o, const char* ne) {
    if (o->sayac <= 0 && o->odunc == 0) {
        ihlal(std::string(o->ad) + " bırakılmış nesne kullanıldı (" + ne + ")");
        return false;
    }
    return true;
}

// A slot the stand-in does not implement: the host has no business there.
template <int N>
U __stdcall doldurulmamis(Nesne* o) {
    if (N >= o->yuvalar) ihlal(std::string(o->ad) + " yuva " + std::to_string(N) + " arayüzün dışında");
    else ihlal(std::string(o->ad) + " yuva " + std::to_string(N) + " beklenmeyen çağrı");
    return static_cast<U>(static_cast<std::uint32_t>(E_NOTIMPL));
}

template <int... N>
void bosDoldur(void** t, std::integer_sequence<int, N...>) {
    ((t[N] = reinterpret_cast<void*>(&doldurulmamis<N>)), ...);
}

HRESULT sorgula(Nesne* o, const GUID* iid, void** cikis);
void sonBirakma(Nesne* o);

// Length of interface `arayuz`'s table; nullptr: a bare IUnknown.
int uzunluk(const char* arayuz) {
    if (!arayuz) return 3;
    const wv2::Arayuz* a = wv2::arayuzBul(arayuz);
    return a ? static_cast<int>(a->yuvalar) : 3;
}

// The table of interface `arayuz` with the given slots implemented. The host's calls past
// the interface's length land in guard entries that report them instead of running off the
// table.
void** tablo(const char* arayuz, std::initializer_list<std::pair<unsigned, void*>> yuvalar) {
    void** t = new void*[yuvaSiniri];
    bosDoldur(t, std::make_integer_sequence<int, yuvaSiniri>{});
    t[0] = reinterpret_cast<void*>(+[](Nesne* o, const GUID* iid, void** cikis) -> U {
        return static_cast<std::uint32_t>(sorgula(o, iid, cikis));
    });
    t[1] = reinterpret_cast<void*>(+[](Nesne* o) -> U {
        gecerli(o, "AddRef");
        yaz(std::string(o->ad) + ".AddRef");
        return static_cast<U>(++o->sayac);
    });
    t[2] = reinterpret_cast<void*>(+[](Nesne* o) -> U {
        yaz(std::string(o->ad) + ".Release");
        if (o->sayac <= 0) {
            ihlal(std::string(o->ad) + " fazladan Release");
            return 0;
        }
        long kalan = --o->sayac;
        if (kalan == 0) sonBirakma(o);
        return static_cast<U>(kalan);
    });
    const int n = uzunluk(arayuz);
    for (auto [y, f] : yuvalar) {
        if (static_cast<int>(y) >= n) ihlal(std::string(arayuz) + " tablosunda olmayan yuva " + std::to_string(y));
        else t[y] = f;
    }
    return t;
}

template <class F>
void* fp(F f) {
    return reinterpret_cast<void*>(+f);
}

std::vector<Nesne*> nesneler;  // every object of this window, for SahteAcik
Nesne* yeni(void** t, const char* ad, const char* arayuz) {
    auto* n = new Nesne{t, ad, uzunluk(arayuz)};
    std::lock_guard l(kilit);
    nesneler.push_back(n);
    return n;
}

HRESULT sorgula(Nesne* o, const GUID* iid, void** cikis) {
    if (!cikis || !iid) return E_POINTER;
    *cikis = nullptr;
    if (!gecerli(o, "QueryInterface")) return E_FAIL;
    Nesne* hedef = nullptr;
    if (*iid == iidUnknown) hedef = o;
    else if (o->arayuzler)
        for (auto& [k, n] : *o->arayuzler)
            if (*k == *iid) hedef = n;
    if (!hedef) return E_NOINTERFACE;
    ++hedef->sayac;
    *cikis = hedef;
    return S_OK;
}

// A host callback object: table slot 3 is Invoke(object, first, second).
U cagir(void* isleyici, U a, U b) {
    auto f = reinterpret_cast<U(__stdcall*)(void*, U, U)>((*static_cast<void***>(isleyici))[3]);
    return f(isleyici, a, b);
}

// Lends `n` to the host for one handler call, as the runtime's own reference does.
U odunc(Nesne* n, void* isleyici, U a) {
    ++n->odunc;
    U r = cagir(isleyici, a, reinterpret_cast<U>(n));
    --n->odunc;
    return r;
}

// What the runtime does with a handler it is given: it asks for its interface and for
// interfaces with methods, through which it would otherwise call unrelated code.
void isleyiciyiDene(void* h, const GUID& kendi, const char* ad) {
    if (!h) return;
    using Qi = HRESULT(__stdcall*)(void*, const GUID*, void**);
    auto qi = reinterpret_cast<Qi>((*static_cast<void***>(h))[0]);
    void* c = reinterpret_cast<void*>(1);
    if (qi(h, &iidUnknown, &c) != S_OK || c != h) ihlal(std::string(ad) + " işleyicisi IUnknown vermedi");
    c = reinterpret_cast<void*>(1);
    if (qi(h, &kendi, &c) != S_OK || c != h) ihlal(std::string(ad) + " işleyicisi kendi arayüzünü vermedi");
    for (const GUID* yabanci : {&iidMarshal, &iidZayifKaynak, &iidAyar}) {
        c = reinterpret_cast<void*>(1);
        HRESULT r = qi(h, yabanci, &c);
        if (r != E_NOINTERFACE || c != nullptr) ihlal(std::string(ad) + " işleyicisi yabancı arayüze yanıt verdi");
    }
}

// ---- the objects of one window -----------------------------------------------------------

struct Pencere {
    Nesne* ortam = nullptr;
    Nesne* ctrl = nullptr;
    Nesne* wv = nullptr;
    void* mesaj = nullptr;
    void* yeniPencere = nullptr;
    void* kapat = nullptr;
    void* tus = nullptr;
    void* gezinme = nullptr;
    void* cerceveGezinme = nullptr;
    void* icerik = nullptr;
    void* surec = nullptr;
    int bekleyenBetik = 0;
    std::wstring kaynak;     // the current document
    std::wstring mesajKaynagi;  // SahteKaynak: the sender of the next messages
} pencere;

// The host's last reference to `o` went: the documented order is Close on the controller,
// then the controller and the web view, the environment last.
void sonBirakma(Nesne* o) {
    std::string ad = o->ad;
    if (ad == "Ctrl" && !o->kapandi) ihlal("Ctrl Close çağrılmadan bırakıldı");
    if (ad == "Ortam" && ((pencere.ctrl && pencere.ctrl->sayac > 0) || (pencere.wv && pencere.wv->sayac > 0)))
        ihlal("Ortam denetleyiciden ve web görünümünden önce bırakıldı");
}

std::string bool_(U v) { return static_cast<int>(v) ? "1" : "0"; }

Nesne* ayarlar() {
    using Y = std::pair<unsigned, void*>;
    const Y durumCubugu{wv2::ayarY::PutIsStatusBarEnabled, fp([](Nesne* o, U v) -> U {
                            return gecerli(o, "ayar"), yaz("Ayar.put_IsStatusBarEnabled " + bool_(v)), 0;
                        })};
    const Y gelistirici{wv2::ayarY::PutAreDevToolsEnabled, fp([](Nesne* o, U v) -> U {
                            return gecerli(o, "ayar"), yaz("Ayar.put_AreDevToolsEnabled " + bool_(v)), 0;
                        })};
    const Y yakinlastirma{wv2::ayarY::PutIsZoomControlEnabled, fp([](Nesne* o, U v) -> U {
                              return gecerli(o, "ayar"), yaz("Ayar.put_IsZoomControlEnabled " + bool_(v)), 0;
                          })};
    const Y ajanOku{wv2::ayarY::GetUserAgent, fp([](Nesne* o, wchar_t** c) -> U {
                        gecerli(o, "ayar");
                        yaz("Ayar.get_UserAgent");
                        if (var("ua_hata")) return static_cast<std::uint32_t>(E_FAIL);
                        *c = comKopya(L"Mozilla/5.0 Sahte");
                        return 0;
                    })};
    const Y ajanYaz{wv2::ayarY::PutUserAgent, fp([](Nesne* o, const wchar_t* s) -> U {
                        return gecerli(o, "ayar"), yaz("Ayar.put_UserAgent " + dar(s)), 0;
                    })};
    const Y tuslar{wv2::ayarY::PutAreBrowserAcceleratorKeysEnabled, fp([](Nesne* o, U v) -> U {
                       return gecerli(o, "ayar"), yaz("Ayar.put_AreBrowserAcceleratorKeysEnabled " + bool_(v)), 0;
                   })};
    static void** temel = tablo("ICoreWebView2Settings", {durumCubugu, gelistirici, yakinlastirma});
    static void** ikinci =
        tablo("ICoreWebView2Settings2", {durumCubugu, gelistirici, yakinlastirma, ajanOku, ajanYaz});
    static void** ucuncu =
        tablo("ICoreWebView2Settings3", {durumCubugu, gelistirici, yakinlastirma, ajanOku, ajanYaz, tuslar});
    // Three interfaces of one settings object, each reachable only by QueryInterface.
    auto* a1 = yeni(temel, "Ayar", "ICoreWebView2Settings");
    auto* a2 = yeni(ikinci, "Ayar2", "ICoreWebView2Settings2");
    auto* a3 = yeni(ucuncu, "Ayar3", "ICoreWebView2Settings3");
    auto* harita = new std::map<GUID*, Nesne*>{{const_cast<GUID*>(&iidAyar), a1}};
    if (!var("eski_ayar")) (*harita)[const_cast<GUID*>(&iidAyar2)] = a2;
    if (!var("eski_ayar") && !var("ayar2")) (*harita)[const_cast<GUID*>(&iidAyar3)] = a3;
    a1->arayuzler = a2->arayuzler = a3->arayuzler = harita;
    return a1;
}

U ekle(Nesne* o, const char* ad, void* h, std::int64_t* belirtec, void** yer, const GUID& kendi) {
    if (!gecerli(o, ad)) return static_cast<std::uint32_t>(E_FAIL);
    yaz(std::string("WV.") + ad);
    isleyiciyiDene(h, kendi, ad);
    *yer = h;
    if (belirtec) *belirtec = 7;
    return 0;
}

// Slots after Close fail as the runtime's do; a call there is a host fault.
bool acik(Nesne* o, const char* ne) {
    if (!gecerli(o, ne)) return false;
    if (pencere.ctrl && pencere.ctrl->kapandi) {
        ihlal(std::string(o->ad) + "." + ne + " Close sonrasında");
        return false;
    }
    return true;
}

Nesne* olayArgumani(const char* ad);

// The new document replaced the old one: ContentLoading, as after every navigation that went on.
void icerikOlayi() {
    yaz("IcerikYukleniyor");
    if (pencere.icerik) odunc(olayArgumani("Icerik"), pencere.icerik, reinterpret_cast<U>(pencere.wv));
}

void gezinmeOlayi(std::wstring uri) {
    bool iptal = false;
    if (pencere.gezinme) {
        Nesne* a = olayArgumani("Gezinme");
        a->deger = uri;
        odunc(a, pencere.gezinme, reinterpret_cast<U>(pencere.wv));
        iptal = a->handled;
    }
    yaz("Gezinme " + dar(uri.c_str()) + (iptal ? " iptal" : ""));
    if (iptal) return;
    pencere.kaynak = uri;
    icerikOlayi();
}

// ---- printing: every setting the host makes is recorded, lengths in inches ----------------

std::string sayi(double v) {
    char m[32];
    std::snprintf(m, sizeof m, "%.4f", v);
    return m;
}

void** yazdirmaTablosu(const char* arayuz) {
    using Y = std::pair<unsigned, void*>;
#define KAVLEN_CIFT(yuva, ad)                                                                    \
    Y { wv2::yazdirmaY::yuva, fp([](Nesne* o, double v) -> U {                                    \
           return gecerli(o, ad), yaz(std::string("Yazdir." ad " ") + sayi(v)), 0;               \
       }) }
    std::initializer_list<Y> temel = {
        KAVLEN_CIFT(PutPageWidth, "put_PageWidth"),
        KAVLEN_CIFT(PutPageHeight, "put_PageHeight"),
        KAVLEN_CIFT(PutMarginTop, "put_MarginTop"),
        KAVLEN_CIFT(PutMarginBottom, "put_MarginBottom"),
        KAVLEN_CIFT(PutMarginLeft, "put_MarginLeft"),
        KAVLEN_CIFT(PutMarginRight, "put_MarginRight"),
        Y{wv2::yazdirmaY::PutShouldPrintBackgrounds, fp([](Nesne* o, U v) -> U {
              return gecerli(o, "ayar"), yaz("Yazdir.put_ShouldPrintBackgrounds " + bool_(v)), 0;
          })},
        Y{wv2::yazdirmaY::PutShouldPrintHeaderAndFooter, fp([](Nesne* o, U v) -> U {
              return gecerli(o, "ayar"), yaz("Yazdir.put_ShouldPrintHeaderAndFooter " + bool_(v)), 0;
          })},
    };
#undef KAVLEN_CIFT
    void** t = tablo(arayuz, temel);
    if (std::string(arayuz) == "ICoreWebView2PrintSettings2") {
        t[wv2::yazdirmaY::PutCopies] = fp([](Nesne* o, U v) -> U {
            return gecerli(o, "ayar"), yaz("Yazdir.put_Copies " + std::to_string(static_cast<int>(v))), 0;
        });
        t[wv2::yazdirmaY::PutMediaSize] = fp([](Nesne* o, U v) -> U {
            return gecerli(o, "ayar"), yaz("Yazdir.put_MediaSize " + std::to_string(static_cast<int>(v))), 0;
        });
        t[wv2::yazdirmaY::PutPrinterName] = fp([](Nesne* o, const wchar_t* s) -> U {
            return gecerli(o, "ayar"), yaz("Yazdir.put_PrinterName " + dar(s)), 0;
        });
    }
    return t;
}

// One settings object with its second interface reachable only by QueryInterface.
Nesne* yazdirmaAyari() {
    static void** t1 = yazdirmaTablosu("ICoreWebView2PrintSettings");
    static void** t2 = yazdirmaTablosu("ICoreWebView2PrintSettings2");
    auto* a1 = yeni(t1, "Yazdir", "ICoreWebView2PrintSettings");
    auto* a2 = yeni(t2, "Yazdir2", "ICoreWebView2PrintSettings2");
    a1->arayuzler = a2->arayuzler = new std::map<GUID*, Nesne*>{{const_cast<GUID*>(&iidYazdirmaAyari2), a2}};
    return a1;
}

void** webGorunum16Tablosu() {
    static void** t = tablo("ICoreWebView2_16", {
        {wv2::wvY::Print, fp([](Nesne* o, Nesne* ayar, void* h) -> U {
             if (!acik(o, "Print")) return static_cast<std::uint32_t>(gecersizDurum);
             if (!ayar || std::string(ayar->ad) != "Yazdir") ihlal("Print yazdırma ayarı nesnesi olmadan");
             yaz("WV16.Print");
             isleyiciyiDene(h, iidYazdirmaBitti, "Print");
             if (h)
                 sonra([h] {
                     cagir(h, S_OK, var("yazici_kullanilamaz") ? wv2::yaziciKullanilamaz : wv2::yazdirmaTamam);
                 });
             return 0;
         })},
    });
    return t;
}

Nesne* webGorunum() {
    static void** t = tablo("ICoreWebView2", {
        {wv2::wvY::GetSettings, fp([](Nesne* o, void** c) -> U {
             if (!acik(o, "get_Settings")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("WV.get_Settings");
             Nesne* a = ayarlar();
             ++a->sayac;
             *c = a;
             return 0;
         })},
        {wv2::wvY::Navigate, fp([](Nesne* o, const wchar_t* s) -> U {
             if (!acik(o, "Navigate")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("WV.Navigate " + dar(s));
             if (pencere.bekleyenBetik > 0) ihlal("köprü betiği kaydı tamamlanmadan gezinildi");
             std::wstring u = s ? s : L"";
             sonra([u] { gezinmeOlayi(u); });
             return 0;
         })},
        {wv2::wvY::AddNavigationStarting, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_NavigationStarting", h, b, &pencere.gezinme, iidGezinme);
         })},
        {wv2::wvY::AddContentLoading, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_ContentLoading", h, b, &pencere.icerik, iidIcerik);
         })},
        {wv2::wvY::AddFrameNavigationStarting, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_FrameNavigationStarting", h, b, &pencere.cerceveGezinme, iidGezinme);
         })},
        {wv2::wvY::AddProcessFailed, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_ProcessFailed", h, b, &pencere.surec, iidSurecHatasi);
         })},
        {wv2::wvY::AddScriptOnDocumentCreated, fp([](Nesne* o, const wchar_t* s, void* h) -> U {
             if (!acik(o, "AddScript")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("WV.AddScriptToExecuteOnDocumentCreated " + std::to_string(dar(s).size()));
             isleyiciyiDene(h, iidBetikEklendi, "AddScriptToExecuteOnDocumentCreated");
             if (var("betik_sessiz")) return 0;
             ++pencere.bekleyenBetik;
             sonra(
                 [h] {
                     --pencere.bekleyenBetik;
                     bool hata = var("betik_hata");
                     yaz(std::string("WV.AddScript tamamlandı") + (hata ? " hata" : ""));
                     if (!h) return;
                     static wchar_t betikKimligi[] = L"betik-1";
                     cagir(h, hata ? static_cast<std::uint32_t>(E_FAIL) : S_OK,
                           hata ? 0 : reinterpret_cast<U>(betikKimligi));
                 },
                 betikGecikmesiMs);
             return 0;
         })},
        {wv2::wvY::ExecuteScript, fp([](Nesne* o, const wchar_t* s, void* h) -> U {
             if (!acik(o, "ExecuteScript")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("WV.ExecuteScript " + dar(s));
             isleyiciyiDene(h, iidBetikCalisti, "ExecuteScript");
             bool olcum = dar(s).find("getBoundingClientRect") != std::string::npos;
             if (h)
                 sonra([h, olcum] {
                     static wchar_t bos[] = L"null";
                     static wchar_t boy[] = L"211";  // the page's content height, CSS pixels
                     bool hata = var("calistir_hata");
                     cagir(h, hata ? static_cast<std::uint32_t>(gecersizDurum) : S_OK,
                           hata ? 0 : reinterpret_cast<U>(olcum ? boy : bos));
                 });
             return 0;
         })},
        {wv2::wvY::Reload, fp([](Nesne* o) -> U {
             if (!acik(o, "Reload")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("WV.Reload");
             sonra([] { icerikOlayi(); });
             return 0;
         })},
        {wv2::wvY::AddWebMessageReceived, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_WebMessageReceived", h, b, &pencere.mesaj, iidMesaj);
         })},
        {wv2::wvY::AddNewWindowRequested, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_NewWindowRequested", h, b, &pencere.yeniPencere, iidYeniPencere);
         })},
        {wv2::wvY::AddWindowCloseRequested, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             return ekle(o, "add_WindowCloseRequested", h, b, &pencere.kapat, iidKapatIstegi);
         })},
    });
    auto* wv = yeni(t, "WV", "ICoreWebView2");
    if (!var("eski_yazdirma")) {
        auto* wv16 = yeni(webGorunum16Tablosu(), "WV16", "ICoreWebView2_16");
        wv->arayuzler = wv16->arayuzler =
            new std::map<GUID*, Nesne*>{{const_cast<GUID*>(&iidWebGorunum16), wv16}};
    }
    return wv;
}

Nesne* denetleyici() {
    using Y = std::pair<unsigned, void*>;
    const std::initializer_list<Y> temel = {
        {wv2::ctrlY::PutIsVisible, fp([](Nesne* o, U v) -> U {
             if (!acik(o, "put_IsVisible")) return static_cast<std::uint32_t>(gecersizDurum);
             return yaz("Ctrl.put_IsVisible " + bool_(v)), 0;
         })},
        {wv2::ctrlY::PutBounds, fp([](Nesne* o, const RECT* r) -> U {
             if (!acik(o, "put_Bounds")) return static_cast<std::uint32_t>(gecersizDurum);
             return yaz("Ctrl.put_Bounds " + std::to_string(r->right - r->left) + "x" + std::to_string(r->bottom - r->top)),
                    0;
         })},
        {wv2::ctrlY::MoveFocus, fp([](Nesne* o, U v) -> U {
             if (!acik(o, "MoveFocus")) return static_cast<std::uint32_t>(gecersizDurum);
             return yaz("Ctrl.MoveFocus " + std::to_string(static_cast<int>(v))), 0;
         })},
        {wv2::ctrlY::AddAcceleratorKeyPressed, fp([](Nesne* o, void* h, std::int64_t* b) -> U {
             if (!acik(o, "add_AcceleratorKeyPressed")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("Ctrl.add_AcceleratorKeyPressed");
             isleyiciyiDene(h, iidTus, "AcceleratorKeyPressed");
             pencere.tus = h;
             if (b) *b = 7;
             return 0;
         })},
        {wv2::ctrlY::NotifyParentWindowPositionChanged, fp([](Nesne* o) -> U {
             if (!acik(o, "NotifyParentWindowPositionChanged")) return static_cast<std::uint32_t>(gecersizDurum);
             return yaz("Ctrl.NotifyParentWindowPositionChanged"), 0;
         })},
        {wv2::ctrlY::Close, fp([](Nesne* o) -> U {
             if (!acik(o, "Close")) return static_cast<std::uint32_t>(gecersizDurum);
             pencere.ctrl->kapandi = true;
             return yaz("Ctrl.Close"), 0;
         })},
        {wv2::ctrlY::GetCoreWebView2, fp([](Nesne* o, void** c) -> U {
             if (!acik(o, "get_CoreWebView2")) return static_cast<std::uint32_t>(gecersizDurum);
             yaz("Ctrl.get_CoreWebView2");
             if (var("webview")) {
                 *c = nullptr;
                 return 0;
             }
             if (!pencere.wv) pencere.wv = webGorunum();
             ++pencere.wv->sayac;
             *c = pencere.wv;
             return 0;
         })},
    };
    static void** t = tablo("ICoreWebView2Controller", temel);
    static void** t2 = [&] {
        void** u = tablo("ICoreWebView2Controller2", temel);
        // COREWEBVIEW2_COLOR is four bytes passed by value: A, R, G, B in memory order.
        u[wv2::ctrlY::PutDefaultBackgroundColor] = fp([](Nesne* o, U renk) -> U {
            if (!acik(o, "put_DefaultBackgroundColor")) return static_cast<std::uint32_t>(gecersizDurum);
            char m[64];
            wsprintfA(m, "Ctrl.put_DefaultBackgroundColor %02X%02X%02X%02X", unsigned(renk & 0xFF),
                      unsigned((renk >> 8) & 0xFF), unsigned((renk >> 16) & 0xFF), unsigned((renk >> 24) & 0xFF));
            return yaz(m), 0;
        });
        return u;
    }();
    // One controller object with its second interface reachable only by QueryInterface.
    auto* c1 = yeni(t, "Ctrl", "ICoreWebView2Controller");
    auto* c2 = yeni(t2, "Ctrl2", "ICoreWebView2Controller2");
    auto* harita = new std::map<GUID*, Nesne*>{};
    if (!var("eski_denetleyici")) (*harita)[const_cast<GUID*>(&iidDenetleyici2)] = c2;
    c1->arayuzler = c2->arayuzler = harita;
    return c1;
}

Nesne* ortam() {
    static void** t = tablo("ICoreWebView2Environment", {
        {wv2::ortamY::CreateController, fp([](Nesne* o, HWND h, void* isleyici) -> U {
             if (!gecerli(o, "CreateCoreWebView2Controller")) return static_cast<std::uint32_t>(E_FAIL);
             char m[160];
             RECT r{};
             GetWindowRect(h, &r);
             wsprintfA(m, "Ortam.CreateCoreWebView2Controller %dx%d", int(r.right - r.left), int(r.bottom - r.top));
             yaz(m);
             isleyiciyiDene(isleyici, iidDenetleyiciHazir, "CreateCoreWebView2Controller");
             if (var("denetleyici")) return static_cast<std::uint32_t>(E_FAIL);
             auto sonuc = hr("denetleyici_hr");
             sonra([isleyici, sonuc] {
                 if (sonuc) {
                     cagir(isleyici, static_cast<std::uint32_t>(*sonuc), 0);
                     return;
                 }
                 pencere.ctrl = denetleyici();
                 odunc(pencere.ctrl, isleyici, S_OK);
             });
             return 0;
         })},
    });
    auto* o = yeni(t, "Ortam", "ICoreWebView2Environment");
    if (!var("eski_yazdirma")) {
        static void** t6 = tablo("ICoreWebView2Environment6", {
            {wv2::ortamY::CreatePrintSettings, fp([](Nesne* n, void** c) -> U {
                 if (!gecerli(n, "CreatePrintSettings")) return static_cast<std::uint32_t>(E_FAIL);
                 yaz("Ortam6.CreatePrintSettings");
                 Nesne* a = yazdirmaAyari();
                 ++a->sayac;
                 *c = a;
                 return 0;
             })},
        });
        auto* o6 = yeni(t6, "Ortam6", "ICoreWebView2Environment6");
        o->arayuzler = o6->arayuzler = new std::map<GUID*, Nesne*>{{const_cast<GUID*>(&iidOrtam6), o6}};
    }
    return o;
}

// Event arguments: one object for each delivery, of its own interface, lent for the call.
// A slot of another event's arguments (put_Handled where put_Cancel belongs) is a host fault.
using Yuva = std::pair<unsigned, void*>;
template <class F>
Yuva metinOku(unsigned y, F alan) {
    (void)alan;
    return {y, fp([](Nesne* o, wchar_t** c) -> U {
                *c = comKopya(F{}(o));
                return 0;
            })};
}
Yuva isaretle(unsigned y) {
    return {y, fp([](Nesne* o, U v) -> U { return o->handled = static_cast<int>(v) != 0, 0; })};
}

Nesne* olayArgumani(const char* ad) {
    struct Deger {
        std::wstring operator()(Nesne* o) const { return o->deger; }
    };
    struct Kaynak {
        std::wstring operator()(Nesne* o) const { return o->kaynak; }
    };
    const Yuva tur = {3, fp([](Nesne* o, std::uint32_t* c) -> U { return *c = o->tur, 0; })};
    static void** mesaj = tablo("ICoreWebView2WebMessageReceivedEventArgs",
                                {metinOku(wv2::mesajY::GetSource, Kaynak{}),
                                 metinOku(wv2::mesajY::GetWebMessageAsJson, Deger{})});
    // The user-initiated flag of navigations and new windows is kept in `tur`.
    static void** yeniPencere =
        tablo("ICoreWebView2NewWindowRequestedEventArgs",
              {metinOku(wv2::yeniY::GetUri, Deger{}), isaretle(wv2::yeniY::PutHandled),
               {wv2::yeniY::GetIsUserInitiated, fp([](Nesne* o, std::uint32_t* c) -> U { return *c = o->tur != 0, 0; })}});
    static void** tus = tablo(
        "ICoreWebView2AcceleratorKeyPressedEventArgs",
        {{wv2::tusY::GetKeyEventKind, tur.second},
         {wv2::tusY::GetVirtualKey, fp([](Nesne* o, std::uint32_t* c) -> U { return *c = o->tus, 0; })},
         {wv2::tusY::GetKeyEventLParam, fp([](Nesne* o, std::int32_t* c) -> U { return *c = o->lparam, 0; })},
         isaretle(wv2::tusY::PutHandled)});
    static void** gezinme = tablo(
        "ICoreWebView2NavigationStartingEventArgs",
        {metinOku(wv2::gezinmeY::GetUri, Deger{}), isaretle(wv2::gezinmeY::PutCancel),
         {wv2::gezinmeY::GetIsUserInitiated, fp([](Nesne* o, std::uint32_t* c) -> U { return *c = o->tur != 0, 0; })}});
    static void** surec =
        tablo("ICoreWebView2ProcessFailedEventArgs", {{wv2::surecY::GetProcessFailedKind, tur.second}});
    static void** icerik = tablo("ICoreWebView2ContentLoadingEventArgs", {});
    // The close request has no arguments of its own: a bare IUnknown.
    static void** kapat = tablo(nullptr, {});
    const std::string a = ad;
    if (a == "Mesaj") return yeni(mesaj, "Mesaj", "ICoreWebView2WebMessageReceivedEventArgs");
    if (a == "Yeni") return yeni(yeniPencere, "Yeni", "ICoreWebView2NewWindowRequestedEventArgs");
    if (a == "Tus") return yeni(tus, "Tus", "ICoreWebView2AcceleratorKeyPressedEventArgs");
    if (a == "Gezinme") return yeni(gezinme, "Gezinme", "ICoreWebView2NavigationStartingEventArgs");
    if (a == "Surec") return yeni(surec, "Surec", "ICoreWebView2ProcessFailedEventArgs");
    if (a == "Icerik") return yeni(icerik, "Icerik", "ICoreWebView2ContentLoadingEventArgs");
    return yeni(kapat, "Kapat", nullptr);
}

HRESULT ortamOlustur(void* isleyici) {
    isleyiciyiDene(isleyici, iidOrtamHazir, "CreateCoreWebView2Environment");
    if (var("yukleyici")) return E_FAIL;
    if (auto r = hr("yukleyici_hr")) return *r;
    if (var("sessiz")) return S_OK;
    bool basarisiz = var("ortam"), sonraHazir = var("once_hata");
    auto sonuc = hr("ortam_hr");
    sonra([isleyici, basarisiz, sonraHazir, sonuc] {
        if (sonuc) {
            cagir(isleyici, static_cast<std::uint32_t>(*sonuc), 0);
            return;
        }
        if (basarisiz || sonraHazir) cagir(isleyici, static_cast<std::uint32_t>(E_FAIL), 0);
        if (!basarisiz) {
            pencere.ortam = ortam();
            odunc(pencere.ortam, isleyici, S_OK);
        }
    });
    return S_OK;
}

void ortamKaydi(const wchar_t* veri) {
    wchar_t ek[512] = {};
    GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", ek, 511);
    yaz("Create veri=" + dar(veri));
    yaz("Create ek=" + dar(ek));
}

}  // namespace

extern "C" {

// The loader's export.
__declspec(dllexport) HRESULT __stdcall CreateCoreWebView2EnvironmentWithOptions(const wchar_t* tarayici,
                                                                                 const wchar_t* veri, void* secenek,
                                                                                 void* isleyici) {
    yaz("Create tarayici=" + dar(tarayici) + " secenek=" + (secenek ? "var" : "yok"));
    ortamKaydi(veri);
    return ortamOlustur(isleyici);
}

__declspec(dllexport) HRESULT __stdcall GetAvailableCoreWebView2BrowserVersionString(const wchar_t* tarayici,
                                                                                     wchar_t** surum) {
    if (tarayici || !surum) return E_INVALIDARG;
    *surum = comKopya(L"120.0.2210.91");
    return S_OK;
}

// The installed runtime's own entry point, which the loader calls.
__declspec(dllexport) HRESULT __stdcall CreateWebViewEnvironmentWithOptionsInternal(bool kontrol, int tur,
                                                                                    const wchar_t* veri,
                                                                                    void* secenek, void* isleyici) {
    yaz(std::string("CreateInternal kontrol=") + (kontrol ? "1" : "0") + " tur=" + std::to_string(tur) +
        " secenek=" + (secenek ? "var" : "yok"));
    ortamKaydi(veri);
    return ortamOlustur(isleyici);
}

__declspec(dllexport) void SahteSenaryo(const char* s) {
    std::lock_guard l(kilit);
    // Completions still pending belong to the previous scenario.
    for (auto& [id, b] : zamanlayicilar) KillTimer(nullptr, id);
    zamanlayicilar.clear();
    ++nesil;
    senaryo.clear();
    senaryoDegeri.clear();
    kayit.clear();
    nesneler.clear();
    pencere = Pencere{};
    std::string t = s ? s : "";
    std::size_t i = 0;
    while (i <= t.size()) {
        std::size_t j = t.find(',', i);
        if (j == std::string::npos) j = t.size();
        if (j > i) {
            std::string p = t.substr(i, j - i);
            auto k = p.find(':');
            if (k == std::string::npos) senaryo.insert(p);
            else senaryoDegeri[p.substr(0, k)] = p.substr(k + 1);
        }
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

// Objects the host still holds references to, as "name=count" separated by spaces.
__declspec(dllexport) const char* SahteAcik() {
    static std::string son;
    std::lock_guard l(kilit);
    son.clear();
    for (auto* n : nesneler)
        if (n->sayac != 0) son += std::string(son.empty() ? "" : " ") + n->ad + "=" + std::to_string(n->sayac.load());
    return son.c_str();
}

// The document the next page messages come from; null: the current one.
__declspec(dllexport) void SahteKaynak(const wchar_t* uri) {
    std::lock_guard l(kilit);
    pencere.mesajKaynagi = uri ? uri : L"";
}

__declspec(dllexport) int SahteTetikle(const char* tur, const wchar_t* deger) {
    std::string t = tur;
    std::wstring d = deger ? deger : L"";
    void* h = nullptr;
    Nesne* a = nullptr;
    Nesne* gonderen = pencere.wv;
    const bool betik = t.size() > 6 && t.compare(t.size() - 6, 6, "_betik") == 0;
    if (betik) t.resize(t.size() - 6);
    const bool cerceveKullanici = t == "cerceve_kullanici";
    if (cerceveKullanici) t = "cerceve";
    if (t == "gezinme" || t == "cerceve") {
        const bool ust = t == "gezinme";
        void* isleyici = ust ? pencere.gezinme : pencere.cerceveGezinme;
        if (!isleyici) return -1;
        Nesne* g = olayArgumani("Gezinme");
        g->deger = d;
        g->tur = ust ? !betik : cerceveKullanici;
        odunc(g, isleyici, reinterpret_cast<U>(pencere.wv));
        yaz(std::string(ust ? "Gezinme " : "Cerceve ") + dar(d.c_str()) + (g->handled ? " iptal" : ""));
        if (ust && !g->handled) {
            pencere.kaynak = d;
            icerikOlayi();
        }
        return g->handled ? 1 : 0;
    }
    if (t == "mesaj") {
        h = pencere.mesaj, a = olayArgumani("Mesaj");
        a->kaynak = pencere.mesajKaynagi.empty() ? pencere.kaynak : pencere.mesajKaynagi;
    } else if (t == "yenipencere") {
        h = pencere.yeniPencere, a = olayArgumani("Yeni");
        a->tur = !betik;
    }
    else if (t == "kapat") h = pencere.kapat, a = olayArgumani("Kapat");
    else if (t == "surec") {
        h = pencere.surec, a = olayArgumani("Surec");
        a->tur = static_cast<std::uint32_t>(wcstoul(d.c_str(), nullptr, 10));
    } else if (t == "tus" || t == "tus_tekrar") {
        h = pencere.tus, a = olayArgumani("Tus");
        gonderen = pencere.ctrl;
        a->tur = 0;
        a->tus = static_cast<std::uint32_t>(wcstoul(d.c_str(), nullptr, 16));
        // Bit 30: the key was already down (auto-repeat).
        a->lparam = t == "tus_tekrar" ? (1 << 30) | 1 : 1;
    }
    if (!h || !a || !gonderen) return -1;
    if (t != "tus" && t != "tus_tekrar" && t != "surec") a->deger = d;
    ++gonderen->odunc;
    odunc(a, h, reinterpret_cast<U>(gonderen));
    --gonderen->odunc;
    return a->handled ? 1 : 0;
}

}  // extern "C"
