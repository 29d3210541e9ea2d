// Window choice: crash markers, the switch-off file, the browser override and the
// full-screen preference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/cokme.hpp"
#include "core/isaret.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/platform.hpp"
#include "pencere_ortak.hpp"
#include "window/pencere.hpp"

using namespace kavlen;
using kavlen::test::VeriKlasoru;

namespace {

constexpr const char* kapaliIcerigi = "art arda beklenmedik kapanma\n";
constexpr const char* dusmeSatiri = "yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor";

std::string kez(int n) { return "yerleşik pencere önceki açılışta düzgün kapanmadı (" + std::to_string(n) + ". kez)"; }

// This process's running-window marker for a profile, by name.
std::string kendiIsaretim(const std::string& profil) {
    return "yerlesik.calisiyor." + profil + "." + std::to_string(surecKimligi());
}

// Both ways recorded; the embedded one ends as told and notes the markers there meanwhile.
struct Yollar {
    const VeriKlasoru& v;
    YerlesikSonuc sonuc;
    int yerlesik = 0, tarayici = 0;
    bool isaretVardi = false;
    std::vector<std::string> acikkenIsaretler{};

    Sonuc<void> ac(const PencereAyar& a = kavlen::test::pencereAyari("http://127.0.0.1:1/", "uygulama")) {
        return pencereSec(a, {[this, a](const PencereAyar&) {
                                  ++yerlesik;
                                  acikkenIsaretler = kavlen::test::calisiyorIsaretleri(v);
                                  isaretVardi = v.var(kendiIsaretim(a.Profil).c_str());
                                  return sonuc;
                              },
                              [this](const PencereAyar&) -> Sonuc<void> {
                                  ++tarayici;
                                  return {};
                              }});
    }
};

class PencereSecimi : public ::testing::Test {
protected:
    void SetUp() override { kavlen::test::ortamKoy("KAVLEN_TARAYICI", nullptr); }
    void TearDown() override { kavlen::test::ortamKoy("KAVLEN_TARAYICI", nullptr); }
    VeriKlasoru v;
    // What a window killed in another process leaves: its marker, held by nobody now.
    void oldur() { kavlen::test::dosyaKoy(v.dosya("yerlesik.calisiyor.uygulama.999999"), "2026-01-01T10:00:00+03:00"); }
    bool isaretKaldi() const { return !kavlen::test::calisiyorIsaretleri(v).empty(); }
};

}  // namespace

TEST_F(PencereSecimi, IlkAcilisIsaretYalnizcaPencereAcikkenVar) {
    Yollar y{v, {}};
    ASSERT_TRUE(y.ac());
    EXPECT_EQ(y.yerlesik, 1);
    EXPECT_EQ(y.tarayici, 0);
    EXPECT_TRUE(y.isaretVardi);
    EXPECT_EQ(y.acikkenIsaretler, std::vector<std::string>{kendiIsaretim("uygulama")});
    EXPECT_EQ(kavlen::test::calisiyorIsaretleri(v), std::vector<std::string>{});
    for (const char* ad : {cokmeIsareti, kapaliIsareti}) EXPECT_FALSE(v.var(ad)) << ad;
}

TEST_F(PencereSecimi, ArtArdaIkiOldurmeYerlesikPencereyiKapatir) {
    Yollar y{v, {}};
    oldur();
    ASSERT_TRUE(y.ac());
    EXPECT_NE(v.gunlukMetni().find(kez(1)), std::string::npos);
    EXPECT_EQ(y.yerlesik, 1) << "after one abnormal end the embedded window is tried again";
    EXPECT_FALSE(v.var(cokmeIsareti)) << "a normal end deletes the count";

    // Killed again while the count is still there.
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    oldur();
    ASSERT_TRUE(y.ac());
    EXPECT_NE(v.gunlukMetni().find(kez(2)), std::string::npos);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(cokmeIsareti)), "2");
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(kapaliIsareti)), kapaliIcerigi);
    EXPECT_FALSE(isaretKaldi());
    EXPECT_EQ(y.yerlesik, 1) << "the very start that switches it off uses the browser";
    EXPECT_EQ(y.tarayici, 1);

    // Every later start goes to the browser without a log line.
    std::string once = v.gunlukMetni();
    ASSERT_TRUE(y.ac());
    EXPECT_EQ(y.yerlesik, 1);
    EXPECT_EQ(y.tarayici, 2);
    EXPECT_EQ(v.gunlukMetni(), once);
}

