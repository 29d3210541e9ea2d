// Version-change copies of the data: what they hold, how many stay, and putting one back.
#include "core/surum_yedegi.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

using test::dosyaIcerigi;

// A fresh data folder for one test, with its log, storage and backup folders already made. d joins
// path parts under it, and yaz writes a file there after creating the parent folders it needs.
struct Veri {
    test::VeriKlasoru v{"-surum-yedegi-Gülşen", {"gunluk", "depo", "yedekler"}};
    // Taken from v, so v has to stay declared above it: members are initialised in the order of
    // their declaration.
    Yerler y = v.yerler();
    std::string d(std::initializer_list<std::string_view> p) const {
        // This local y is the path being built and hides the member of the same name.
        std::string y = v.yol();
        for (auto s : p) y = yolBirlestir({y, s});
        return y;
    }
    void yaz(std::initializer_list<std::string_view> p, const std::string& icerik) const {
        std::string y = d(p);
        fs::create_directories(yol(y).parent_path());
        // ASSERT needs a function that returns void, and on failure it leaves only yaz; the
        // calling test runs on.
        ASSERT_TRUE(dosyaYaz(y, icerik));
    }
};

}  // namespace

TEST(SurumYedegi, KopyaDepoVeAyariTasirGunlukleriTasimaz) {
    Veri v;
    v.yaz({"config.php"}, "<?php return ['firma' => 'Gülşen'];");
    // The length is given because of the NUL inside: 16 bytes of header and 4 of "veri" make 20. A
    // copy that treated the file as text would stop at the NUL.
    v.yaz({"depo", "merox.sqlite"}, std::string("SQLite format 3\0veri", 20));
    // SQLite may keep committed changes in this file until they are moved into the database, so a
    // copy without it could lose data.
    v.yaz({"depo", "merox.sqlite-wal"}, "wal");
    v.yaz({"depo", "ekler", "fatura.pdf"}, "pdf");
    v.yaz({"depo", "logs", "php-hata.log"}, "eski hata");
    ASSERT_TRUE(uygulamaVerisiVar(v.y));

    auto y = surumYedegiAl(v.y, "6.2.0", "6.2.1");
    ASSERT_TRUE(y) << y.error().metin;
    EXPECT_TRUE(yolMetni(yol(y->klasor).filename()).starts_with("surum-"));
    EXPECT_EQ(dosyaIcerigi(yolBirlestir({y->klasor, "config.php"})), "<?php return ['firma' => 'Gülşen'];");
    EXPECT_EQ(dosyaIcerigi(yolBirlestir({y->klasor, "depo", "merox.sqlite"})), std::string("SQLite format 3\0veri", 20));
    EXPECT_EQ(dosyaIcerigi(yolBirlestir({y->klasor, "depo", "merox.sqlite-wal"})), "wal");
    EXPECT_EQ(dosyaIcerigi(yolBirlestir({y->klasor, "depo", "ekler", "fatura.pdf"})), "pdf");
    // Logs are left out of the copy, which is also why a restore has to keep the current ones.
    EXPECT_FALSE(dosyaVar(yolBirlestir({y->klasor, "depo", "logs"})));

    auto hepsi = surumYedekleri(v.y);
    ASSERT_EQ(hepsi.size(), 1u);
    EXPECT_EQ(hepsi[0].onceki, "6.2.0");
    EXPECT_EQ(hepsi[0].yeni, "6.2.1");
}

TEST(SurumYedegi, BosVeriKlasorundeVeriYok) {
    Veri v;
    // A log file alone does not count as application data; the database added below does.
    v.yaz({"depo", "logs", "php-hata.log"}, "yalnız günlük");
    EXPECT_FALSE(uygulamaVerisiVar(v.y));
    v.yaz({"depo", "merox.sqlite"}, "x");
    EXPECT_TRUE(uygulamaVerisiVar(v.y));
}

TEST(SurumYedegi, EnYeniBesKopyaKalirYarimKalanSilinir) {
    Veri v;
    v.yaz({"depo", "merox.sqlite"}, "x");
    // A copy a crash cut short, and one of another kind that is not ours to remove.
    v.yaz({"yedekler", "guncelleme", "surum-20200101-000000.yaziliyor", "depo", "merox.sqlite"}, "yarım");
    v.yaz({"yedekler", "merox-20200101-000000.sqlite"}, "servis yedeği");
    // Two more than the limit are taken. With a limit of 5 the loop makes copies for 6.2.1 to
    // 6.2.7, and 6.2.3 to 6.2.7 remain. Several may fall within one second, so they must still get
    // separate folders and keep their order.
    for (int i = 0; i < surumYedegiSiniri + 2; ++i) {
        auto y = surumYedegiAl(v.y, "6.2." + std::to_string(i), "6.2." + std::to_string(i + 1));
        ASSERT_TRUE(y) << y.error().metin;
    }
    auto hepsi = surumYedekleri(v.y);
    ASSERT_EQ(hepsi.size(), static_cast<std::size_t>(surumYedegiSiniri));
    // Newest first: the last copy taken leads, the two oldest are gone.
    EXPECT_EQ(hepsi.front().yeni, "6.2." + std::to_string(surumYedegiSiniri + 2));
    EXPECT_EQ(hepsi.back().yeni, "6.2.3");
    EXPECT_FALSE(v.v.var("yedekler/guncelleme/surum-20200101-000000.yaziliyor"));
    // Clearing old copies must not reach beyond the guncelleme folder.
    EXPECT_TRUE(v.v.var("yedekler/merox-20200101-000000.sqlite"));
}

