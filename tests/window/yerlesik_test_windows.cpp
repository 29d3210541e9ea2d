// The embedded window under Wine, driven by our own WebView2Loader.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/esz.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "pencere_ortak.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"
#include "window/test_kancalari.hpp"

using namespace kavlen;
using kavlen::test::VeriKlasoru;
namespace fs = std::filesystem;

namespace {

constexpr auto beklemeSiniri = std::chrono::seconds(20);
const std::string sahteKlasor = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte";

using SenaryoFn = void (*)(const char*);
using KayitFn = const char* (*)();
using TetikleFn = int (*)(const char*, const wchar_t*);

// One program folder holding the stand-in loader for the whole test program.
struct Yukleyici {
    kavlen::test::GeciciKlasor klasor{"-program-Gülşen"};
    SenaryoFn senaryo = nullptr;
    KayitFn kayit = nullptr;
    TetikleFn tetikle = nullptr;
    Yukleyici() {
        fs::copy_file(kavlen::yol(sahteKlasor + "/WebView2Loader.dll"),
                      kavlen::yol(yolBirlestir({klasor.yol(), "WebView2Loader.dll"})));
        HMODULE m = LoadLibraryW(
            reinterpret_cast<const wchar_t*>(utf16(yolBirlestir({klasor.yol(), "WebView2Loader.dll"})).c_str()));
        if (!m) return;
        senaryo = reinterpret_cast<SenaryoFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteSenaryo")));
        kayit = reinterpret_cast<KayitFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteKayit")));
        tetikle = reinterpret_cast<TetikleFn>(reinterpret_cast<void*>(GetProcAddress(m, "SahteTetikle")));
    }
};

Yukleyici& yukleyici() {
    static Yukleyici* y = new Yukleyici();
    return *y;
}

std::vector<std::string> kayit() {
    std::vector<std::string> k;
    for (auto& s : bol(yukleyici().kayit(), '\n'))
        if (!s.empty()) k.push_back(s);
    return k;
}

// Index of the first record line starting with `onek`, or -1.
int sira(const std::vector<std::string>& k, const std::string& onek) {
    for (std::size_t i = 0; i < k.size(); ++i)
        if (basliyor(k[i], onek)) return static_cast<int>(i);
    return -1;
}

bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = beklemeSiniri) {
    return kavlen::test::bekleKadar(kosul, sure);
}

// Runs `is` on the window thread and waits for it.
bool pencerede(std::function<void()> is) {
    auto bitti = std::make_shared<Sinyal>();
    if (!uiDa([is, bitti] {
            is();
            bitti->ates();
        }))
        return false;
    return bitti->bekle(beklemeSiniri);
}

// Sizes asked of CreateWindowExW for our class on this thread. The screen under Xvfb is
// narrower than the default width, so the window it gets may be clamped.
std::vector<std::pair<int, int>> istenenBoyutlar;
LRESULT CALLBACK cbt(int kod, WPARAM a, LPARAM b) {
    if (kod == HCBT_CREATEWND) {
        auto* c = reinterpret_cast<CBT_CREATEWNDW*>(b)->lpcs;
        wchar_t sinif[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(a), sinif, 63);
        if (std::wstring(sinif) == L"KavlenUygulama") istenenBoyutlar.emplace_back(c->cx, c->cy);
    }
    return CallNextHookEx(nullptr, kod, a, b);
}
struct BoyutKancasi {
    HHOOK h = SetWindowsHookExW(WH_CBT, cbt, nullptr, GetCurrentThreadId());
    BoyutKancasi() { istenenBoyutlar.clear(); }
    ~BoyutKancasi() { UnhookWindowsHookEx(h); }
};

int tetikle(const char* tur, const std::wstring& deger = L"") {
    int r = -2;
    pencerede([&] { r = yukleyici().tetikle(tur, deger.c_str()); });
    return r;
}