TEST_F(PencereSecimi, NormalAcilisSayaciSifirlar) {
    Yollar y{v, {}};
    oldur();
    ASSERT_TRUE(y.ac());  // count 1, then a normal end
    oldur();
    ASSERT_TRUE(y.ac());
    EXPECT_EQ(y.tarayici, 0);
    EXPECT_FALSE(v.var(kapaliIsareti));
    std::string g = v.gunlukMetni();
    EXPECT_EQ(g.find(kez(2)), std::string::npos) << g;
}

// A window beside another one (the service panel beside the running program, each its own
// process) leaves the other's marker alone while that one runs: no crash is counted and the
// marker stays. A marker whose owner has gone is counted once, whatever its name's form.
TEST_F(PencereSecimi, YanindakiCalisanPencereninIsaretiKalir) {
    struct D {
        const char* ne;
        const char* ad;
        bool sahibiCalisiyor;
    };
    const D tablo[] = {
        {"the program runs beside the panel", "yerlesik.calisiyor.uygulama.4242", true},
        {"the program was killed", "yerlesik.calisiyor.uygulama.4242", false},
        {"an earlier version was killed", calisiyorIsareti, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru veri;
        auto program = TutulanIsaret::yaz(veri.dosya(d.ad), "2026-01-01T10:00:00+03:00");
        ASSERT_TRUE(program);
        if (!d.sahibiCalisiyor) program.reset();  // let go and left behind, as a killed process's
        Yollar y{veri, {}};
        ASSERT_TRUE(y.ac(kavlen::test::pencereAyari("http://127.0.0.1:1/", "sihirbaz")));
        const std::string g = veri.gunlukMetni();
        EXPECT_EQ(g.find("düzgün kapanmadı") == std::string::npos, d.sahibiCalisiyor) << g;
        EXPECT_EQ(veri.var(cokmeIsareti), false) << "the panel's own normal end resets the count";
        std::vector<std::string> beklenen = {kendiIsaretim("sihirbaz")};
        if (d.sahibiCalisiyor) beklenen.push_back(d.ad);
        std::sort(beklenen.begin(), beklenen.end());
        EXPECT_EQ(y.acikkenIsaretler, beklenen);
        EXPECT_EQ(kavlen::test::calisiyorIsaretleri(veri),
                  d.sahibiCalisiyor ? std::vector<std::string>{d.ad} : std::vector<std::string>{});
        if (d.sahibiCalisiyor) {
            // The session ends while the panel is open: only the panel's own marker goes.
            std::vector<std::string> oturumSonunda;
            ASSERT_TRUE(pencereSec(kavlen::test::pencereAyari("http://127.0.0.1:1/", "sihirbaz"),
                                   {[&](const PencereAyar&) -> YerlesikSonuc {
                                        calisiyorIsaretiniSil(veri.yerler());
                                        oturumSonunda = kavlen::test::calisiyorIsaretleri(veri);
                                        return {};
                                    },
                                    [](const PencereAyar&) -> Sonuc<void> { return {}; }}));
            EXPECT_EQ(oturumSonunda, std::vector<std::string>{d.ad});
            program.reset();
            Yollar u{veri, {}};
            ASSERT_TRUE(u.ac());
            EXPECT_NE(veri.gunlukMetni().find(kez(1)), std::string::npos) << "the program's end was not normal";
        }
    }
}

TEST_F(PencereSecimi, BozukSayacSifirSayilir) {
    for (const char* icerik : {"", "abc", "2x", " 1", "-1"}) {
        SCOPED_TRACE(icerik);
        kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), icerik);
        oldur();
        Yollar y{v, std::unexpected(yerlesikYok())};
        ASSERT_TRUE(y.ac());
        EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(cokmeIsareti)), "1");
        EXPECT_FALSE(v.var(kapaliIsareti));
    }
}

