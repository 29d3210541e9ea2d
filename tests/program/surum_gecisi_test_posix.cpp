// The start under a version other than the last one: the data is copied before PHP runs, a
// disk too full for the copy stops the start, and a return to this version after a failed
// update puts the data back and says so.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "kavlen_ayar.hpp"
#include "surecler.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

using test::dosyaIcerigi;

std::string program() { return std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI; }

// Runs `arg` with no display and no browser on PATH, so the run ends by itself once it reaches
// the window; the data folder and the instance lock are the test's.
test::SurecSonucu calistir(std::vector<std::string> arg, const std::string& veri, const std::string& calisma) {
    return test::calistirBekle(std::move(arg),
                               {"KAVLEN_VERI=" + veri, "XDG_RUNTIME_DIR=" + calisma, "PATH=/usr/bin:/bin",
                                "HOME=" + calisma,
                                "KAVLEN_UYGULAMA=" + std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app"});
}

class SurumGecisi : public ::testing::Test {
protected:
    void SetUp() override {
        if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product keeps no local data";
        veri_ = kok_.yol() + "/veri-Gülşen";
        calisma_ = kok_.yol() + "/calisma";
        fs::create_directories(veri_ + "/depo/logs");
        fs::create_directories(calisma_);
    }
    // The data as an older version left it.
    void eskiVeri(const std::string& sonSurum, const std::string& vt) {
        ASSERT_TRUE(dosyaYaz(veri_ + "/config.php", "<?php return ['firma' => 'Eski Ltd'];"));
        ASSERT_TRUE(dosyaYaz(veri_ + "/depo/merox.sqlite", vt));
        ASSERT_TRUE(dosyaYaz(veri_ + "/durum.json", json{{"son_surum", sonSurum}}.dump()));
    }
    Durum durum() {
        test::VeriKoru k(veri_);
        return durumOku();
    }
    std::vector<SurumYedegi> yedekler() { return surumYedekleri(Yerler::veriIle(veri_)); }

    test::GeciciKlasor kok_{"-surum-gecisi"};
    std::string veri_, calisma_;
};

}  // namespace

TEST_F(SurumGecisi, YeniSurumVeriyiPhpdenOnceKopyalar) {
    eskiVeri("6.1.9", "eski sürümün verisi");
    test::SurecSonucu c = calistir({program()}, veri_, calisma_);
    auto y = yedekler();
    ASSERT_EQ(y.size(), 1u) << c.err << test::tumGunlukler(veri_);
    EXPECT_EQ(y[0].onceki, "6.1.9");
    EXPECT_EQ(y[0].yeni, masaustuSurum);
    EXPECT_EQ(dosyaIcerigi(y[0].klasor + "/depo/merox.sqlite"), "eski sürümün verisi");
    EXPECT_EQ(dosyaIcerigi(y[0].klasor + "/config.php"), "<?php return ['firma' => 'Eski Ltd'];");
    EXPECT_EQ(durum().SonSurum, masaustuSurum);
    const std::string g = test::tumGunlukler(veri_);
    auto kopya = g.find("sürüm değişti (6.1.9 -> " + masaustuSurum + "), veri yedeği alındı: ");
    ASSERT_NE(kopya, std::string::npos) << g;
    // Nothing of PHP ran before the copy.
    auto sunucu = g.find("uygulama sunucusu hazır");
    EXPECT_TRUE(sunucu == std::string::npos || sunucu > kopya) << g;

    // The same version again: no further copy.
    (void)calistir({program()}, veri_, calisma_);
    EXPECT_EQ(yedekler().size(), 1u);
}

TEST_F(SurumGecisi, IlkKurulumdaKopyaYok) {
    ASSERT_TRUE(dosyaYaz(veri_ + "/depo/logs/php-hata.log", "yalnız günlük"));
    (void)calistir({program(), "--pencere"}, veri_, calisma_);
    EXPECT_TRUE(yedekler().empty());
    EXPECT_EQ(durum().SonSurum, masaustuSurum);
}

// The data folder on a file system of its own that has room for the data but not for its copy.
TEST_F(SurumGecisi, DiskDoluysaBaslamaz) {
    if (system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    const std::string vt(700 * 1024, 'v');
    eskiVeri("6.1.9", vt);
    const std::string sonra = kok_.yol() + "/sonra";
    fs::create_directories(sonra);
    // The tmpfs exists only in the namespace: what the program left is copied out before it goes.
    const std::string betik =
        "d=$(mktemp -d) && mount -t tmpfs -o size=1024k tmpfs \"$d\" && cp -a \"$1\"/. \"$d\"/ && "
        "KAVLEN_VERI=\"$d\" \"$3\"; k=$?; cp -a \"$d\"/. \"$2\"/; exit $k";
    test::SurecSonucu c = calistir({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", betik, "sh", veri_, sonra, program()}, veri_,
                       calisma_);
    EXPECT_EQ(c.kod, 1) << c.err;
    EXPECT_NE(c.err.find(etkinUrun().Ad + ": Verilerin yedeği alınamadı: "), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("Program yeni sürümle, verileri korumasız bırakarak açılmıyor."), std::string::npos) << c.err;
    // The data as it was, no half copy, the version change still pending, PHP never started.
    EXPECT_EQ(dosyaIcerigi(sonra + "/depo/merox.sqlite"), vt);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Yerler::veriIle(sonra).guncellemeYedekleri(), ec))
        ADD_FAILURE() << "left in the backups folder: " << e.path();
    {
        test::VeriKoru k(sonra);
        EXPECT_EQ(durumOku().SonSurum, "6.1.9");
    }
    const std::string g = test::tumGunlukler(sonra);
    EXPECT_NE(g.find("ama veri yedeği alınamadı"), std::string::npos) << g;
    EXPECT_EQ(g.find("uygulama sunucusu"), std::string::npos) << g;
}

// What the start switch (a failed update) and the service panel (by hand) leave for this
// version: the first puts the data of before the update back, the second only when asked.
TEST_F(SurumGecisi, GeriDonusuTamamlarVeSoyler) {
    struct Durum {
        const char* neden;
        bool veriGeri;
        const char* sonVeri;
        const char* mesaj;
        const char* gunluk;
    } durumlar[] = {
        {"saglik-yok", true, "güncelleme öncesi", "sürümüne güncelleme başlatılamadı; önceki sürüm",
         "güncelleme 6.9.0 başlatılamadı (saglik-yok); önceki sürüm"},
        {"elle", false, "yeni sürümün verisi", "sürümünden önceki sürüme", "SERVİS önceki sürüme dönüldü: 6.9.0 -> "},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.neden);
        fs::remove_all(veri_);
        fs::create_directories(veri_ + "/depo/logs");
        eskiVeri(masaustuSurum, "güncelleme öncesi");
        {
            test::VeriKoru k(veri_);
            const Yerler y = Yerler::veriIle(veri_);
            ASSERT_TRUE(surumYedegiAl(y, masaustuSurum, "6.9.0"));
            ASSERT_TRUE(dosyaYaz(veri_ + "/depo/merox.sqlite", "yeni sürümün verisi"));
            ASSERT_TRUE(dosyaYaz(veri_ + "/durum.json", json{{"son_surum", "6.9.0"}}.dump()));
            ASSERT_TRUE(geriDonusYaz(y, {"6.9.0", masaustuSurum, d.neden, d.veriGeri, false, ""}));
        }
        test::SurecSonucu c = calistir({program()}, veri_, calisma_);
        EXPECT_EQ(dosyaIcerigi(veri_ + "/depo/merox.sqlite"), d.sonVeri);
        EXPECT_NE(c.err.find(d.mesaj), std::string::npos) << c.err;
        const std::string g = test::tumGunlukler(veri_);
        EXPECT_NE(g.find(d.gunluk), std::string::npos) << g;
        EXPECT_EQ(durum().SonSurum, masaustuSurum);
        EXPECT_EQ(durum().ReddedilenSurum, "6.9.0");
        {
            auto o = geriDonusOku(Yerler::veriIle(veri_));
            ASSERT_TRUE(o);
            EXPECT_TRUE(o->islendi);
        }
        // A return is finished once: the next start says nothing of it and copies nothing.
        const auto kopyalar = yedekler().size();
        test::SurecSonucu ikinci = calistir({program()}, veri_, calisma_);
        EXPECT_EQ(ikinci.err.find("önceki sürüm"), std::string::npos) << ikinci.err;
        EXPECT_EQ(yedekler().size(), kopyalar);
    }
}
