// A mail link given to a second start of the mail product while the first runs in the
// browser's application mode: it opens through the running browser, and both starts log it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "bridge/yerlesik.hpp"
#include "core/giris.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/posta.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "program/calisma.hpp"
#include "test_ortak.hpp"
#include "window/pencere_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

// Follows a mail link to the two places it can end: a running browser window, or a wait for a
// window that may not come. The first test starts the built program twice, with a substitute
// browser that writes its arguments to a file; that record and the program's log are the evidence.
// The second start may begin only after the first has brought up its browser. The second test
// calls postaTeslimEt in this process and watches it through the message box hook and the script
// runner.
const std::string derleme = KAVLEN_DERLEME_KLASORU;

// Keeps the order of the record and skips its other lines: "arg --app=x" gives "--app=x".
std::vector<std::string> argumanlar(const std::string& kayit) {
    std::vector<std::string> a;
    for (auto& s : bol(test::dosyaIcerigi(kayit), '\n'))
        if (basliyor(s, "arg ")) a.push_back(s.substr(4));
    return a;
}

bool bekle(const std::function<bool()>& k, std::chrono::milliseconds sure = std::chrono::seconds(20)) {
    return test::bekleKadar(k, sure, std::chrono::milliseconds(50));
}

}  // namespace

TEST(PostaBaglantisi, TarayiciKipindeCalisanTarayicidaAcilir) {
    if (etkinUrun().Kod != "nuvami") GTEST_SKIP() << "mail links are the mail product's";
    test::VeriKlasoru v;
    test::GeciciKlasor k("-posta");
    const std::string kayit = k.yol() + "/tarayici.txt";
    fs::create_directories(k.yol() + "/bin");
    // PATH below holds only this folder, so chromium can be found nowhere else.
    fs::copy_file(derleme + "/sahte/tarayici_sahte", k.yol() + "/bin/chromium");
    auto baslat = [&](std::vector<std::string> a) {
        SurecAyar s;
        s.program = derleme + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        s.argumanlar = std::move(a);
        // Both starts get the same data folder and runtime folder; that is how the second can meet
        // the first.
        s.ortamEk = {{"KAVLEN_VERI", v.yol()},   {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"XDG_RUNTIME_DIR", k.yol()}, {"PATH", k.yol() + "/bin"},
                     {"KAVLEN_TARAYICI", "1"},    {"KAVLEN_SAHTE_KAYIT", kayit},
                     {"KAVLEN_SAHTE_BITIR", k.yol() + "/bitir"}};
        s.ortamSil = {"DISPLAY", "WAYLAND_DISPLAY"};
        s.ciktiYakala = s.hataYakala = true;
        auto p = surecBaslat(s);
        return p ? *p : nullptr;
    };
    auto ilk = baslat({});
    ASSERT_TRUE(ilk);
    // Ends the first start on every way out, a failed ASSERT included: it writes the file named in
    // KAVLEN_SAHTE_BITIR, waits ten seconds, then terminates the process. Being declared after the
    // folders, it is destroyed while they still exist.
    struct Bitir {
        std::shared_ptr<Surec> p;
        std::string dosya;
        ~Bitir() {
            test::dosyaKoy(dosya, "0");
            if (p && !p->bekle(std::chrono::seconds(10))) p->sonlandir();
        }
    } bitir{ilk, k.yol() + "/bitir"};
    ASSERT_TRUE(bekle([&] { return fs::exists(kayit); })) << v.gunlukMetni();
    const auto ilkArg = argumanlar(kayit);
    // Without this the wait after the second start would be met at once by the first browser's
    // record.
    fs::remove(kayit);

    const std::string baglanti = "mailto:ali@örnek.com?subject=Teklif";
    auto ikinci = baslat({baglanti});
    ASSERT_TRUE(ikinci);
    auto kod = ikinci->bekle(std::chrono::seconds(20));
    ASSERT_TRUE(kod.has_value());
    EXPECT_EQ(*kod, 0);

    // The running browser is started again on the same profile with the compose address.
    ASSERT_TRUE(bekle([&] { return fs::exists(kayit); })) << v.gunlukMetni();
    const auto a = argumanlar(kayit);
    const std::string adres = postaYazAdresi(etkinUrun().BulutAdres, baglanti);
    EXPECT_NE(std::find(a.begin(), a.end(), "--app=" + adres), a.end()) << test::dosyaIcerigi(kayit);
    const std::string profil = "--user-data-dir=" + v.dosya("pencere-uygulama");
    EXPECT_NE(std::find(a.begin(), a.end(), profil), a.end());
    // Chromium passes a new start to the running one only when both name the same profile folder,
    // so the first start must have used it as well.
    EXPECT_NE(std::find(ilkArg.begin(), ilkArg.end(), profil), ilkArg.end());
    ASSERT_TRUE(bekle([&] { return v.gunlukMetni().find("e-posta bağlantısı tarayıcı penceresinde açılıyor") != std::string::npos; }));
    const std::string g = v.gunlukMetni();
    EXPECT_NE(g.find("e-posta bağlantısı açık programa bırakıldı: " + baglanti), std::string::npos) << g;
    EXPECT_NE(g.find("ikinci açılıştan e-posta bağlantısı alındı: " + baglanti), std::string::npos) << g;
    EXPECT_NE(g.find("e-posta bağlantısı tarayıcı penceresinde açılıyor: " + adres), std::string::npos) << g;
}

// With neither a page nor a browser window, the link is not dropped: after the wait it is
// logged and the person is told; a page that appears meanwhile gets it.
TEST(PostaBaglantisi, TeslimEdilemeyenBaglantiSoylenir) {
    test::VeriKlasoru v;
    std::vector<std::string> kutular;
    auto onceki = mesajKutusuKancasi.ayarla([&](const MesajIcerigi& m) {
        kutular.push_back(m.metin);
        return true;
    });
    // With no window the call gives up after 300 ms, returns false and shows one message box.
    EXPECT_FALSE(postaTeslimEt(v.yerler(), "https://p.example/posta?yaz=x", std::chrono::milliseconds(300)));
    ASSERT_EQ(kutular.size(), 1u);
    EXPECT_NE(kutular[0].find("E-posta bağlantısı açılamadı"), std::string::npos) << kutular[0];
    EXPECT_NE(v.gunlukMetni().find("e-posta bağlantısı açılamadı, açık pencere yok: https://p.example/posta?yaz=x"),
              std::string::npos)
        << v.gunlukMetni();

    std::vector<std::string> betikler;
    // The runner is set about 300 ms into the ten-second wait below, so the call has to notice a
    // window that appears while it is waiting.
    std::thread gec([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        betikCalistiriciAyarla([&](const std::string& b) { betikler.push_back(b); });
    });
    EXPECT_TRUE(postaTeslimEt(v.yerler(), "https://p.example/posta?yaz=y", std::chrono::seconds(10)));
    gec.join();
    // Cleared only after the join, so the thread cannot set it again; the runner refers to the
    // local betikler and must not outlive it.
    betikCalistiriciAyarla({});
    EXPECT_EQ(betikler, std::vector<std::string>{postaBetigi("https://p.example/posta?yaz=y")});
    // Still the one box from the first link: a delivered link shows none.
    EXPECT_EQ(kutular.size(), 1u);
    mesajKutusuKancasi.ayarla(onceki);
}