TEST_F(PencereSecimi, YerlesikYokTarayiciyaDuserSayacDegismez) {
    kavlen::test::dosyaKoy(v.dosya(cokmeIsareti), "1");
    Yollar y{v, std::unexpected(yerlesikYok())};
    ASSERT_TRUE(y.ac());
    EXPECT_EQ(y.yerlesik, 1);
    EXPECT_EQ(y.tarayici, 1);
    EXPECT_NE(v.gunlukMetni().find(dusmeSatiri), std::string::npos);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(v.dosya(cokmeIsareti)), "1");
    EXPECT_FALSE(isaretKaldi());
}

TEST_F(PencereSecimi, BaskaBirHataAynenDoner) {
    // The same text as the sentinel, but another kind: it is not a fallback.
    Yollar y{v, std::unexpected(YerlesikHata{YerlesikHata::Tur::diger, Hata{yerlesikYokMetni}})};
    auto r = y.ac();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, yerlesikYokMetni);
    EXPECT_EQ(y.tarayici, 0);
    EXPECT_EQ(v.gunlukMetni().find(dusmeSatiri), std::string::npos);
}

// The runtime died under the open window: counted like a crash and opened again, embedded
// while the count allows it, then in the browser.
TEST_F(PencereSecimi, CalismaZamaniCokunceYenidenAcilir) {
    const YerlesikSonuc cokme = std::unexpected(YerlesikHata{YerlesikHata::Tur::cokme, Hata{yerlesikCokmeMetni}});
    struct D {
        const char* ad;
        std::vector<YerlesikSonuc> sonuclar;
        int yerlesik, tarayici;
        bool kapali;
        std::vector<int> kezler;
    };
    const D tablo[] = {
        {"once, then a normal end", {cokme, {}}, 2, 0, false, {1}},
        {"twice: the browser takes over", {cokme, cokme}, 2, 1, true, {1, 2}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        VeriKlasoru veri;
        int yerlesik = 0, tarayici = 0;
        std::vector<bool> isaretler;
        auto r = pencereSec(kavlen::test::pencereAyari("http://127.0.0.1:1/", "uygulama"),
                            {[&](const PencereAyar&) {
                                 isaretler.push_back(veri.var(kendiIsaretim("uygulama").c_str()));
                                 return d.sonuclar[static_cast<std::size_t>(yerlesik++)];
                             },
                             [&](const PencereAyar&) -> Sonuc<void> {
                                 ++tarayici;
                                 return {};
                             }});
        EXPECT_TRUE(r);
        EXPECT_EQ(yerlesik, d.yerlesik);
        EXPECT_EQ(tarayici, d.tarayici);
        EXPECT_EQ(isaretler, std::vector<bool>(static_cast<std::size_t>(d.yerlesik), true));
        EXPECT_EQ(veri.var(kapaliIsareti), d.kapali);
        EXPECT_EQ(kavlen::test::calisiyorIsaretleri(veri), std::vector<std::string>{});
        for (int n : d.kezler) EXPECT_NE(veri.gunlukMetni().find(kez(n)), std::string::npos) << n;
        if (!d.kapali) {
            EXPECT_FALSE(veri.var(cokmeIsareti)) << "a normal end resets the count";
        }
    }
}

// A run that stayed healthy for a while clears the count: a crash after it is a first one
// again, while a crash soon after an earlier one still counts as the second in a row.
TEST_F(PencereSecimi, SorunsuzCalismaSayaciSifirlar) {
    const YerlesikSonuc cokme = std::unexpected(YerlesikHata{YerlesikHata::Tur::cokme, Hata{yerlesikCokmeMetni}});
    struct D {
        const char* ne;
        std::chrono::milliseconds calisma;  // how long the crashing run lasts
        int kez;
        int yerlesik, tarayici;
    };
    const D tablo[] = {
        {"past the healthy time", std::chrono::milliseconds(400), 1, 2, 0},
        {"soon after the earlier crash", std::chrono::milliseconds(0), 2, 1, 1},
    };
    test::saglikliCalismaSuresiAyarla(std::chrono::milliseconds(100));
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru veri;
        kavlen::test::dosyaKoy(veri.dosya(cokmeIsareti), "1");
        int yerlesik = 0, tarayici = 0;
        auto r = pencereSec(kavlen::test::pencereAyari("http://127.0.0.1:1/", "uygulama"),
                            {[&](const PencereAyar&) -> YerlesikSonuc {
                                 if (yerlesik++ > 0) return {};
                                 std::this_thread::sleep_for(d.calisma);
                                 return cokme;
                             },
                             [&](const PencereAyar&) -> Sonuc<void> {
                                 ++tarayici;
                                 return {};
                             }});
        ASSERT_TRUE(r);
        EXPECT_NE(veri.gunlukMetni().find(kez(d.kez)), std::string::npos) << veri.gunlukMetni();
        EXPECT_EQ(yerlesik, d.yerlesik);
        EXPECT_EQ(tarayici, d.tarayici);
        EXPECT_EQ(veri.var(kapaliIsareti), d.kez >= 2);
    }
    test::saglikliCalismaSuresiAyarla(std::chrono::minutes(10));
}

