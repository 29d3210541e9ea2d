// "firma-kur" through the reference application's command script with the system's php.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/urun.hpp"
#include "program/baglanti.hpp"
#include "server/sunucu.hpp"
#include "wizard/sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

namespace {

// Takes the example application through its set-up with the system's php, from a refused start to
// an accepted one. The fixture gives the server its places before it opens "kurulum" with sources
// made from the same places. The calls in the test depend on their order, as each meets the state
// the earlier ones left.
class GercekKurulum : public SihirbazTest {
protected:
    void SetUp() override {
        SihirbazTest::SetUp();
        yer.uygulama = KAVLEN_KAYNAK_KLASORU "/examples/app";
        yerelSunucu.yerleriAyarla(yer);
        ASSERT_FALSE(yer.phpYolu().empty()) << "php-cli is needed (scripts/kur.sh)";
        ac("kurulum", gercekKaynaklar(yer));
    }
    Yerler yer = etkinYerler();
};

}  // namespace

TEST_F(GercekKurulum, FirmaKurUygulamayiKurarBaslatKabulEdilir) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local set-up";
    EXPECT_EQ(islem("baslat"), (json{{"ok", false}, {"mesaj", "Kurulum tamamlanmadı."}}));
    // The company name is sent with outer spaces and must come back without them.
    json y = islem("firma-kur", json{{"firma", " Örnek Ltd "},
                                     {"ad", "Ayşe Kaya"},
                                     {"eposta", "ayse@ornek.test"},
                                     {"parola", "  ğüşiöç12  "},
                                     {"telefon", "0555"}}
                                    .dump());
    EXPECT_EQ(y["ok"], true) << y.dump();
    EXPECT_EQ(y["mesaj"], "Kurulum tamamlandı.");
    // The script's own members come through.
    EXPECT_EQ(y["firma"], "Örnek Ltd");
    EXPECT_TRUE(dosyaVar(yolBirlestir({yer.veri, "config.php"})));
    EXPECT_TRUE(dosyaVar(yolBirlestir({yer.veri, "depo", "merox.sqlite"})));
    EXPECT_EQ(islem("bilgi")["kurulu"], true);

    // An empty object is enough here: an existing set-up is reported before any field is missed.
    EXPECT_EQ(islem("firma-kur", "{}"), (json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
    EXPECT_EQ(islem("baslat"), (json{{"ok", true}}));
    EXPECT_TRUE(s->hazir.atesEdildi());
}
