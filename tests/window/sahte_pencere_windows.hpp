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

using SenaryoFn = void (*)(const char*);
using KayitFn = const char* (*)();
using TetikleFn = int (*)(const char*, const wchar_t*);

// The program folder holding the stand-in loader, once per test program.
struct Yukleyici {
    GeciciKlasor klasor{"-program-tepsi"};
    SenaryoFn senaryo = nullptr;
    KayitFn kayit = nullptr;
    TetikleFn tetikle = nullptr;
    Yukleyici() {
        const std::string kaynak = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/WebView2Loader.dll";
        const std::string hedef = yolBirlestir({klasor.yol(), "WebView2Loader.dll"});
        std::error_code ec;
        std::filesystem::copy_file(yol(kaynak), yol(hedef), ec);
        HMODULE m = LoadLibraryW(yol(hedef).c_str());
        if (!m) return;
        senaryo = reinterpret_cast<SenaryoFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteSenaryo")));
        kayit = reinterpret_cast<KayitFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteKayit")));
        tetikle = reinterpret_cast<TetikleFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteTetikle")));
    }
};

inline Yukleyici& yukleyici() {
    static Yukleyici* y = new Yukleyici();  // outlives every test; the DLL stays loaded
    return *y;
}

inline std::vector<std::string> kayit() { return bol(yukleyici().kayit(), '\n'); }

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

// A page message delivered as the runtime would, on the window thread.
inline void sayfaMesaji(const std::wstring& json) {
    pencerede([&] { yukleyici().tetikle("mesaj", json.c_str()); });
}

class Pencere : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yukleyici().senaryo) << "stand-in loader not loaded";
        eskiProgram_ = programKlasoru;
        programKlasoru = yukleyici().klasor.yol();
        ortamKoy("KAVLEN_TARAYICI", nullptr);
        hazirlikSiniriAyarla(std::chrono::seconds(25));
        disAcKancasi.ayarla([](const std::string&) {});
    }
    void TearDown() override {
        disAcKancasi.ayarla(nullptr);
        programKlasoru = eskiProgram_;
    }

    // Opens the window on this thread; `surucu` runs on another thread once the page is
    // navigated, then the window is closed for good with pencereKapat. Returns whether the
    // window came up and closed within the time limit.
    bool ac(const PencereAyar& ayar, std::function<void()> surucu = {}) {
        yukleyici().senaryo("");
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            bekle([&] {
                if (bitti) return true;
                for (auto& s : kayit())
                    if (basliyor(s, "WV.Navigate")) return tutamak() != nullptr;
                return false;
            });
            if (!bitti && surucu) surucu();
            pencereKapat();
        });
        auto r = yerlesikCalistir(ayar);
        bitti = true;
        t.join();
        EXPECT_EQ(tutamak(), nullptr) << "the window is unpublished on the way out";
        return static_cast<bool>(r);
    }

    VeriKlasoru v;
    std::string eskiProgram_;
};

}  // namespace kavlen::test::sahte
