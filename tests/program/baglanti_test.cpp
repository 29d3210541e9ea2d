// The wizard wired to the real program parts.
#include <gtest/gtest.h>

#include "bridge/yerlesik.hpp"
#include "core/ortam.hpp"
#include "program/baglanti.hpp"
#include "service_client/api.hpp"
#include "wizard/sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

TEST_F(SihirbazTest, GercekKaynaklarlaBilgi) {
    ac("kurulum", gercekKaynaklar(etkinYerler()));
    json y = islem("bilgi");
    EXPECT_EQ(y["ok"], true);
    const std::string kimlik = donanimKimligi();
    // Fatal, because the shortened form below needs at least 16 characters to cut from.
    ASSERT_GE(kimlik.size(), 16u);
    EXPECT_EQ(y["donanim"], kimlik.substr(0, 16) + "\u2026");
    // These expectations come from the program's own functions at run time, so the test fixes no
    // machine name, system or component state.
    EXPECT_EQ(y["cihaz"], makineAdi());
    EXPECT_EQ(y["isletim"], isletimAdi());
    EXPECT_EQ(y["bilesen_hazir"], phpHazir(etkinYerler()));
    EXPECT_EQ(y["servis"], false);
    EXPECT_TRUE(y["hazirlik"].is_object());
    EXPECT_EQ(y["hazirlik"].size(), 4u);
}

// A data folder that stops taking writes is told over the open page, not in a box behind it.
TEST(Baglanti, KayitSorunuAcikSayfadaGosterilir) {
    VeriKlasoru v;
    baglantilariKur();
    std::vector<std::string> betikler;
    // The runner stands in for the open page and collects each script it is handed instead of
    // running it.
    betikCalistiriciAyarla([&](const std::string& b) { betikler.push_back(b); });
    kayitHatasiBildirici("Veriler kaydedilemiyor: <diskte> yer kalmadı.");
    // The lambda holds a reference to the local list, so the runner is replaced before that list
    // goes away.
    betikCalistiriciAyarla({});
    ASSERT_EQ(betikler.size(), 1u);
    // The expected event goes through jsonYaz as well, so the angle brackets and Turkish letters
    // in the message must appear in the script exactly as that writer puts them.
    EXPECT_NE(betikler[0].find(jsonYaz(json{{"olay", "uyari"}, {"metin", "Veriler kaydedilemiyor: <diskte> yer kalmadı."}})),
              std::string::npos)
        << betikler[0];
    EXPECT_NE(v.gunlukMetni().find("kayıt sorunu pencerede gösterildi"), std::string::npos) << v.gunlukMetni();
}
