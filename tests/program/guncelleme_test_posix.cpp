// The built program hands an update over and ends: from its first-run wizard, and from a
// service panel opened beside the running application. A loopback stand-in vendor serves a
// stand-in installer that records how it was started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "server/sunucu.hpp"
#include "server/test_sunucu.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto acilisSiniri = std::chrono::seconds(40);
// What "a few seconds" allows: the wizard replies, closes 1.5 s later, the program ends.
constexpr auto kapanisSiniri = std::chrono::seconds(6);

// The stand-in browser. A wizard page in the mode named by $KAVLEN_E2E_GUNCELLE starts the
// update; another wizard page sets the company up and starts the application; an application
// page records its status. It then stays until the program closes it.
constexpr const char* tarayiciBetigi = R"betik(#!/bin/sh
kayit="$KAVLEN_E2E_KAYIT"
adres=""
for a in "$@"; do case "$a" in --app=*) adres="${a#--app=}";; esac; done
# A wizard's address carries a one-time key: its page comes after the redirect, with the cookie.
sayfa=$(curl -s -L -b /dev/null --max-time 10 "$adres")
jeton=$(printf '%s' "$sayfa" | sed -n 's/.*const JETON = "\([A-Za-z0-9_-]*\)".*/\1/p' | head -n 1)
if [ -z "$jeton" ]; then
  echo "uygulama $(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$adres")" >> "$kayit"
  while :; do sleep 0.05; done
fi
kok="${adres%%\?*}"
kok="${kok%/servis}"
kok="${kok%/}"
kip=$(printf '%s' "$sayfa" | sed -n 's/.*const KIP = "\([a-z]*\)".*/\1/p' | head -n 1)
islem() {
  curl -s --max-time 60 -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" --data "$2" "$kok/$1"
}
if [ "$kip" = "$KAVLEN_E2E_GUNCELLE" ]; then
  echo "guncelle $kip $(islem guncelle-uygula '{}')" >> "$kayit"
else
  islem firma-kur '{"firma":"Güncel Ltd","ad":"Ali Veli","eposta":"ali@guncel.test","parola":"uzun-parola-1"}' >/dev/null
  islem baslat '{}' >/dev/null
fi
while :; do sleep 0.05; done
)betik";

std::string oku(const std::string& y) {
    std::ifstream f(y, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class GuncellemeKapanisi : public ::testing::Test {
protected:
    void SetUp() override {
        if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local update path";
        kurucu_ = oku(std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/kurulum/kurulum");
        ASSERT_GT(kurucu_.size(), 1000u) << "the stand-in installer is not built";
        veri_ = kok_.yol() + "/veri";
        fs::create_directories(veri_);
        fs::create_directories(kok_.yol() + "/bin");
        const std::string t = kok_.yol() + "/bin/chromium";
        ASSERT_TRUE(dosyaYaz(t, tarayiciBetigi));
        ::chmod(t.c_str(), 0700);
        test::VeriKoru koru(veri_);
        port_ = bosPort();
        ASSERT_GT(port_, 0);
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port_; }));
    }
    void TearDown() override {
        for (auto& p : surecler_)
            if (!p->bekle(2s)) p->sonlandir();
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
        SurecAyar s;
        s.program = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        s.argumanlar = std::move(argumanlar);
        s.ortamEk = {{"KAVLEN_VERI", veri_},
                     {"KAVLEN_UYGULAMA", std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app"},
                     {"KAVLEN_SUNUCU", satici_.adres("")},
                     {"XDG_RUNTIME_DIR", kok_.yol()},
                     {"PATH", kok_.yol() + "/bin:/usr/bin:/bin"},
                     {"KAVLEN_E2E_KAYIT", kayit()},
                     {"KAVLEN_E2E_GUNCELLE", guncelleyen}};
        auto p = surecBaslat(s);
        EXPECT_TRUE(p) << (p ? "" : p.error().metin);
        if (!p) return nullptr;
        surecler_.push_back(*p);
        return *p;
    }

    std::string kayit() const { return kok_.yol() + "/tarayici.txt"; }
    bool kayitta(const std::string& parca) { return oku(kayit()).find(parca) != std::string::npos; }
    std::string gunlukler() {
        std::string t;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(veri_ + "/gunluk", ec)) t += oku(e.path().string());
        return t;
    }
    // The stand-in installer writes this when it has been started.
    std::string kurucuArgumanlari() { return oku(veri_ + "/guncelleme-6.3.0.exe.args"); }

    test::GeciciKlasor kok_{"-guncelleme-kapanisi"};
    std::string kurucu_;
    test::TestSunucu satici_{[this](const test::TestIstek& i) { return satici(i); }};
    std::string veri_;
    int port_ = 0;
    std::vector<std::shared_ptr<Surec>> surecler_;
};

}  // namespace

TEST_F(GuncellemeKapanisi, IlkAcilisSihirbaziKapanir) {
    auto p = baslat("kurulum");
    ASSERT_TRUE(p);
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("guncelle kurulum"); }, acilisSiniri))
        << oku(kayit()) << gunlukler();
    const auto cevap = std::chrono::steady_clock::now();
    EXPECT_TRUE(kayitta("Güncelleme kuruluyor; program yeniden açılacak.")) << oku(kayit());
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
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("uygulama 200"); }, acilisSiniri)) << oku(kayit()) << gunlukler();

    auto panel = baslat("servis", {"--servis"});
    ASSERT_TRUE(panel);
    ASSERT_TRUE(test::bekleKadar([&] { return kayitta("guncelle servis"); }, acilisSiniri)) << oku(kayit());
    EXPECT_TRUE(kayitta("Güncelleme kuruluyor; program yeniden açılacak.")) << oku(kayit());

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
}