TEST(SurumYedegi, GeriYuklemeVeriyiDondururGunlukleriKorur) {
    Veri v;
    v.yaz({"config.php"}, "eski ayar");
    v.yaz({"depo", "merox.sqlite"}, "eski veri");
    auto y = surumYedegiAl(v.y, "6.2.0", "6.2.1");
    ASSERT_TRUE(y) << y.error().metin;
    // What the new version did: changed the database, added a file, wrote its config and logs.
    v.yaz({"config.php"}, "yeni ayar");
    v.yaz({"depo", "merox.sqlite"}, "bozuk veri");
    v.yaz({"depo", "yeni-tablo.sqlite"}, "yeni");
    v.yaz({"depo", "logs", "php-hata.log"}, "yeni sürümün hatası");

    // The storage is replaced as a whole and not merged, so the database file added since the copy
    // is gone afterwards. Only the logs folder is carried over from the current storage, so the
    // errors of the failed version can still be read.
    ASSERT_TRUE(surumYedeginiGeriYukle(v.y, *y));
    EXPECT_EQ(dosyaIcerigi(v.d({"config.php"})), "eski ayar");
    EXPECT_EQ(dosyaIcerigi(v.d({"depo", "merox.sqlite"})), "eski veri");
    EXPECT_FALSE(dosyaVar(v.d({"depo", "yeni-tablo.sqlite"})));
    EXPECT_EQ(dosyaIcerigi(v.d({"depo", "logs", "php-hata.log"})), "yeni sürümün hatası");
    // These two names exist only during the switch: the restored storage waits in depo.geri and
    // the replaced one in depo.eski. After a finished restore neither may remain.
    EXPECT_FALSE(dosyaVar(v.d({"depo.geri"})));
    EXPECT_FALSE(dosyaVar(v.d({"depo.eski"})));
    // The copy itself stays for another try.
    EXPECT_EQ(dosyaIcerigi(yolBirlestir({y->klasor, "depo", "merox.sqlite"})), "eski veri");
}

TEST(SurumYedegi, YarimKalanGeriYuklemeTamamlanir) {
    // The switch cut after the old storage moved away: the restored one goes in place; cut
    // before it: the current one stays and the leftovers go.
    struct Durum {
        // Each folder's database holds a word naming that folder, so the content found in depo at
        // the end tells which one was put in place.
        const char* ad;
        bool depo, geri, eski;
        const char* sonra;
    } durumlar[] = {
        {"eski taşındı, geri hazır", false, true, true, "geri"},
        {"yalnız eski kaldı", false, false, true, "eski"},
        {"depo yerinde, artıklar var", true, true, true, "depo"},
    };
    for (const auto& c : durumlar) {
        SCOPED_TRACE(c.ad);
        Veri v;
        // The storage folder is made by the fixture, so a case without it has to remove it first.
        if (c.depo) v.yaz({"depo", "merox.sqlite"}, "depo");
        else fs::remove_all(yol(v.d({"depo"})));
        if (c.geri) v.yaz({"depo.geri", "merox.sqlite"}, "geri");
        if (c.eski) v.yaz({"depo.eski", "merox.sqlite"}, "eski");
        // With depo missing, depo.geri is preferred over depo.eski, and depo.eski is used when it
        // is the only one left. With depo present the current storage wins and both others are
        // removed.
        tamamlanmamisGeriYukleme(v.y);
        EXPECT_EQ(dosyaIcerigi(v.d({"depo", "merox.sqlite"})), c.sonra);
        EXPECT_FALSE(dosyaVar(v.d({"depo.geri"})));
        EXPECT_FALSE(dosyaVar(v.d({"depo.eski"})));
    }
}

TEST(SurumYedegi, GeriDonusKaydiVeSaglikIsareti) {
    Veri v;
    // Before anything is recorded the reads give an empty result and an empty text, not an error.
    EXPECT_FALSE(geriDonusOku(v.y));
    EXPECT_EQ(saglikliSurum(v.y), "");
    // The two flags are veriGeri, whether the data was put back too, and islendi, still false
    // here; both must survive the write and the read.
    GeriDonus g{"6.2.1", "6.2.0", "saglik-yok", true, false, "2026-12-31T10:00:00Z"};
    ASSERT_TRUE(geriDonusYaz(v.y, g));
    auto o = geriDonusOku(v.y);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->surum, "6.2.1");
    EXPECT_EQ(o->onceki, "6.2.0");
    EXPECT_EQ(o->neden, "saglik-yok");
    EXPECT_TRUE(o->veriGeri);
    EXPECT_FALSE(o->islendi);
    // The text depends on neden and veriGeri: "saglik-yok" speaks of an update that could not
    // start, with a sentence on restored data, while "elle" below speaks of a return by hand with
    // the current data kept.
    EXPECT_EQ(geriDonusMetni(*o, "MEROX Masaüstü"),
              "MEROX Masaüstü 6.2.1 sürümüne güncelleme başlatılamadı; önceki sürüm (6.2.0) yeniden çalışıyor. "
              "Veriler güncelleme öncesindeki hâline döndürüldü.");
    g.neden = "elle";
    g.veriGeri = false;
    EXPECT_EQ(geriDonusMetni(g, "MEROX Masaüstü"),
              "MEROX Masaüstü 6.2.1 sürümünden önceki sürüme (6.2.0) elle dönüldü; güncel veriler korundu.");
    ASSERT_TRUE(saglikliIsaretle(v.y, "6.2.1"));
    EXPECT_EQ(saglikliSurum(v.y), "6.2.1");
}
