// The stand-in runtime itself, driven here through the host's own COM layer: a slot the host
// has no business calling, on an object or on an event's arguments, is reported as a broken
// rule, and completions of one scenario never reach the next.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "sahte_pencere_windows.hpp"
#include "window/com_windows.hpp"
#include "window/webview2_windows.hpp"

using namespace kavlen;
using namespace kavlen::test::sahte;
using U = std::uintptr_t;

namespace {

using Yukle = long(__stdcall*)(const wchar_t*, const wchar_t*, void*, void*);

// Pumps this thread's messages (the stand-in completes through thread timers) until `kosul`.
bool pompala(const std::function<bool()>& kosul, std::chrono::milliseconds sure = std::chrono::seconds(10)) {
    const auto son = std::chrono::steady_clock::now() + sure;
    while (!kosul()) {
        if (std::chrono::steady_clock::now() > son) return false;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int satirSayisi(const std::string& parca) {
    int n = 0;
    for (auto& s : kayit()) n += s.find(parca) != std::string::npos;
    return n;
}

// An environment, controller and web view of the stand-in, made the way the host makes them.
struct Nesneler {
    HWND pencere = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    comSahip ortam, ctrl, wv;
    Nesneler() {
        HMODULE m = LoadLibraryW(yol(yolBirlestir({yukleyiciKlasoru().klasor.yol(), "WebView2Loader.dll"})).c_str());
        auto yukle = reinterpret_cast<Yukle>(
            reinterpret_cast<void*>(GetProcAddress(m, "CreateCoreWebView2EnvironmentWithOptions")));
        if (!yukle) return;
        auto* ctrlHazir = yeniIsleyici(wv2::iidDenetleyiciHazir, [this](U, U c) -> U {
            ctrl = comSahip::paylas(reinterpret_cast<comNesne*>(c));
            return 0;
        });
        auto* ortamHazir = yeniIsleyici(wv2::iidOrtamHazir, [this, ctrlHazir](U, U e) -> U {
            ortam = comSahip::paylas(reinterpret_cast<comNesne*>(e));
            (void)ortam->cagir(wv2::ortamY::CreateController, {reinterpret_cast<U>(pencere), ctrlHazir});
            return 0;
        });
        if (yukle(nullptr, nullptr, nullptr, ortamHazir) < 0) return;
        if (!pompala([this] { return static_cast<bool>(ctrl); })) return;
        void* w = nullptr;
        (void)ctrl->cagir(wv2::ctrlY::GetCoreWebView2, {reinterpret_cast<void**>(&w)});
        wv = comSahip::devral(w);
    }
    ~Nesneler() {
        if (ctrl) (void)ctrl->cagir(wv2::ctrlY::Close);
        ctrl.birak();
        wv.birak();
        ortam.birak();
        DestroyWindow(pencere);
    }
};

class SahteCalismaZamani : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yukleyici().senaryo) << "stand-in loader not loaded";
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        yukleyici().senaryo("");
    }
    void TearDown() override {
        yukleyici().senaryo("");
        if (SUCCEEDED(com_)) CoUninitialize();
    }
    HRESULT com_ = E_FAIL;
};

}  // namespace

// The new-window arguments answer their own slots; the slot that is put_Cancel on navigation
// arguments, or put_Handled on key arguments, is another method there and must not be called.
TEST_F(SahteCalismaZamani, YanlisArgumanYuvasiKuralIhlali) {
    struct D {
        const char* ne;
        unsigned yuva;
        int isaretlendi;      // what the stand-in reports back for the request
        const char* ihlal;    // the broken-rule line expected, or none
    };
    const D tablo[] = {
        {"put_Handled of new-window arguments", wv2::yeniY::PutHandled, 1, nullptr},
        // Navigation arguments' get_IsUserInitiated is new-window arguments' put_NewWindow.
        {"a navigation argument's slot", wv2::gezinmeY::GetIsUserInitiated, 0, "IHLAL Yeni yuva 4 beklenmeyen çağrı"},
        {"past the new-window arguments' table", 11, 0, "IHLAL Yeni yuva 11 arayüzün dışında"},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        yukleyici().senaryo("");
        {
            Nesneler n;
            ASSERT_TRUE(n.wv) << "no web view from the stand-in";
            std::int64_t belirtec = 0;
            const unsigned yuva = d.yuva;
            auto* h = yeniIsleyici(wv2::iidYeniPencere, [yuva](U, U arg) -> U {
                (void)reinterpret_cast<comNesne*>(arg)->cagir(yuva, {std::uintptr_t(1)});
                return 0;
            });
            ASSERT_FALSE(comBasarisiz(n.wv->cagir(wv2::wvY::AddNewWindowRequested, {h, &belirtec})));
            EXPECT_EQ(yukleyici().tetikle("yenipencere", L"https://ornek.com.tr/"), d.isaretlendi);
        }
        if (d.ihlal) {
            EXPECT_EQ(satirSayisi(d.ihlal), 1) << yukleyici().kayit();
        }
        EXPECT_EQ(satirSayisi("IHLAL"), d.ihlal ? 1 : 0) << yukleyici().kayit();
    }
}

// Slots of the web view the stand-in does not serve: inside the interface a call the host is
// not expected to make, past it a call off the end of the real table.
TEST_F(SahteCalismaZamani, BeklenmeyenYuvaKuralIhlali) {
    Nesneler n;
    ASSERT_TRUE(n.wv);
    const unsigned disi = wv2::arayuzBul("ICoreWebView2")->yuvalar;
    (void)n.wv->cagir(wv2::wvY::AddWindowCloseRequested + 1);  // remove_WindowCloseRequested
    (void)n.wv->cagir(disi);
    EXPECT_EQ(satirSayisi("IHLAL WV yuva 60 beklenmeyen çağrı"), 1) << yukleyici().kayit();
    EXPECT_EQ(satirSayisi("IHLAL WV yuva " + std::to_string(disi) + " arayüzün dışında"), 1) << yukleyici().kayit();
}

// A completion still pending when the next scenario starts is dropped with its scenario.
TEST_F(SahteCalismaZamani, BekleyenTamamlamaSonrakiSenaryoyaUlasmaz) {
    bool cagrildi = false;
    {
        Nesneler n;
        ASSERT_TRUE(n.wv);
        auto* h = yeniIsleyici(wv2::iidBetikEklendi, [&cagrildi](U, U) -> U {
            cagrildi = true;
            return 0;
        });
        ASSERT_FALSE(comBasarisiz(n.wv->cagir(wv2::wvY::AddScriptOnDocumentCreated, {std::string("1"), h})));
    }
    yukleyici().senaryo("");
    pompala([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(cagrildi) << "the previous scenario's completion ran";
    EXPECT_EQ(satirSayisi("WV.AddScript tamamlandı"), 0) << yukleyici().kayit();
}
