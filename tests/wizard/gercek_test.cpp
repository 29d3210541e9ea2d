// The token source of the wizard.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

TEST(SihirbazJetonu, YirmiDortUrlGuvenliKarakterVeHerSeferindeYeni) {
    // Length and alphabet are checked together: exactly 24 characters out of letters, digits, "_"
    // and "-", so a token fits into an address or a quoted script string without escaping.
    static const std::regex alfabe("^[A-Za-z0-9_-]{24}$");
    std::set<std::string> gorulen;
    for (int i = 0; i < 200; ++i) {
        auto j = yeniJeton();
        ASSERT_TRUE(j) << j.error().metin;
        EXPECT_TRUE(std::regex_match(*j, alfabe)) << *j;
        gorulen.insert(*j);
    }
    // The set swallows repeats, so one token drawn twice in the 200 rounds would leave 199
    // entries.
    EXPECT_EQ(gorulen.size(), 200u);
}

TEST(SihirbazJetonu, IkiSihirbazIkiPortIkiJeton) {
    auto j1 = yeniJeton(), j2 = yeniJeton();
    ASSERT_TRUE(j1 && j2);
    auto s1 = std::make_shared<Sihirbaz>("kurulum", *j1, SihirbazKaynaklari{});
    auto s2 = std::make_shared<Sihirbaz>("kurulum", *j2, SihirbazKaynaklari{});
    auto a = SihirbazSunucusu::ac(s1), b = SihirbazSunucusu::ac(s2);
    ASSERT_TRUE(a && b);
    EXPECT_NE((*a)->port(), (*b)->port());
    auto k1 = s1->girisAnahtariVer(), k2 = s2->girisAnahtariVer();
    ASSERT_TRUE(k1 && k2);
    std::string cerez1;
    std::string sayfa1 = sayfaAl((*a)->port(), {}, *k1, &cerez1).govde, sayfa2 = sayfaAl((*b)->port(), {}, *k2).govde;
    EXPECT_EQ(sayfadakiJeton(sayfa1), *j1);
    EXPECT_EQ(sayfadakiJeton(sayfa2), *j2);
    // Each key and cookie opens only its own wizard's page.
    EXPECT_EQ(sayfaAl((*b)->port(), {}, *k1).durum, 403);
    // This request carries no key, only the cookie the first wizard gave out. The same bytes go to
    // both ports, so the server asked is the only difference between 403 and 200.
    HamIstek baskasininCerezi{"GET", "/", "", {{"Cookie", cerez1}}, ""};
    EXPECT_EQ(istekGonder((*b)->port(), baskasininCerezi).durum, 403);
    EXPECT_EQ(istekGonder((*a)->port(), baskasininCerezi).durum, 200);
    // Each wizard takes only its own token.
    EXPECT_EQ(islemGonder((*a)->port(), *j2, "bilgi").durum, 403);
    // The wrong token refused just before must not have shut the wizard to its own.
    EXPECT_EQ(islemGonder((*a)->port(), *j1, "bilgi").durum, 200);
}