// Switched off after crashes on an earlier day, the embedded window is tried again at a later
// start, and says so; switched off today, the browser stays.
TEST_F(PencereSecimi, OncekiGunKapatilanYerlesikYenidenDenenir) {
    struct D {
        const char* ne;
        std::chrono::hours yas;
        int yerlesik, tarayici;
    };
    const D tablo[] = {
        {"two days ago", std::chrono::hours(48), 1, 0},
        {"just now", std::chrono::hours(0), 0, 1},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru veri;
        kavlen::test::dosyaKoy(veri.dosya(cokmeIsareti), "2");
        kavlen::test::dosyaKoy(veri.dosya(kapaliIsareti), kapaliIcerigi);
        std::filesystem::last_write_time(yol(veri.dosya(kapaliIsareti)), std::filesystem::file_time_type::clock::now() - d.yas);
        Yollar y{veri, {}};
        ASSERT_TRUE(y.ac());
        EXPECT_EQ(y.yerlesik, d.yerlesik);
        EXPECT_EQ(y.tarayici, d.tarayici);
        const bool denendi = d.yerlesik > 0;
        EXPECT_EQ(veri.var(kapaliIsareti), !denendi);
        EXPECT_EQ(veri.gunlukMetni().find("yerleşik pencere önceki bir gün kapatılmıştı, bugün yeniden deneniyor") !=
                      std::string::npos,
                  denendi);
        if (denendi) {
            EXPECT_FALSE(veri.var(cokmeIsareti)) << "the retried window starts a new count";
        }
    }
}

TEST_F(PencereSecimi, TarayiciDegiskeniYalnizcaTamOlarakBir) {
    struct D {
        const char* deger;
        bool tarayici;
    };
    const D tablo[] = {{"1", true}, {"true", false}, {"11", false}, {"", false}, {" 1", false}, {"0", false}};
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.deger);
        kavlen::test::ortamKoy("KAVLEN_TARAYICI", d.deger);
        Yollar y{v, {}};
        ASSERT_TRUE(y.ac());
        EXPECT_EQ(y.yerlesik, d.tarayici ? 0 : 1);
        EXPECT_EQ(y.tarayici, d.tarayici ? 1 : 0);
    }
    EXPECT_EQ(v.gunlukMetni().find(dusmeSatiri), std::string::npos) << "the override is not logged";
}

