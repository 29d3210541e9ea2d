// The panel's return to the previous version over a versions' layout built by the test: the
// choice switches, the previous version's start gets its note, and the entry point is started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surum_secimi.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "test_ortak.hpp"
#include "wizard/servis.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

std::string ad() {
    std::string y = programYolu().value_or("x");
    return y.substr(y.find_last_of("\\/") + 1);
}

struct Yerlesim {
    test::GeciciKlasor kok{"-surumler-Gülşen"};
    test::VeriKlasoru veri;
    Yerler yer = veri.yerler();
    Yerlesim() {
        for (const char* s : {"6.2.0", "6.2.1"}) {
            const std::string k = yolBirlestir({surumlerKlasoru(kok.yol()), s});
            fs::create_directories(yol(k));
            (void)dosyaYaz(yolBirlestir({k, ad()}), "x");
            (void)dosyaYaz(yolBirlestir({k, "surum"}), s);
            (void)dosyaYaz(yolBirlestir({k, "tamam"}), "");
        }
        // The entry point: here a script that says it was started.
        const std::string giris = yolBirlestir({kok.yol(), ad()});
        (void)dosyaYaz(giris, windowsMu ? "" : "#!/bin/sh\necho basladi > \"$(dirname \"$0\")/calisti\"\n");
        ::chmod(giris.c_str(), 0700);
        yer.program = yolBirlestir({surumlerKlasoru(kok.yol()), "6.2.1"});
    }
    ~Yerlesim() {
        (void)kapatIstegi.dene();
    }
};

}  // namespace

TEST(SurumDonusu, OnayliDonusSecimiDegistirirNotBirakir) {
    Yerlesim y;
    ASSERT_TRUE(secimYaz(y.kok.yol(), {"6.2.1", "6.2.0", "", 90}));
    json d = surumDurumuIslemi(y.yer, json::object());
    EXPECT_EQ(d["onceki"], "6.2.0");
    EXPECT_EQ(d["surum"], masaustuSurum);

    // No confirmation: nothing changes.
    for (const json& istek : {json::object(), json{{"onay", "true"}}}) {
        json r = oncekiSurumIslemi(y.yer, istek);
        EXPECT_EQ(r["ok"], false) << istek;
        EXPECT_EQ(r["mesaj"], "Önceki sürüme dönmek için onay gerekli.");
        EXPECT_EQ(secimOku(y.kok.yol())->etkin, "6.2.1");
        EXPECT_FALSE(geriDonusOku(y.yer));
    }

    json r = oncekiSurumIslemi(y.yer, json{{"onay", true}, {"veri_geri", true}});
    EXPECT_EQ(r["ok"], true) << r;
    EXPECT_EQ(r["mesaj"], "Önceki sürüme (6.2.0) dönülüyor; program yeniden açılacak.");
    EXPECT_EQ(secimOku(y.kok.yol()), (SurumSecimi{"6.2.0", "", "", 90}));
    auto g = geriDonusOku(y.yer);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->surum, masaustuSurum);
    EXPECT_EQ(g->onceki, "6.2.0");
    EXPECT_EQ(g->neden, "elle");
    EXPECT_TRUE(g->veriGeri);
    EXPECT_FALSE(g->islendi);
    // After the reply: the entry point started, the panel asked to close.
    EXPECT_TRUE(kapatIstegi.al(std::chrono::seconds(10)).has_value());
    if (!windowsMu)
        EXPECT_TRUE(test::bekleKadar([&] { return dosyaVar(yolBirlestir({y.kok.yol(), "calisti"})); },
                                     std::chrono::seconds(10)));
    // Nothing left to go back to.
    EXPECT_FALSE(surumDurumuIslemi(y.yer, json::object()).contains("onceki"));
    EXPECT_EQ(oncekiSurumIslemi(y.yer, json{{"onay", true}})["mesaj"], "Dönülecek önceki sürüm yok.");
}

TEST(SurumDonusu, OncekiYoksaVeyaBozuksaDonulmez) {
    Yerlesim y;
    // The previous folder cut short, and no layout at all (a package manager's install).
    fs::remove(yol(yolBirlestir({surumlerKlasoru(y.kok.yol()), "6.2.0", "tamam"})));
    ASSERT_TRUE(secimYaz(y.kok.yol(), {"6.2.1", "6.2.0", "", 90}));
    EXPECT_EQ(oncekiSurumIslemi(y.yer, json{{"onay", true}})["mesaj"], "Dönülecek önceki sürüm yok.");
    y.yer.program = y.kok.yol();
    json r = oncekiSurumIslemi(y.yer, json{{"onay", true}});
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(secimOku(y.kok.yol())->etkin, "6.2.1");
    EXPECT_FALSE(geriDonusOku(y.yer));
}
