#include "server/hazirlik_test_ortak.hpp"

namespace kavlen {
namespace {

// The PHP project publishes Windows builds only: without a shipped package there is nothing to fetch.
TEST_F(HazirlikTest, PaketYoksaIndirmez) {
    auto r = phpKur(yer);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin.");
    EXPECT_EQ(site.istekSayisi(), 0);
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
}

// The check of the system's php takes the probe's answer as soon as it is complete: PHP's own
// shutdown after it is not waited for (the stand-in sleeps there, and marks when it is done).
TEST_F(HazirlikTest, SistemPhpDenetimiCevaptanSonrasiniBeklemez) {
    GeciciKlasor bin{"-bin"};
    const std::string php = bin.yol() + "/php", bitti = bin.yol() + "/bitti";
    dosyaKoy(php, "#!/bin/sh\nprintf '8.3.99 sqlite'\n/bin/sleep 30\n/usr/bin/touch " + bitti + "\n");
    fs::permissions(yol(php), fs::perms::owner_all);
    test::ortamKoy("PATH", bin.yol());
    ASSERT_EQ(yer.phpYolu(), php);
    EXPECT_TRUE(phpHazir(yer));
    EXPECT_FALSE(fs::exists(bitti)) << "the check waited for the probe to end";
}

// The system's php is only taken with the SQLite driver the application stores its data
// with; the stand-in is the real php started without its configuration, so without PDO.
TEST_F(HazirlikTest, SistemPhpSqliteSurucusuOlmadanKabulEdilmez) {
    const std::string gercek = "/usr/bin/php";
    if (!fs::exists(gercek)) GTEST_SKIP() << "php-cli is needed (scripts/kur.sh)";
    GeciciKlasor bin{"-bin"};
    const std::string php = bin.yol() + "/php";
    dosyaKoy(php, "#!/bin/sh\nexec " + gercek + " -n \"$@\"\n");
    fs::permissions(yol(php), fs::perms::owner_all);
    test::ortamKoy("PATH", bin.yol());
    ASSERT_EQ(yer.phpYolu(), php);

    EXPECT_FALSE(phpHazir(yer));
    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    EXPECT_FALSE(g.calisiyor);
    EXPECT_NE(g.hata.find("pdo_sqlite"), std::string::npos) << g.hata;
    EXPECT_NE(g.hata.find("php-sqlite3 paketini kurun"), std::string::npos) << g.hata;
    EXPECT_NE(g.hata.find(php), std::string::npos) << g.hata;
    EXPECT_FALSE(fs::exists(yol(veriPhp())));

    // The package installed, the same php passes ("Tekrar dene").
    dosyaKoy(php, "#!/bin/sh\nexec " + gercek + " \"$@\"\n");
    fs::permissions(yol(php), fs::perms::owner_all);
    EXPECT_TRUE(phpHazir(yer));
    bilesenHazirla(yer);
    g = hazirlikGorunumu();
    EXPECT_EQ(g.hata, "");
    EXPECT_EQ(g.adim, "Bileşenler hazır");
}

// A system php that does not run at all says so, with the path it tried.
TEST_F(HazirlikTest, CalismayanSistemPhp) {
    GeciciKlasor bin{"-bin"};
    const std::string php = bin.yol() + "/php";
    dosyaKoy(php, "#!/bin/sh\necho bozuk >&2\nexit 3\n");
    fs::permissions(yol(php), fs::perms::owner_all);
    test::ortamKoy("PATH", bin.yol());
    auto r = phpKur(yer);
    ASSERT_FALSE(r);
    EXPECT_TRUE(basliyor(r.error().metin, "Sistemdeki PHP (" + php + ") çalıştırılamadı: bozuk")) << r.error().metin;
    EXPECT_FALSE(phpHazir(yer));
}

}  // namespace
}  // namespace kavlen