TEST_F(PencereSecimi, TamEkranTercihi) {
    struct D {
        PencereAyar ayar;
        std::optional<bool> kayitli;
        bool beklenen;
    };
    const D tablo[] = {
        {kavlen::test::pencereAyari("a", "uygulama", false, true), false, true},   // kiosk wins over the stored choice
        {kavlen::test::pencereAyari("a", "sihirbaz", true, true), std::nullopt, true},  // kiosk wins over the profile too
        {kavlen::test::pencereAyari("a", "sihirbaz", true, false), true, false},
        {kavlen::test::pencereAyari("a", "uygulama", true, false), std::nullopt, true},
        {kavlen::test::pencereAyari("a", "uygulama", true, false), false, false},
        {kavlen::test::pencereAyari("a", "uygulama", false, false), true, true},
    };
    for (const auto& d : tablo) {
        Durum du;
        du.TamEkrBaslat = d.kayitli;
        ASSERT_TRUE(durumYaz(du));
        EXPECT_EQ(tamEkranTercihi(d.ayar), d.beklenen) << d.ayar.Profil << " TamEkr=" << d.ayar.TamEkr
                                                       << " Kiosk=" << d.ayar.Kiosk;
    }
}

TEST(TarayiciArgumanlari, UygulamaKipiListesi) {
    VeriKlasoru v;
    std::vector<std::string> temel = {
        "--app=http://127.0.0.1:47812/",
        "--user-data-dir=" + yolBirlestir({v.yol(), "pencere-uygulama"}),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-translate",
        "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
        "AutofillServerCommunication",
        "--kiosk-printing",
        "--autoplay-policy=no-user-gesture-required",
        "--lang=tr",
        "--class=" + etkinUrun().Klasor,
        "--window-size=1366,820",
    };
    EXPECT_EQ(tarayiciArgumanlari(v.yerler(), "http://127.0.0.1:47812/", "uygulama", false), temel);
    auto tam = temel;
    tam.push_back("--kiosk");
    tam.push_back("--start-fullscreen");
    EXPECT_EQ(tarayiciArgumanlari(v.yerler(), "http://127.0.0.1:47812/", "uygulama", true), tam);
}

TEST(PencereBoyutu, GenislikYoksaOlaganBoyut) {
    struct D {
        int genislik, yukseklik;
        PencereBoyutu beklenen;
    };
    const D tablo[] = {
        {0, 0, {1366, 820}},
        {0, 500, {1366, 820}},  // a height alone is not used
        {1100, 760, {1100, 760}},
        {1100, 0, {1100, 820}},  // a width alone keeps a usable height
        {1100, -5, {1100, 820}},
        {-1, 760, {1366, 820}},
    };
    for (const auto& d : tablo) {
        auto b = pencereBoyutu(kavlen::test::pencereAyari("http://127.0.0.1:1/", "uygulama", false, false, d.genislik,
                                                          d.yukseklik));
        EXPECT_EQ(b, d.beklenen) << d.genislik << "x" << d.yukseklik << " gave " << b.genislik << "x" << b.yukseklik;
    }
}

// The advice names what this platform lacks and how to get it, and nothing of the other one.
TEST(EksikPencere, MetinBuPlatformunBilesenleriniAdlandirir) {
    const std::string m = tarayiciYokMetni;
    std::vector<std::string> olmali, olmamali;
    if constexpr (windowsMu) {
        olmali = {"WebView2", "Microsoft Edge", "Google Chrome", "kurup"};
        olmamali = {"apt", "Chromium"};
    } else {
        olmali = {"Microsoft Edge", "Google Chrome", "Chromium", "apt install chromium"};
        olmamali = {"WebView2"};
    }
    for (const auto& p : olmali) EXPECT_NE(m.find(p), std::string::npos) << p << " yok: " << m;
    for (const auto& p : olmamali) EXPECT_EQ(m.find(p), std::string::npos) << p << " var: " << m;
}
