// Drives the real embedded window under Wine through our stand-in WebView2Loader.dll.
// Included only by Windows test files.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/yerlesik.hpp"
#include "core/esz.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "pencere_ortak.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"
#include "window/test_kancalari.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen::test::sahte {

inline constexpr auto beklemeSiniri = std::chrono::seconds(20);
inline const std::string uygulamaAdresi = "http://127.0.0.1:47999/";

inline const std::string sahteKlasor = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte";

using SenaryoFn = void (*)(const char*);
using KayitFn = const char* (*)();
using TetikleFn = int (*)(const char*, const wchar_t*);
using KaynakFn = void (*)(const wchar_t*);

// The controls of one loaded copy of the stand-in runtime.
struct Sahte {
    SenaryoFn senaryo = nullptr;
    KayitFn kayit = nullptr;
    KayitFn acik = nullptr;
    TetikleFn tetikle = nullptr;
    KaynakFn kaynak = nullptr;
    // Loads the stand-in at `dll` (the same module the host will load from that path).
    explicit Sahte(const std::string& dll) {
        HMODULE m = LoadLibraryW(yol(dll).c_str());
        if (!m) return;
        auto al = [m](const char* ad) { return reinterpret_cast<void*>(GetProcAddress(m, ad)); };
        senaryo = reinterpret_cast<SenaryoFn>(al("SahteSenaryo"));
        kayit = reinterpret_cast<KayitFn>(al("SahteKayit"));
        acik = reinterpret_cast<KayitFn>(al("SahteAcik"));
        tetikle = reinterpret_cast<TetikleFn>(al("SahteTetikle"));
        kaynak = reinterpret_cast<KaynakFn>(al("SahteKaynak"));
    }
};

// The program folder holding the stand-in loader, once per test program.
struct Yukleyici {
    GeciciKlasor klasor{"-program-Gülşen"};
    Sahte sahte{kopyala(klasor.yol())};
    static std::string kopyala(const std::string& program) {
        const std::string hedef = yolBirlestir({program, "WebView2Loader.dll"});
        std::error_code ec;
        std::filesystem::copy_file(yol(sahteKlasor + "/WebView2Loader.dll"), yol(hedef), ec);
        return hedef;
    }
};

inline Yukleyici& yukleyiciKlasoru() {
    static Yukleyici* y = new Yukleyici();  // outlives every test; the DLL stays loaded
    return *y;
}
inline Sahte& yukleyici() { return yukleyiciKlasoru().sahte; }

// The stand-in in play: the loader unless a test installed the runtime.
inline Sahte*& etkinSahte() {
    static Sahte* s = nullptr;
    return s;
}
inline Sahte& sahte() { return etkinSahte() ? *etkinSahte() : yukleyici(); }

inline std::vector<std::string> kayit() {
    std::vector<std::string> k;
    for (auto& s : bol(sahte().kayit(), '\n'))
        if (!s.empty()) k.push_back(s);
    return k;
}

// Index of the first record line starting with `onek`, or -1.
inline int sira(const std::vector<std::string>& k, const std::string& onek) {
    for (std::size_t i = 0; i < k.size(); ++i)
        if (basliyor(k[i], onek)) return static_cast<int>(i);
    return -1;
}

// The rules of the real runtime the stand-in watched: no line of a broken one, and no
// reference left held once the window has ended.
inline void kurallarTutuldu() {
    for (auto& s : kayit()) EXPECT_FALSE(basliyor(s, "IHLAL")) << s;
    EXPECT_EQ(std::string(sahte().acik()), "") << "references the host did not give back";
}

inline bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = beklemeSiniri) {
    return kavlen::test::bekleKadar(kosul, sure);
}

// Runs `is` on the window thread and waits for it; false when no window or no answer.
inline bool pencerede(std::function<void()> is) {
    auto bitti = std::make_shared<Sinyal>();
    if (!uiDa([is, bitti] {
            is();
            bitti->ates();
        }))
        return false;
    return bitti->bekle(beklemeSiniri);
}

inline HWND tutamak() { return static_cast<HWND>(etkinPencereTutamagi()); }

// Scripts the host ran in the page that contain `parca`.
inline int betikSayisi(const std::string& parca) {
    int n = 0;
    for (auto& s : kayit()) n += basliyor(s, "WV.ExecuteScript") && s.find(parca) != std::string::npos;
    return n;
}

// An event delivered as the runtime would, on the window thread; its answer.
inline int tetikle(const char* tur, const std::wstring& deger = L"") {
    int r = -2;
    pencerede([&] { r = sahte().tetikle(tur, deger.c_str()); });
    return r;
}

// A page message delivered as the runtime would, on the window thread.
inline void sayfaMesaji(const std::wstring& json) { tetikle("mesaj", json); }

class Pencere : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yukleyici().senaryo && yukleyici().acik) << "stand-in loader not loaded";
        eskiProgram_ = kavlen::test::etkinYerler().program;
        kavlen::test::programKlasoruKoy(yukleyiciKlasoru().klasor.yol());
        ortamKoy("KAVLEN_TARAYICI", nullptr);
        hazirlikSiniriAyarla(std::chrono::seconds(25));
        betikKaydiSiniriAyarla(std::chrono::seconds(5));
        // A page's outside address opens nothing on the test machine.
        kavlen::test::kabukAcKancasi.ayarla([](const std::string&) {});
    }
    void TearDown() override {
        kavlen::test::kabukAcKancasi.ayarla(nullptr);
        kavlen::test::programKlasoruKoy(eskiProgram_);
    }

    // Opens the window on this thread; `surucu` runs on another thread once the page is
    // navigated, then the window is closed for good with pencereKapat. Returns whether the
    // window came up and closed within the time limit.
    bool ac(const PencereAyar& ayar, std::function<void()> surucu = {}, const char* senaryo = "") {
        sahte().senaryo(senaryo);
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            // The first page has started: its document is the one page messages come from.
            bekle([&] { return bitti || (sira(kayit(), "Gezinme ") >= 0 && tutamak() != nullptr); });
            if (!bitti && surucu) surucu();
            pencereKapat();
        });
        // Settings made before SetUp (a fixture's member) open with the program folder set there.
        PencereAyar a = ayar;
        a.Yerler.program = etkinYerler().program;
        auto r = yerlesikCalistir(a);
        bitti = true;
        t.join();
        EXPECT_EQ(tutamak(), nullptr) << "the window is unpublished on the way out";
        kurallarTutuldu();
        return static_cast<bool>(r);
    }

    VeriKlasoru v;
    std::string eskiProgram_;
};

}  // namespace kavlen::test::sahte