class Yerlesik : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yukleyici().senaryo) << "stand-in loader not loaded";
        eskiProgram_ = programKlasoru;
        programKlasoru = yukleyici().klasor.yol();
        kavlen::test::ortamKoy("KAVLEN_TARAYICI", nullptr);
        kavlen::test::hazirlikSiniriAyarla(std::chrono::seconds(25));
        kavlen::test::disAcKancasi.ayarla([this](const std::string& a) {
            std::lock_guard l(m_);
            acilanlar_.push_back(a);
        });
    }
    void TearDown() override {
        kavlen::test::disAcKancasi.ayarla(nullptr);
        programKlasoru = eskiProgram_;
    }

    // Opens the window on this thread; `surucu` runs on another once the page is navigated,
    // and the window is closed after it.
    template <class Ac>
    auto ac(const char* senaryo, Ac acici, std::function<void()> surucu = {}) {
        yukleyici().senaryo(senaryo);
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            bekle([&] { return bitti || (sira(kayit(), "WV.Navigate") >= 0 && test::etkinPencereTutamagi()); });
            if (!bitti && surucu) surucu();
            pencereKapat();
        });
        auto r = acici();
        bitti = true;
        t.join();
        EXPECT_EQ(test::etkinPencereTutamagi(), nullptr) << "the window is unpublished on the way out";
        return r;
    }

    std::vector<std::string> acilanlar() {
        std::lock_guard l(m_);
        return acilanlar_;
    }

    VeriKlasoru v;
    std::mutex m_;
    std::vector<std::string> acilanlar_;
    std::string eskiProgram_;
};

const std::string uygulamaAdresi = "http://127.0.0.1:47999/";

}  // namespace

TEST_F(Yerlesik, AcilisKurulumVeOlaylar) {
    PencereAyar ayar = kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, false, 0, 500);
    LONG_PTR tamStil = 0, cerceveStil = 0;
    std::vector<int> sirayla;
    std::atomic<int> kosan{0};
    bool birMesajda = false;
    int dis = -2, ic = -2, f11 = -2, baskaTus = -2;
    BoyutKancasi boyut;
    auto r = ac(
        "", [&] { return yerlesikCalistir(ayar); },
        [&] {
            // Web message: handed to the page dispatcher, whose reply comes back as a script.
            tetikle("mesaj", LR"({"t":"surum","n":5})");
            EXPECT_TRUE(bekle([] {
                for (auto& s : kayit())
                    if (basliyor(s, "WV.ExecuteScript") && s.find("\"n\":5") != std::string::npos &&
                        s.find("\"" + etkinUrun().Kod + "\"") != std::string::npos)
                        return true;
                return false;
            })) << "no reply reached the page";

            dis = tetikle("yenipencere", L"https://ornek.com.tr/belge");
            ic = tetikle("yenipencere", L"http://127.0.0.1:47999/rapor");

            f11 = tetikle("tus", L"7A");
            pencerede([&] { tamStil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
            tetikle("tus", L"7A");
            pencerede([&] { cerceveStil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
            baskaTus = tetikle("tus", L"41");

            // Three threads queue before the window thread wakes: one queue message runs all.
            pencerede([&] {
                for (int i = 1; i <= 3; ++i)
                    std::thread([&, i] {
                        uiDa([&, i] {
                            sirayla.push_back(i);
                            ++kosan;
                            if (i == 3) {
                                MSG m;
                                birMesajda = PeekMessageW(&m, static_cast<HWND>(test::etkinPencereTutamagi()), 0x8001,
                                                          0x8001, PM_NOREMOVE);
                            }
                        });
                    }).join();
            });
            // Nothing else is queued meanwhile, so a message still waiting when the third runs
            // is one of the two that came after the one that ran them all.
            EXPECT_TRUE(bekle([&] { return kosan == 3; }));
            EXPECT_EQ(tetikle("kapat"), 0);
        });
    ASSERT_TRUE(r) << r.error().hata.metin;

    auto k = kayit();
    EXPECT_EQ(sira(k, "Create tarayici=(null) secenek=yok"), 0);
    EXPECT_GE(sira(k, "Create veri=" + yolBirlestir({v.yol(), "WebView2-uygulama"})), 0);
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-uygulama"))));
    EXPECT_GE(sira(k, "Create ek=--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
                      "--disable-features=Translate,msSmartScreenProtection"),
              0);
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1366, 820}})) << "default size whatever Yukseklik says";
    // Settings in order, then the agent with our suffix.
    std::vector<std::string> ayarlar;
    for (auto& s : k)
        if (basliyor(s, "Ayar.")) ayarlar.push_back(s);
    std::vector<std::string> beklenen = {
        "Ayar.put_AreDevToolsEnabled 0",
        "Ayar.put_IsStatusBarEnabled 0",
        "Ayar.put_IsZoomControlEnabled 1",
        "Ayar.put_AreBrowserAcceleratorKeysEnabled 0",
        "Ayar.get_UserAgent",
        "Ayar.put_UserAgent Mozilla/5.0 Sahte KavlenMasaustu/" + masaustuSurum + " (" + etkinUrun().Kod + ")",
    };
    EXPECT_EQ(ayarlar, beklenen);
    int betik = sira(k, "WV.AddScriptToExecuteOnDocumentCreated");
    int git = sira(k, "WV.Navigate " + uygulamaAdresi);
    ASSERT_GE(betik, 0);
    ASSERT_GE(git, 0);
    EXPECT_LT(betik, git) << "the bridge script is registered before the first navigation";
    EXPECT_NE(k[betik], "WV.AddScriptToExecuteOnDocumentCreated 0");
    EXPECT_LT(sira(k, "Ctrl.put_IsVisible 1"), git);
    for (const char* h : {"WV.add_WebMessageReceived", "WV.add_NewWindowRequested", "WV.add_WindowCloseRequested",
                          "Ctrl.add_AcceleratorKeyPressed", "Ortam.AddRef", "Ctrl.AddRef", "Ctrl.Close"})
        EXPECT_GE(sira(k, h), 0) << h;

    EXPECT_EQ(dis, 1) << "an external address is handled by the host";
    EXPECT_EQ(ic, 0) << "an internal one is left to the runtime";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{"https://ornek.com.tr/belge"});
    EXPECT_EQ(f11, 1);
    EXPECT_EQ(baskaTus, 0);
    EXPECT_TRUE(tamStil & WS_POPUP);
    EXPECT_FALSE(cerceveStil & WS_POPUP);
    EXPECT_TRUE(cerceveStil & WS_CAPTION);
    bool duyuru = false;
    for (auto& s : k) duyuru |= basliyor(s, "WV.ExecuteScript") && s.find("tamekran") != std::string::npos;
    EXPECT_TRUE(duyuru) << "full-screen changes are announced to the page";
    EXPECT_EQ(sirayla, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(birMesajda) << "the later queue messages were still waiting";
    EXPECT_NE(v.gunlukMetni().find("yerleşik pencere açıldı (WebView2)"), std::string::npos);
}

