// The built program end to end with the system's php, the reference application and a
// browser on PATH that drives the wizard over HTTP the way a user's clicks would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/urun.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "kavlen_ayar.hpp"
#include "server/sunucu.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

constexpr auto beklemeSiniri = std::chrono::seconds(40);

// The stand-in browser. A wizard page: fill in the company in setup mode, then start, and stay
// until the wizard closes the window. Any other page: record its HTTP status and stay until
// the file $KAVLEN_E2E_BITIR appears (the user closing the window).
constexpr const char* tarayiciBetigi = R"betik(#!/bin/sh
kayit="$KAVLEN_E2E_KAYIT"
adres=""
for a in "$@"; do case "$a" in --app=*) adres="${a#--app=}";; esac; done
echo "acildi $adres" >> "$kayit"
# A wizard's address carries a one-time key: its page comes after the redirect, with the cookie.
sayfa=$(curl -s -L -b /dev/null --max-time 10 "$adres")
jeton=$(printf '%s' "$sayfa" | sed -n 's/.*const JETON = "\([A-Za-z0-9_-]*\)".*/\1/p' | head -n 1)
if [ -z "$jeton" ]; then
  echo "uygulama $(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$adres")" >> "$kayit"
  while [ ! -e "$KAVLEN_E2E_BITIR" ]; do sleep 0.05; done
  exit 0
fi
kok="${adres%%\?*}"
kok="${kok%/servis}"
kok="${kok%/}"
kip=$(printf '%s' "$sayfa" | sed -n 's/.*const KIP = "\([a-z]*\)".*/\1/p' | head -n 1)
echo "sihirbaz $kip" >> "$kayit"
islem() {
  curl -s --max-time 60 -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" --data "$2" "$kok/$1"
}
echo "bilgi $(islem bilgi '{}')" >> "$kayit"
if [ "$kip" = kurulum ]; then
  echo "firma-kur $(islem firma-kur '{"firma":"Uçtan Ltd","ad":"Ali Veli","eposta":"ali@uctan.test","parola":"uzun-parola-1"}')" >> "$kayit"
fi
# The wizard may close this window as soon as the reply is out: curl writes it itself.
printf 'baslat ' >> "$kayit"
islem baslat '{}' >> "$kayit"
while :; do sleep 0.05; done
)betik";

std::string oku(const std::string& yol) {
    std::ifstream f(yol, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = beklemeSiniri) {
    return kavlen::test::bekleKadar(kosul, sure);
}

class UctanSihirbaz : public ::testing::Test {
protected:
    void SetUp() override {
        veri_ = kok_.yol() + "/veri";
        fs::create_directories(veri_);
        fs::create_directories(kok_.yol() + "/bin");
        const std::string t = kok_.yol() + "/bin/chromium";
        ASSERT_TRUE(dosyaYaz(t, tarayiciBetigi));
        ::chmod(t.c_str(), 0700);
        // A free port remembered for the product, so runs in parallel do not meet on the fixed one.
        test::VeriKoru veri(veri_);
        port_ = bosPort();
        ASSERT_GT(port_, 0);
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port_; }));
    }
    void TearDown() override {
        (void)dosyaYaz(bitir(), "1");
        for (auto& p : surecler_) {
            if (!p->bekle(std::chrono::seconds(5))) p->sonlandir();
        }
    }

    std::shared_ptr<Surec> baslat(std::vector<std::string> argumanlar = {}) {
        SurecAyar s;
        s.program = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        s.argumanlar = std::move(argumanlar);
        s.ortamEk = {{"KAVLEN_VERI", veri_},
                     {"KAVLEN_UYGULAMA", std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app"},
                     {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"XDG_RUNTIME_DIR", kok_.yol()},
                     {"PATH", kok_.yol() + "/bin:/usr/bin:/bin"},
                     {"KAVLEN_E2E_KAYIT", kayit()},
                     {"KAVLEN_E2E_BITIR", bitir()}};
        auto p = surecBaslat(s);
        EXPECT_TRUE(p) << (p ? "" : p.error().metin);
        if (!p) return nullptr;
        surecler_.push_back(*p);
        return *p;
    }

    std::string kayit() const { return kok_.yol() + "/tarayici.txt"; }
    std::string bitir() const { return kok_.yol() + "/bitir"; }
    std::vector<std::string> satirlar() {
        std::vector<std::string> o;
        for (auto& s : bol(oku(kayit()), '\n'))
            if (!s.empty()) o.push_back(std::move(s));
        return o;
    }
    bool satirVar(const std::string& onek) {
        for (const auto& s : satirlar())
            if (basliyor(s, onek)) return true;
        return false;
    }
    std::string gunlukler() {
        std::string t;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(veri_ + "/gunluk", ec)) t += oku(e.path().string());
        return t;
    }

    test::GeciciKlasor kok_{"-uctan-sihirbaz"};
    std::string veri_;
    int port_ = 0;
    std::vector<std::shared_ptr<Surec>> surecler_;
};

}  // namespace

TEST_F(UctanSihirbaz, IlkAcilisKurarVeUygulamayiAcar) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local set-up";
    ASSERT_FALSE(dosyaVar(veri_ + "/config.php"));
    auto p = baslat();
    ASSERT_TRUE(p);
    const std::string uygulama = "http://127.0.0.1:" + std::to_string(port_) + "/";
    ASSERT_TRUE(bekle([&] { return satirVar("uygulama "); })) << oku(kayit()) << gunlukler();

    auto s = satirlar();
    ASSERT_GE(s.size(), 7u) << oku(kayit());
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
    ASSERT_TRUE(bekle([&] { return satirVar("uygulama "); })) << oku(kayit()) << gunlukler();
    const auto onceki = satirlar().size();

    auto servis = baslat({"--servis"});
    ASSERT_TRUE(servis);
    auto kod = servis->bekle(beklemeSiniri);
    ASSERT_TRUE(kod) << "the service panel did not end\n" << oku(kayit());
    EXPECT_EQ(*kod, 0);
    auto s = satirlar();
    ASSERT_GE(s.size(), onceki + 4) << oku(kayit());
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
