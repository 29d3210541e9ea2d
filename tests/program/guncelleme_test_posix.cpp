// The built program hands an update over and ends: from its first-run wizard, and from a
// service panel opened beside the running application. A loopback stand-in vendor serves a
// stand-in installer that records how it was started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "server/sunucu.hpp"
#include "server/test_sunucu.hpp"
#include "calisan_program.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto acilisSiniri = std::chrono::seconds(40);
// What "a few seconds" allows: the wizard replies, closes 1.5 s later, the program ends.
constexpr auto kapanisSiniri = std::chrono::seconds(6);

// What the stand-in browser does. A wizard page in the mode named by $KAVLEN_E2E_GUNCELLE
// starts the update; another wizard page sets the company up and starts the application; an
// application page records its status. It then stays until the program closes it.
constexpr const char* tarayiciSonu = R"betik(
if ! sihirbaz; then
  echo "uygulama $(durumKodu)" >> "$kayit"
  while :; do sleep 0.05; done
fi
if [ "$kip" = "$KAVLEN_E2E_GUNCELLE" ]; then
  echo "guncelle $kip $(islem guncelle-uygula '{}')" >> "$kayit"
else
  islem firma-kur '{"firma":"Güncel Ltd","ad":"Ali Veli","eposta":"ali@guncel.test","parola":"uzun-parola-1"}' >/dev/null
  islem baslat '{}' >/dev/null
fi
while :; do sleep 0.05; done
)betik";

class GuncellemeKapanisi : public test::CalisanProgram {
protected:
    void SetUp() override {
        if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local update path";
        kurucu_ = test::dosyaIcerigi(std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/kurulum/kurulum");
        ASSERT_GT(kurucu_.size(), 1000u) << "the stand-in installer is not built";
        ASSERT_NO_FATAL_FAILURE(hazirla(tarayiciSonu));
    }

    test::TestYanit satici(const test::TestIstek& i) {
        if (i.hedef == "/api/surum") {
            test::TestYanit y = test::TestYanit::metin(
                200, json{{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true},
                          {"sha256", sha256Hex(kurucu_)}}
                         .dump());
            y.basliklar.emplace_back("Content-Type", "application/json");
            return y;
        }
        if (i.hedef == "/api/surum-indir") {
            test::TestYanit y = test::TestYanit::metin(200, kurucu_);
            y.basliklar.emplace_back("Content-Type", "application/octet-stream");
            return y;
        }
        return test::TestYanit::metin(404, "yok");
    }

    std::shared_ptr<Surec> baslat(const std::string& guncelleyen, std::vector<std::string> argumanlar = {}) {
        return programiBaslat(std::move(argumanlar), satici_.adres(""), {{"KAVLEN_E2E_GUNCELLE", guncelleyen}});
    }

    bool kayitta(const std::string& parca) { return kayitMetni().find(parca) != std::string::npos; }
    // The stand-in installer writes this when it has been started.
    std::string kurucuArgumanlari() { return test::dosyaIcerigi(veri_ + "/guncelleme-6.3.0.exe.args"); }

    std::string kurucu_;
    test::TestSunucu satici_{[this](const test::TestIstek& i) { return satici(i); }};
};

}  // namespace

TEST_F(GuncellemeKapanisi, IlkAcilisSihirbaziKapanir) {
    auto p = baslat("kurulum");
    ASSERT_TRUE(p);
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("guncelle kurulum"); }, acilisSiniri))
        << kayitMetni() << gunlukler();
    const auto cevap = std::chrono::steady_clock::now();
    EXPECT_TRUE(kayitta("Güncelleme kuruluyor; program yeniden açılacak.")) << kayitMetni();
    auto kod = p->bekle(kapanisSiniri);
    ASSERT_TRUE(kod) << "the program did not end after the update was started\n" << gunlukler();
    EXPECT_EQ(*kod, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - cevap, 1s) << "closed before the reply could reach the page";
    EXPECT_TRUE(test::bekleKadar([&] { return !kurucuArgumanlari().empty(); }, 10s));
    EXPECT_EQ(kurucuArgumanlari(), "/S\n/GUNCELLEME\n");
    EXPECT_NE(gunlukler().find("kapatma isteği alındı, sihirbaz kapatılıyor"), std::string::npos) << gunlukler();
    EXPECT_FALSE(dosyaVar(veri_ + "/config.php")) << "the set-up went on after the close request";
}

TEST_F(GuncellemeKapanisi, ServisPaneliCalisanProgramiDaKapatir) {
    auto ilk = baslat("servis");
    ASSERT_TRUE(ilk);
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("uygulama 200"); }, acilisSiniri)) << kayitMetni() << gunlukler();

    auto panel = baslat("servis", {"--servis"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("guncelle servis"); }, acilisSiniri)) << kayitMetni();
    EXPECT_TRUE(kayitta("Güncelleme kuruluyor; program yeniden açılacak.")) << kayitMetni();

    auto panelKodu = panel->bekle(kapanisSiniri);
    ASSERT_TRUE(panelKodu) << "the service panel did not end\n" << gunlukler();
    auto ilkKodu = ilk->bekle(kapanisSiniri);
    ASSERT_TRUE(ilkKodu) << "the running program was never told to close\n" << gunlukler();
    EXPECT_EQ(*panelKodu, 0);
    EXPECT_EQ(*ilkKodu, 0);
    const std::string g = gunlukler();
    EXPECT_NE(g.find("çalışan programa kapatma isteği bırakıldı"), std::string::npos) << g;
    EXPECT_NE(g.find("servis ekranından kapatma isteği alındı"), std::string::npos) << g;
    EXPECT_NE(g.find("pencere kapatıldı"), std::string::npos) << g;
    EXPECT_FALSE(dosyaVar(veri_ + "/kapat.istek")) << "the request was not taken";
    EXPECT_EQ(kurucuArgumanlari(), "/S\n/GUNCELLEME\n");
    // Data first: copied once the running program had closed, before the installer started.
    auto kopya = g.find("güncelleme 6.3.0 öncesi veri yedeği alındı");
    ASSERT_NE(kopya, std::string::npos) << g;
    EXPECT_LT(g.find("pencere kapatıldı"), kopya) << g;
    auto y = surumYedekleri(Yerler::veriIle(veri_));
    ASSERT_FALSE(y.empty());
    EXPECT_EQ(y.front().yeni, "6.3.0");
    EXPECT_EQ(y.front().onceki, masaustuSurum);
    EXPECT_TRUE(dosyaVar(y.front().klasor + "/config.php"));
}