TEST_F(Yerlesik, IkiPencereSinifBirKezHerbirineKlasor) {
    PencereAyar sihirbaz = kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 760);
    BoyutKancasi boyut;
    auto r1 = ac("", [&] { return yerlesikCalistir(sihirbaz); });
    ASSERT_TRUE(r1);
    auto k1 = kayit();
    EXPECT_GE(sira(k1, "Ortam.CreateCoreWebView2Controller 1100x760"), 0);
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1100, 760}}));
    EXPECT_GE(sira(k1, "Create veri=" + yolBirlestir({v.yol(), "WebView2-sihirbaz"})), 0);
    auto r2 = ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
    ASSERT_TRUE(r2);
    EXPECT_GE(sira(kayit(), "Create veri=" + yolBirlestir({v.yol(), "WebView2-uygulama"})), 0);
    EXPECT_EQ(test::pencereSinifiKayitSayisi(), 1);
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-sihirbaz"))));
    EXPECT_TRUE(fs::is_directory(kavlen::yol(v.dosya("WebView2-uygulama"))));
}

TEST_F(Yerlesik, YalnizGenislikVerilinceOlaganYukseklik) {
    BoyutKancasi boyut;
    ASSERT_TRUE(ac("", [&] {
        return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 0));
    }));
    EXPECT_EQ(istenenBoyutlar, (std::vector<std::pair<int, int>>{{1100, 820}})) << "a window without height";
}

