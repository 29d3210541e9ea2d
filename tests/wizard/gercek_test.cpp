// The wizard wired to the real program parts: the token source and "bilgi".
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/urun.hpp"
#include "service_client/api.hpp"
#include "sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

TEST(SihirbazJetonu, YirmiDortUrlGuvenliKarakterVeHerSeferindeYeni) {
    static const std::regex alfabe("^[A-Za-z0-9_-]{24}$");
    std::set<std::string> gorulen;
    for (int i = 0; i < 200; ++i) {
        auto j = yeniJeton();
        ASSERT_TRUE(j) << j.error().metin;
        EXPECT_TRUE(std::regex_match(*j, alfabe)) << *j;
        gorulen.insert(*j);
    }
    EXPECT_EQ(gorulen.size(), 200u);
}

TEST(SihirbazJetonu, IkiSihirbazIkiPortIkiJeton) {
    auto j1 = yeniJeton(), j2 = yeniJeton();
    ASSERT_TRUE(j1 && j2);
    auto s1 = std::make_shared<Sihirbaz>("kurulum", *j1, gercekKaynaklar());
    auto s2 = std::make_shared<Sihirbaz>("kurulum", *j2, gercekKaynaklar());
    auto a = SihirbazSunucusu::ac(s1), b = SihirbazSunucusu::ac(s2);
    ASSERT_TRUE(a && b);
    EXPECT_NE((*a)->port(), (*b)->port());
    std::string sayfa1 = istekGonder((*a)->port(), {}).govde, sayfa2 = istekGonder((*b)->port(), {}).govde;
    EXPECT_EQ(sayfadakiJeton(sayfa1), *j1);
    EXPECT_EQ(sayfadakiJeton(sayfa2), *j2);
    // Each wizard takes only its own token.
    EXPECT_EQ(islemGonder((*a)->port(), *j2, "bilgi").durum, 403);
    EXPECT_EQ(islemGonder((*a)->port(), *j1, "bilgi").durum, 200);
}

TEST_F(SihirbazTest, GercekKaynaklarlaBilgi) {
    ac("kurulum", gercekKaynaklar());
    json y = islem("bilgi");
    EXPECT_EQ(y["ok"], true);
    const std::string kimlik = donanimKimligi();
    ASSERT_GE(kimlik.size(), 16u);
    EXPECT_EQ(y["donanim"], kimlik.substr(0, 16) + "\u2026");
    EXPECT_EQ(y["cihaz"], makineAdi());
    EXPECT_EQ(y["isletim"], isletimAdi());
    EXPECT_EQ(y["bilesen_hazir"], !phpYolu().empty());
    EXPECT_EQ(y["servis"], false);
    EXPECT_TRUE(y["hazirlik"].is_object());
    EXPECT_EQ(y["hazirlik"].size(), 4u);
}
