// Page printing in the WebView2 window against the stand-in runtime: what the host sets on
// the runtime's print settings (printer, paper in inches, copies) and what the page is told.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/metin.hpp"
#include "sahte_pencere_windows.hpp"
#include "window/yazdirma.hpp"
#include "window/yazdirma_windows.hpp"

using namespace kavlen;
using namespace kavlen::test::sahte;

namespace {

const std::string mutfak = "Mutfak Yazıcısı";

// The reply to request n as the page got it, once it is there.
std::optional<json> yanit(int n) {
    std::optional<json> r;
    bekle([&] {
        for (const auto& s : kayit()) {
            const std::string on = "WV.ExecuteScript window.__kavlenAl && window.__kavlenAl(";
            if (!basliyor(s, on)) continue;
            auto j = jsonCoz(std::string_view(s).substr(on.size(), s.size() - on.size() - 1));
            if (j && j->value("n", -1) == n) {
                r = *j;
                return true;
            }
        }
        return false;
    });
    return r;
}

// The print calls the runtime saw (reference counting left out).
std::vector<std::string> yazdirmaKaydi() {
    std::vector<std::string> r;
    for (const auto& s : kayit())
        if (s.find(".AddRef") != std::string::npos || s.find(".Release") != std::string::npos) continue;
        else if (basliyor(s, "Ortam6.") || basliyor(s, "Yazdir.") || basliyor(s, "WV16.") ||
            s == "WV.ExecuteScript window.print()")
            r.push_back(s);
    return r;
}

class YazdirmaPenceresi : public Pencere {
protected:
    void SetUp() override {
        Pencere::SetUp();
        eski_ = yazicilarKancasi.ayarla([]() -> Sonuc<std::vector<YaziciBilgi>> {
            return std::vector<YaziciBilgi>{{"Fis", false, ""}, {mutfak, true, "hazır"},
                                            {"Durgun", false, "duraklatıldı", true, false}};
        });
    }
    void TearDown() override {
        yazicilarKancasi.ayarla(eski_);
        Pencere::TearDown();
    }
    PencereAyar ayar = kavlen::test::pencereAyari(uygulamaAdresi, "uygulama");
    std::function<Sonuc<std::vector<YaziciBilgi>>()> eski_;
};

}  // namespace

TEST_F(YazdirmaPenceresi, RuloAdliYaziciKopyaVeKenarlarCalismaZamaninaGider) {
    std::optional<json> rulo, durgun;
    std::vector<std::string> k;
    ASSERT_TRUE(ac(ayar, [&] {
        sayfaMesaji(LR"({"t":"yazdir","n":11,"yazici":"Mutfak Yazıcısı","genislikMm":80,"kenarMm":3,"kopya":2,"arkaPlan":true})");
        rulo = yanit(11);
        k = yazdirmaKaydi();
        sayfaMesaji(LR"({"t":"yazdir","n":12,"yazici":"Durgun"})");
        durgun = yanit(12);
    }));
    ASSERT_TRUE(rulo) << v.gunlukMetni();
    EXPECT_EQ(*rulo, (json{{"n", 11}, {"ok", true}, {"veri", true}}));
    // 80 mm wide; the roll as long as the content (211 px at 96 per inch) with its margins and
    // the pagination allowance; 3 mm margins. Inches, not millimetres.
    const std::string yukseklik = [] {
        char m[32];
        std::snprintf(m, sizeof m, "%.4f", (211 * 25.4 / 96 + 2 * 3 + ruloPayiMm) / 25.4);
        return std::string(m);
    }();
    EXPECT_EQ(k, (std::vector<std::string>{
                     "Ortam6.CreatePrintSettings", "Yazdir.put_PageWidth 3.1496",
                     "Yazdir.put_PageHeight " + yukseklik, "Yazdir.put_MediaSize 1", "Yazdir.put_MarginTop 0.1181",
                     "Yazdir.put_MarginBottom 0.1181", "Yazdir.put_MarginLeft 0.1181", "Yazdir.put_MarginRight 0.1181",
                     "Yazdir.put_ShouldPrintBackgrounds 1", "Yazdir.put_ShouldPrintHeaderAndFooter 0",
                     "Yazdir.put_PrinterName " + mutfak, "Yazdir.put_Copies 2", "WV16.Print"}));
    ASSERT_TRUE(durgun);
    EXPECT_EQ(*durgun, (json{{"n", 12}, {"ok", false}, {"hata", "Yazıcı duraklatılmış: Durgun"}}));
    EXPECT_EQ(yazdirmaKaydi().size(), k.size()) << "nothing more reached the runtime";
}

TEST_F(YazdirmaPenceresi, YaziciKullanilamazsaTurkceHata) {
    std::optional<json> c;
    ASSERT_TRUE(ac(
        ayar, [&] {
            sayfaMesaji(LR"({"t":"yazdir","n":3,"genislikMm":210,"yukseklikMm":297})");
            c = yanit(3);
        },
        "yazici_kullanilamaz"));
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (json{{"n", 3}, {"ok", false}, {"hata", "Yazıcı kapalı ya da bağlı değil: " + mutfak}}));
}

TEST_F(YazdirmaPenceresi, EskiCalismaZamaniAdliYaziciyiReddederVarsayilaniKioskYazdirmasinaBirakir) {
    std::optional<json> adli, varsayilan;
    // In kiosk mode the runtime prints window.print() silently for every product.
    ASSERT_TRUE(ac(
        kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, true), [&] {
            sayfaMesaji(LR"({"t":"yazdir","n":4,"yazici":"Fis"})");
            adli = yanit(4);
            sayfaMesaji(LR"({"t":"yazdir","n":5})");
            varsayilan = yanit(5);
        },
        "eski_yazdirma"));
    ASSERT_TRUE(adli);
    ASSERT_TRUE(varsayilan);
    EXPECT_FALSE(adli->value("ok", true));
    EXPECT_NE(adli->value("hata", "").find("WebView2 çalışma zamanını güncelleyin"), std::string::npos) << adli->dump();
    EXPECT_EQ(*varsayilan, (json{{"n", 5}, {"ok", true}, {"veri", true}}));
    EXPECT_EQ(yazdirmaKaydi(), std::vector<std::string>{"WV.ExecuteScript window.print()"});
}

TEST(WebView2Argumanlari, KioskYazdirmasiUrununSeciminiIzler) {
    for (bool kiosk : {false, true}) {
        std::string a = webView2EkArgumanlari(kavlen::test::pencereAyari(uygulamaAdresi, "uygulama", false, kiosk));
        bool sessiz = pencereYazdirmaSessiz(kiosk, etkinUrun());
        EXPECT_EQ(a.find("--kiosk-printing") != std::string::npos, sessiz) << a;
        EXPECT_NE(a.find("--autoplay-policy=no-user-gesture-required --lang=tr"), std::string::npos) << a;
    }
}