TEST_F(Yerlesik, KullaniciAjaniOkunamazsaDegismez) {
    auto r = ac("ua_hata", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
    ASSERT_TRUE(r);
    auto k = kayit();
    EXPECT_GE(sira(k, "Ayar.get_UserAgent"), 0);
    EXPECT_EQ(sira(k, "Ayar.put_UserAgent"), -1);
    EXPECT_GE(sira(k, "WV.AddScriptToExecuteOnDocumentCreated"), 0);
    EXPECT_GE(sira(k, "Ctrl.add_AcceleratorKeyPressed"), 0);
}

// The host's items in the system menu: command, label and state.
struct MenuOgesi {
    UINT kimlik;
    std::wstring metin;
    UINT durum;
    bool operator==(const MenuOgesi&) const = default;
};
std::vector<MenuOgesi> menuOgeleri(HWND h) {
    std::vector<MenuOgesi> r;
    HMENU m = GetSystemMenu(h, FALSE);
    for (UINT k : {0x1010u, 0x1020u}) {
        wchar_t t[64] = {};
        if (GetMenuStringW(m, k, t, 63, MF_BYCOMMAND) > 0)
            r.push_back({k, t, GetMenuState(m, k, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED)});
    }
    return r;
}

TEST_F(Yerlesik, SistemMenusuYalnizcaUygulamaPenceresinde) {
    struct D {
        PencereAyar ayar;
        std::vector<MenuOgesi> beklenen;
    };
    const D tablo[] = {
        {kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"),
         {{0x1010, L"Tam ekran\tF11", 0}, {0x1020, L"Uygulama ayarlar\u0131\u2026\tCtrl+,", 0}}},
        {kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true),
         {{0x1010, L"Tam ekran\tF11", MF_GRAYED | MF_CHECKED}, {0x1020, L"Uygulama ayarlar\u0131\u2026\tCtrl+,", 0}}},
        {kavlen::test::pencereAyari(uygulamaAdresi, "sihirbaz", false, false, 1100, 760), {}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ayar.Profil + (d.ayar.Kiosk ? " kiosk" : ""));
        std::vector<MenuOgesi> ogeler;
        bool ayarlarOlayi = false;
        auto r = ac(
            "", [&] { return yerlesikCalistir(d.ayar); },
            [&] {
                pencerede([&] {
                    HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                    ogeler = menuOgeleri(h);
                    SendMessageW(h, WM_SYSCOMMAND, 0x1020, 0);
                });
                ayarlarOlayi = bekle(
                    [] {
                        for (auto& s : kayit())
                            if (basliyor(s, "WV.ExecuteScript") && s.find("\"ayarlar\"") != std::string::npos)
                                return true;
                        return false;
                    },
                    std::chrono::seconds(2));
            });
        ASSERT_TRUE(r);
        EXPECT_EQ(ogeler, d.beklenen);
        EXPECT_TRUE(ayarlarOlayi) << "the settings command reaches the page";
    }
}

TEST_F(Yerlesik, KioskF11YutarAmaDegistirmez) {
    LONG_PTR stil = 0;
    int f11 = -2;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true)); },
        [&] {
            f11 = tetikle("tus", L"7A");
            pencerede([&] {
                HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                SendMessageW(h, WM_KEYDOWN, 0x7A, 0);
                SendMessageW(h, WM_SYSCOMMAND, 0x1010, 0);
            });
            pencerede([&] { stil = GetWindowLongPtrW(static_cast<HWND>(test::etkinPencereTutamagi()), GWL_STYLE); });
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(f11, 1) << "the key is consumed in kiosk mode too";
    EXPECT_TRUE(stil & WS_POPUP) << "kiosk opens in full screen and stays there";
}

TEST_F(Yerlesik, OturumSonuIsaretiSiler) {
    bool sifirdaKaldi = false, birdeSilindi = false;
    auto r = ac(
        "", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); },
        [&] {
            kavlen::test::dosyaKoy(v.dosya(calisiyorIsareti), "x");
            pencerede([&] {
                HWND h = static_cast<HWND>(test::etkinPencereTutamagi());
                SendMessageW(h, WM_ENDSESSION, 0, 0);
                sifirdaKaldi = v.var(calisiyorIsareti);
                SendMessageW(h, WM_ENDSESSION, 1, 0);
                birdeSilindi = !v.var(calisiyorIsareti);
            });
        });
    ASSERT_TRUE(r);
    EXPECT_TRUE(sifirdaKaldi) << "a session that does not end keeps the marker";
    EXPECT_TRUE(birdeSilindi);
}

