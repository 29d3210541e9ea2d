// Command-line matching and the kiosk decision.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/esz.hpp"
#include "core/giris.hpp"
#include "core/platform.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "test_ortak.hpp"

using namespace kavlen;

TEST(Arguman, EslesmeVeMailto) {
    argumanlariAyarla({"--SURUM=1", "-V", "x", "MAILTO:Ali@Örnek.com", "mailto:ikinci@x"});
    EXPECT_TRUE(argumanVar("-v"));
    EXPECT_FALSE(argumanVar("--surum"));  // only whole arguments count
    EXPECT_EQ(mailtoArg(), "MAILTO:Ali@Örnek.com");  // first one, unchanged
    argumanlariAyarla({"--Surum"});
    EXPECT_TRUE(argumanVar("--surum"));
    EXPECT_EQ(mailtoArg(), "");
    argumanlariAyarla({});
}

TEST(Arguman, KioskKarariSirasi) {
    test::VeriKlasoru k;
    struct D { std::vector<std::string> arg; std::optional<bool> kayitli; bool beklenen; };
    const D tablo[] = {
        {{}, std::nullopt, false},             // the product's default (merox: no kiosk)
        {{}, true, true},
        {{"--pencere"}, true, false},          // the command line wins over the stored choice
        {{"--pencere", "--KIOSK"}, false, true},  // kiosk wins over --pencere
        {{}, false, false},
    };
    for (const auto& d : tablo) {
        Durum s;
        s.Kiosk = d.kayitli;
        ASSERT_TRUE(durumYaz(s));
        argumanlariAyarla(d.arg);
        EXPECT_EQ(kioskAcik(), d.beklenen) << d.arg.size() << " " << d.kayitli.value_or(false);
    }
    argumanlariAyarla({});
}

TEST(Arguman, OneIzleyicisiEskiIstegiAtarYenisiniIsler) {
    test::VeriKlasoru k;
    const Yerler y = k.yerler();
    ASSERT_TRUE(dosyaYaz(y.oneIstek(), "1"));  // left over from a crashed run
    std::atomic<int> cagri{0};
    Sinyal geldi;
    auto onceki = oneGetirKancasi.ayarla([&] { ++cagri; geldi.ates(); });
    oneIzleyiciBaslat(y, std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(cagri.load(), 0);
    ASSERT_TRUE(dosyaYaz(y.oneIstek(), "1"));
    EXPECT_TRUE(geldi.bekle(std::chrono::seconds(5)));
    EXPECT_EQ(cagri.load(), 1);
    EXPECT_FALSE(dosyaVar(y.oneIstek()));  // the request is consumed
    oneGetirKancasi.ayarla(onceki);
}

// A service panel's close request reaches the running instance through the same watcher; one
// left over from an earlier run closes nothing.
TEST(Arguman, KapatmaIstegiDosyasiKapatIsteginiBirakir) {
    test::VeriKlasoru k;
    const Yerler y = k.yerler();
    while (kapatIstegi.dene()) {
    }
    ASSERT_TRUE(dosyaYaz(y.kapatIstek(), "1"));  // left over from a crashed run
    oneIzleyiciBaslat(y, std::chrono::milliseconds(20));
    EXPECT_FALSE(kapatIstegi.al(std::chrono::milliseconds(200)));
    calisanOrnegiKapat(y);
    EXPECT_TRUE(kapatIstegi.al(std::chrono::seconds(5)));
    EXPECT_FALSE(dosyaVar(y.kapatIstek()));  // the request is consumed
    std::string g = kuyruk(gunlukDosyasi(std::chrono::system_clock::now()), 5);
    EXPECT_NE(g.find("çalışan programa kapatma isteği bırakıldı"), std::string::npos) << g;
    EXPECT_NE(g.find("servis ekranından kapatma isteği alındı"), std::string::npos) << g;
}

// One close request closes the window being watched, again and again until the window's life
// ends (it may still be opening); a request that comes after that is left for the next run.
TEST(KapatmaIzleyicisi, IstekPencereBitenceDekKapatirSonrakiKalir) {
    using namespace std::chrono_literals;
    while (kapatIstegi.dene()) {
    }
    auto bitti = std::make_shared<Sinyal>();
    std::atomic<int> kapatma{0}, alindi{0};
    ASSERT_TRUE(kapatmaIzleyicisiBaslat(bitti, [&] { ++kapatma; }, [&] { ++alindi; }));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(kapatma.load(), 0) << "nothing closes without a request";
    kapatIstegi.gonder(true);
    ASSERT_TRUE(test::bekleKadar([&] { return kapatma.load() >= 3; }, 5s)) << "the close was not repeated";
    bitti->ates();
    std::this_thread::sleep_for(400ms);
    const int son = kapatma.load();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(kapatma.load(), son) << "closes went on after the window's life";
    EXPECT_EQ(alindi.load(), 1);
    EXPECT_FALSE(kapatIstegi.dene()) << "the request was taken, not left";

    // The next window's watcher has ended too: its request stays for whoever runs next.
    auto bitti2 = std::make_shared<Sinyal>();
    std::atomic<int> kapatma2{0};
    ASSERT_TRUE(kapatmaIzleyicisiBaslat(bitti2, [&] { ++kapatma2; }));
    bitti2->ates();
    kapatIstegi.gonder(true);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(kapatma2.load(), 0);
    EXPECT_TRUE(kapatIstegi.al(1s)) << "a request after the window's life was swallowed";
}
