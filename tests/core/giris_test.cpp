// Command-line matching and the kiosk decision.
#include <gtest/gtest.h>

#include "core/giris.hpp"
#include "core/ortam.hpp"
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
    test::GeciciKlasor k;
    std::string eski = veriKlasoru;
    veriKlasoru = k.yol();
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
    veriKlasoru = eski;
}