TEST_F(Yerlesik, AcilamayinCaYerlesikYok) {
    test::hazirlikSiniriAyarla(std::chrono::milliseconds(400));
    struct D {
        const char* senaryo;
        const char* sonSatir;  // the last call the host made
    };
    const D tablo[] = {
        {"yukleyici", "Create ek="},
        {"ortam", "Create ek="},
        {"denetleyici", "Ortam.CreateCoreWebView2Controller"},
        {"webview", "Ctrl.Close"},  // the controller was kept, so the destruction closes it
        {"sessiz", "Create ek="},
        {"once_hata", nullptr},  // the first signal decides; later calls may follow
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.senaryo);
        auto bas = std::chrono::steady_clock::now();
        auto r = ac(d.senaryo, [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); });
        EXPECT_TRUE(yerlesikYokMu(r));
        EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(9));
        auto k = kayit();
        ASSERT_FALSE(k.empty());
        if (d.sonSatir) {
            EXPECT_TRUE(basliyor(k.back(), d.sonSatir)) << k.back();
        }
        EXPECT_EQ(sira(k, "WV.Navigate"), -1);
    }
    // Afterwards a window opens normally again.
    test::hazirlikSiniriAyarla(std::chrono::seconds(25));
    EXPECT_TRUE(ac("", [&] { return yerlesikCalistir(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama")); }));
}

namespace {

// The window choice with the stand-in loader and a stand-in browser installed as Edge.
class Secim : public Yerlesik {
protected:
    void SetUp() override {
        Yerlesik::SetUp();
        for (const char* d : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA", "KAVLEN_SAHTE_KAYIT",
                              "KAVLEN_SAHTE_BITIR"})
            eski_.emplace_back(d, ortamDegiskeni(d));
        kavlen::test::ortamKoy("ProgramFiles", pf_.yol().c_str());
        kavlen::test::ortamKoy("ProgramFiles(x86)", bosKlasor_.yol().c_str());
        kavlen::test::ortamKoy("LOCALAPPDATA", bosKlasor_.yol().c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_KAYIT", kayit_.c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_BITIR", bitir_.c_str());
        std::string edge = yolBirlestir({pf_.yol(), "Microsoft", "Edge", "Application", "msedge.exe"});
        fs::create_directories(kavlen::yol(edge).parent_path());
        fs::copy_file(kavlen::yol(sahteKlasor + "/tarayici_sahte.exe"), kavlen::yol(edge),
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        for (auto& [ad, deger] : eski_) kavlen::test::ortamKoy(ad.c_str(), deger.c_str());
        Yerlesik::TearDown();
    }

    // Opens a window through the choice and closes it again, whichever kind it is.
    Sonuc<void> secVeKapat(bool* yerlesikAcikkenIsaret = nullptr) {
        std::error_code ec;
        fs::remove(kavlen::yol(kayit_), ec);
        fs::remove(kavlen::yol(bitir_), ec);
        yukleyici().senaryo("");
        std::atomic<bool> bitti{false};
        std::thread t([&] {
            bool yerlesik = false, tarayici = false;
            bekle([&] {
                yerlesik = sira(kayit(), "WV.Navigate") >= 0 && test::etkinPencereTutamagi();
                tarayici = dosyaVar(kayit_);
                return bitti || yerlesik || tarayici;
            });
            if (yerlesik) {
                if (yerlesikAcikkenIsaret) *yerlesikAcikkenIsaret = v.var(calisiyorIsareti);
                pencereKapat();
            }
            if (tarayici) kavlen::test::dosyaKoy(bitir_, "0");
        });
        auto r = uygulamaPenceresi(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama"));
        bitti = true;
        t.join();
        return r;
    }
    bool tarayiciAcildi() const { return dosyaVar(kayit_); }
    bool yerlesikDenendi() const { return sira(kayit(), "Create") >= 0; }

    kavlen::test::GeciciKlasor pf_{"-pf"}, bosKlasor_{"-bos"}, k_{"-kayit"};
    std::string kayit_ = yolBirlestir({k_.yol(), "tarayici.txt"});
    std::string bitir_ = yolBirlestir({k_.yol(), "bitir"});
    std::vector<std::pair<std::string, std::string>> eski_;
};

const std::string kez1 = "yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)";
const std::string kez2 = "yerleşik pencere önceki açılışta düzgün kapanmadı (2. kez)";
const std::string dusme = "yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor";

}  // namespace

TEST_F(Secim, TarayiciAramaSirasi) {
    kavlen::test::GeciciKlasor a{"-a"}, b{"-b"}, c{"-c"};
    auto koy = [](const kavlen::test::GeciciKlasor& k, std::initializer_list<std::string_view> y) {
        std::string t = k.yol();
        for (auto p : y) t = yolBirlestir({t, p});
        kavlen::test::dosyaKoy(t, "x");
        return t;
    };
    kavlen::test::ortamKoy("ProgramFiles", a.yol().c_str());
    kavlen::test::ortamKoy("ProgramFiles(x86)", b.yol().c_str());
    kavlen::test::ortamKoy("LOCALAPPDATA", c.yol().c_str());
    EXPECT_EQ(tarayiciBul(), "");
    std::string yerelChrome = koy(c, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), yerelChrome) << "Chrome of the user when nothing else is there";
    std::string chrome32 = koy(b, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), chrome32);
    std::string chrome64 = koy(a, {"Google", "Chrome", "Application", "chrome.exe"});
    EXPECT_EQ(tarayiciBul(), chrome64);
    std::string edge64 = koy(a, {"Microsoft", "Edge", "Application", "msedge.exe"});
    EXPECT_EQ(tarayiciBul(), edge64) << "Edge before Chrome";
    std::string edge32 = koy(b, {"Microsoft", "Edge", "Application", "msedge.exe"});
    EXPECT_EQ(tarayiciBul(), edge32) << "with Edge in both folders the x86 one";
}

TEST_F(Secim, YukleyiciYoksaTarayiciSayacDegismez) {
    kavlen::test::GeciciKlasor bosProgram{"-program"};
    programKlasoru = bosProgram.yol();
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    auto r = secVeKapat();
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_TRUE(tarayiciAcildi());
    EXPECT_NE(v.gunlukMetni().find(dusme), std::string::npos);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(cokmeIsareti)), "1");
    EXPECT_FALSE(v.var(calisiyorIsareti));
}

