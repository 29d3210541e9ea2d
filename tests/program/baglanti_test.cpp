// The wizard wired to the real program parts.
#include <gtest/gtest.h>

#include "core/ortam.hpp"
#include "program/baglanti.hpp"
#include "service_client/api.hpp"
#include "wizard/sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

TEST_F(SihirbazTest, GercekKaynaklarlaBilgi) {
    ac("kurulum", gercekKaynaklar());
    json y = islem("bilgi");
    EXPECT_EQ(y["ok"], true);
    const std::string kimlik = donanimKimligi();
    ASSERT_GE(kimlik.size(), 16u);
    EXPECT_EQ(y["donanim"], kimlik.substr(0, 16) + "\u2026");
    EXPECT_EQ(y["cihaz"], makineAdi());
    EXPECT_EQ(y["isletim"], isletimAdi());
    EXPECT_EQ(y["bilesen_hazir"], phpHazir());
    EXPECT_EQ(y["servis"], false);
    EXPECT_TRUE(y["hazirlik"].is_object());
    EXPECT_EQ(y["hazirlik"].size(), 4u);
}
