// The built program end to end with the system's php, the reference application and a
// browser on PATH that drives the wizard over HTTP the way a user's clicks would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/urun.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "kavlen_ayar.hpp"
#include "server/sunucu.hpp"
#include "calisan_program.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

constexpr auto beklemeSiniri = std::chrono::seconds(40);

// What the stand-in browser does. A wizard page: fill in the company in setup mode, then
// start, and stay until the wizard closes the window. Any other page: record its HTTP status
// and stay until the file $KAVLEN_E2E_BITIR appears (the user closing the window).
constexpr const char* tarayiciSonu = R"betik(
echo "acildi $adres" >> "$kayit"
if ! sihirbaz; then
  echo "uygulama $(durumKodu)" >> "$kayit"
  while [ ! -e "$KAVLEN_E2E_BITIR" ]; do sleep 0.05; done
  exit 0
fi
echo "sihirbaz $kip" >> "$kayit"
echo "bilgi $(islem bilgi '{}')" >> "$kayit"
if [ "$kip" = kurulum ]; then
  echo "firma-kur $(islem firma-kur '{"firma":"Uçtan Ltd","ad":"Ali Veli","eposta":"ali@uctan.test","parola":"uzun-parola-1"}')" >> "$kayit"
fi
# The wizard may close this window as soon as the reply is out: curl writes it itself.
printf 'baslat ' >> "$kayit"
islem baslat '{}' >> "$kayit"
while :; do sleep 0.05; done
)betik";

bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = beklemeSiniri) {
    return kavlen::test::bekleKadar(kosul, sure);
}

class UctanSihirbaz : public test::CalisanProgram {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(hazirla(tarayiciSonu)); }
    void TearDown() override {
        (void)dosyaYaz(bitir(), "1");
        hepsiniBitir(std::chrono::seconds(5));
    }

    std::shared_ptr<Surec> baslat(std::vector<std::string> argumanlar = {}) {
        return programiBaslat(std::move(argumanlar), "http://127.0.0.1:9", {{"KAVLEN_E2E_BITIR", bitir()}});
    }

    std::string bitir() const { return kok_.yol() + "/bitir"; }
    std::vector<std::string> satirlar() {
        std::vector<std::string> o;
        for (auto& s : bol(kayitMetni(), '\n'))
            if (!s.empty()) o.push_back(std::move(s));
        return o;
    }
    bool satirVar(const std::string& onek) {
        for (const auto& s : satirlar())
            if (basliyor(s, onek)) return true;
        return false;
    }
};

}  // namespace

TEST_F(UctanSihirbaz, IlkAcilisKurarVeUygulamayiAcar) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local set-up";
    ASSERT_FALSE(dosyaVar(veri_ + "/config.php"));
    auto p = baslat();
    ASSERT_TRUE(p);
    const std::string uygulama = "http://127.0.0.1:" + std::to_string(port_) + "/";
    ASSERT_TRUE(bekle([&] { return satirVar("uygulama "); })) << kayitMetni() << gunlukler();

    auto s = satirlar();
    ASSERT_GE(s.size(), 7u) << kayitMetni();
    EXPECT_TRUE(basliyor(s[0], "acildi http://127.0.0.1:")) << s[0];
    EXPECT_NE(s[0].find("/?giris="), std::string::npos) << "the wizard's address carries no key: " << s[0];
    EXPECT_NE(s[0], "acildi " + uygulama) << "the wizard came up on the application's port";
    EXPECT_EQ(s[1], "sihirbaz kurulum");
    EXPECT_TRUE(basliyor(s[2], "bilgi {\"bilesen_hazir\":true")) << s[2];
    EXPECT_TRUE(basliyor(s[3], "firma-kur {")) << s[3];
    EXPECT_NE(s[3].find("\"ok\":true"), std::string::npos) << s[3];
    EXPECT_EQ(s[4], "baslat {\"ok\":true}");
    EXPECT_EQ(s[5], "acildi " + uygulama);
    EXPECT_EQ(s[6], "uygulama 200");
    EXPECT_TRUE(dosyaVar(veri_ + "/config.php"));
    EXPECT_NE(gunlukler().find("uygulama sunucusu hazır " + uygulama), std::string::npos) << gunlukler();

    // The user closes the application window: the program ends.
    ASSERT_TRUE(dosyaYaz(bitir(), "1"));
    auto kod = p->bekle(std::chrono::seconds(20));
    ASSERT_TRUE(kod) << "the program did not end";
    EXPECT_EQ(*kod, 0);
}

TEST_F(UctanSihirbaz, ServisPaneliCalisanOrneginYanindaAcilir) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local set-up";
    // First instance: installed by its own wizard, application window open.
    auto ilk = baslat();
    ASSERT_TRUE(ilk);
    ASSERT_TRUE(bekle([&] { return satirVar("uygulama "); })) << kayitMetni() << gunlukler();
    const auto onceki = satirlar().size();

    auto servis = baslat({"--servis"});
    ASSERT_TRUE(servis);
    auto kod = servis->bekle(beklemeSiniri);
    ASSERT_TRUE(kod) << "the service panel did not end\n" << kayitMetni();
    EXPECT_EQ(*kod, 0);
    // The panel's window was closed at its start: the curl of that request, left running, may
    // write the reply a moment after the panel has ended.
    bekle([&] {
        auto s = satirlar();
        return s.size() >= onceki + 4 && s[onceki + 3] != "baslat ";
    });
    auto s = satirlar();
    ASSERT_GE(s.size(), onceki + 4) << kayitMetni();
    EXPECT_NE(s[onceki].find("/servis?giris="), std::string::npos) << s[onceki];
    EXPECT_EQ(s[onceki + 1], "sihirbaz servis");
    EXPECT_NE(s[onceki + 2].find("\"kurulu\":true"), std::string::npos) << s[onceki + 2];
    EXPECT_EQ(s[onceki + 3], "baslat {\"ok\":true}");
    EXPECT_NE(gunlukler().find("servis ekranı açıldı"), std::string::npos);

    // The running instance was not disturbed.
    EXPECT_FALSE(ilk->bitti());
    EXPECT_TRUE(portHazirMi(port_, std::chrono::seconds(2)));
    ASSERT_TRUE(dosyaYaz(bitir(), "1"));
    auto ilkKod = ilk->bekle(std::chrono::seconds(20));
    ASSERT_TRUE(ilkKod);
    EXPECT_EQ(*ilkKod, 0);
}