TEST_F(Secim, TarayiciDegiskeni) {
    struct D {
        const char* deger;
        bool tarayici;
    };
    for (const D& d : {D{"1", true}, D{"true", false}, D{"11", false}}) {
        SCOPED_TRACE(d.deger);
        kavlen::test::ortamKoy("KAVLEN_TARAYICI", d.deger);
        ASSERT_TRUE(secVeKapat());
        EXPECT_EQ(tarayiciAcildi(), d.tarayici);
        EXPECT_EQ(yerlesikDenendi(), !d.tarayici);
    }
    kavlen::test::ortamKoy("KAVLEN_TARAYICI", nullptr);
}

TEST_F(Secim, IsaretSirasi) {
    // First start: the marker exists only while the window is open.
    bool acikken = false;
    ASSERT_TRUE(secVeKapat(&acikken));
    EXPECT_TRUE(acikken);
    for (const char* ad : {calisiyorIsareti, cokmeIsareti, kapaliIsareti}) EXPECT_FALSE(v.var(ad)) << ad;

    // Killed once: counted, and the embedded window is tried again; its normal end resets.
    kavlen::test::dosyaKoy(v.dosya(calisiyorIsareti), "x");
    ASSERT_TRUE(secVeKapat());
    EXPECT_TRUE(yerlesikDenendi());
    EXPECT_NE(v.gunlukMetni().find(kez1), std::string::npos);
    EXPECT_FALSE(v.var(cokmeIsareti));

    // Killed twice in a row: switched off, the browser opens at once.
    kavlen::test::dosyaKoy(v.dosya(calisiyorIsareti), "x");
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    ASSERT_TRUE(secVeKapat());
    EXPECT_NE(v.gunlukMetni().find(kez2), std::string::npos);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(kapaliIsareti)), "art arda beklenmedik kapanma\n");
    EXPECT_TRUE(tarayiciAcildi());
    EXPECT_FALSE(yerlesikDenendi());
}
