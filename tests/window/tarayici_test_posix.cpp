// Browser application mode on POSIX with the stand-in browser found on PATH.
#include <gtest/gtest.h>

#include "core/json.hpp"
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "pencere_ortak.hpp"
#include "window/pencere.hpp"

using namespace kavlen;
using kavlen::test::VeriKlasoru;
namespace fs = std::filesystem;

namespace {

constexpr auto beklemeSiniri = std::chrono::seconds(15);
const std::string sahteTarayici = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/tarayici_sahte";

class Tarayici : public ::testing::Test {
protected:
    void SetUp() override {
        eskiPath_ = ortamDegiskeni("PATH");
        fs::create_directories(bin_);
        kavlen::test::ortamKoy("PATH", bin_.c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_KAYIT", kayit_.c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_BITIR", bitir_.c_str());
    }
    void TearDown() override {
        kavlen::test::ortamKoy("PATH", eskiPath_.c_str());
        kavlen::test::ortamKoy("KAVLEN_SAHTE_KAYIT", nullptr);
        kavlen::test::ortamKoy("KAVLEN_SAHTE_BITIR", nullptr);
    }
    std::string koy(const std::string& ad) {
        std::string y = bin_ + "/" + ad;
        fs::copy_file(sahteTarayici, y, fs::copy_options::overwrite_existing);
        return y;
    }
    // Lines of the record once the browser has written it.
    std::vector<std::string> kayitBekle() {
        // The record appearing is the sign that the browser has started. After 15 s the loop gives
        // up and reads anyway, leaving the caller's check to fail instead of hanging the test.
        auto son = std::chrono::steady_clock::now() + beklemeSiniri;
        while (!dosyaVar(kayit_) && std::chrono::steady_clock::now() < son)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return bol(kavlen::test::dosyaIcerigi(kayit_), '\n');
    }
    // Goes through kayitBekle, so a non-empty result also tells the caller that the browser is
    // running. The four characters of "arg " are cut: "arg --x" gives "--x".
    std::vector<std::string> argumanlar() {
        std::vector<std::string> a;
        for (auto& s : kayitBekle())
            if (basliyor(s, "arg ")) a.push_back(s.substr(4));
        return a;
    }
    void bitir(int kod) { kavlen::test::dosyaKoy(bitir_, std::to_string(kod)); }

    VeriKlasoru v;
    kavlen::test::GeciciKlasor k_;
    // This path and the two below are built from k_, which must stay declared above them because
    // members are initialized in declaration order.
    std::string bin_ = k_.yol() + "/bin";
    std::string kayit_ = k_.yol() + "/kayit.txt";
    std::string bitir_ = k_.yol() + "/bitir";
    std::string eskiPath_;
};

}  // namespace

// Stronger candidates are added while the weaker ones stay in place, so each result proves
// precedence: chromium alone, then google-chrome-stable over it, then microsoft-edge over both
// once its mode goes from 0644 to 0755.
TEST_F(Tarayici, AramaSirasiVeCalistirilamayanDosya) {
    EXPECT_EQ(tarayiciBul(), "");
    // A file without the execute bit does not count.
    kavlen::test::dosyaKoy(bin_ + "/microsoft-edge", "#!/bin/sh\n");
    ::chmod((bin_ + "/microsoft-edge").c_str(), 0644);
    std::string chromium = koy("chromium");
    EXPECT_EQ(tarayiciBul(), chromium);
    std::string chrome = koy("google-chrome-stable");
    EXPECT_EQ(tarayiciBul(), chrome);
    ::chmod((bin_ + "/microsoft-edge").c_str(), 0755);
    EXPECT_EQ(tarayiciBul(), bin_ + "/microsoft-edge");
}

// Nothing was copied into the folder, so the call returns at once and needs no second thread.
TEST_F(Tarayici, BulunamayincaHataVeHicbirSeyBaslamaz) {
    auto r = tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:1/", "uygulama"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, tarayiciYokMetni);
}

TEST_F(Tarayici, ArgumanlarOrtamVeCikisKodlari) {
    koy("chromium");
    // Set before the launch to show that the browser inherits the environment, with the non-ASCII
    // bytes unchanged.
    kavlen::test::ortamKoy("KAVLEN_DENEME_DEGISKENI", "Gülşen");
    struct D {
        PencereAyar ayar;
        int kod;
        // The full-screen value expected in the arguments, which differs from the setting in the
        // wizard row: it asks for full screen and must not get it.
        bool tamEkran;
    };
    const D tablo[] = {
        {kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama", false, true), 0, true},           // kiosk: full screen
        {kavlen::test::pencereAyari("http://127.0.0.1:5/", "sihirbaz", true, false, 1100, 760), 0, false},  // wizard never
        {kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama"), 3, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ayar.Profil + " " + std::to_string(d.kod));
        // Both files from the previous round must go before the next start: an old record would
        // end the wait too early, and an old exit code could stop the new browser straight away.
        fs::remove(kayit_);
        fs::remove(bitir_);
        auto is = std::async(std::launch::async, [&] { return tarayiciPenceresi(d.ayar); });
        auto a = argumanlar();
        auto beklenen = tarayiciArgumanlari(d.ayar.Yerler, d.ayar.Adres, d.ayar.Profil, d.tamEkran);
        // Chromium refuses to run as root with its sandbox on, so two more switches are expected
        // there. They must come last, since the lists are compared in order.
        if (::geteuid() == 0) beklenen.insert(beklenen.end(), {"--no-sandbox", "--test-type"});
        EXPECT_EQ(a, beklenen);
        auto satirlar = kayitBekle();
        EXPECT_NE(std::find(satirlar.begin(), satirlar.end(), "env KAVLEN_DENEME_DEGISKENI=Gülşen"), satirlar.end());
        bitir(d.kod);
        ASSERT_EQ(is.wait_for(beklemeSiniri), std::future_status::ready);
        auto r = is.get();
        // Exit code 0 gives a value, and 3 gives an error.
        EXPECT_EQ(r.has_value(), d.kod == 0) << (r ? "" : r.error().metin);
    }
    kavlen::test::ortamKoy("KAVLEN_DENEME_DEGISKENI", nullptr);
}

// A new profile has its preferences before the browser first starts; an existing one is the
// browser's own and stays as it is.
TEST_F(Tarayici, YeniProfilTercihleriIlkAcilistanOnce) {
    koy("chromium");
    const std::string tercih = yolBirlestir({test::etkinYerler().veri, "pencere-sihirbaz", "Default", "Preferences"});
    const std::string eski = yolBirlestir({test::etkinYerler().veri, "pencere-uygulama", "Default", "Preferences"});
    // Only the "uygulama" profile is created beforehand. The "sihirbaz" one doesn't exist yet, so
    // the loop covers both an existing and a new profile.
    fs::create_directories(fs::path(eski).parent_path());
    kavlen::test::dosyaKoy(eski, "{\"tarayicinin\":1}");
    for (const char* profil : {"sihirbaz", "uygulama"}) {
        fs::remove(kayit_);
        fs::remove(bitir_);
        auto is = std::async(std::launch::async,
                             [&] { return tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:5/", profil)); });
        ASSERT_FALSE(argumanlar().empty()) << profil;
        bitir(0);
        ASSERT_EQ(is.wait_for(beklemeSiniri), std::future_status::ready);
    }
    auto j = jsonCoz(kavlen::test::dosyaIcerigi(tercih));
    ASSERT_TRUE(j && j->is_object()) << kavlen::test::dosyaIcerigi(tercih);
    EXPECT_EQ((*j)["translate"]["enabled"], false);
    EXPECT_EQ((*j)["credentials_enable_service"], false);
    EXPECT_EQ((*j)["profile"]["password_manager_enabled"], false);
    EXPECT_EQ((*j)["autofill"]["profile_enabled"], false);
    EXPECT_EQ(kavlen::test::dosyaIcerigi(eski), "{\"tarayicinin\":1}");
}

TEST_F(Tarayici, KapatilanTarayiciOlaganBitis) {
    koy("chromium");
    pencereKapat();  // nothing open: nothing happens
    auto is = std::async(std::launch::async, [&] { return tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama")); });
    // Waiting for the record makes sure the close below reaches a running browser; a close during
    // the start is tested separately.
    ASSERT_FALSE(argumanlar().empty());
    pencereKapat();
    ASSERT_EQ(is.wait_for(beklemeSiniri), std::future_status::ready);
    auto r = is.get();
    EXPECT_TRUE(r) << r.error().metin;

    // The next window starts clean: a browser that fails on its own is still an error.
    fs::remove(kayit_);
    // Exit code 9 must come back as an error. If the earlier close were still remembered, this
    // failure would pass for a requested end.
    auto ikinci = std::async(std::launch::async, [&] { return tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama")); });
    ASSERT_FALSE(argumanlar().empty());
    bitir(9);
    ASSERT_EQ(ikinci.wait_for(beklemeSiniri), std::future_status::ready);
    EXPECT_FALSE(ikinci.get());
}

// A close asked while the browser is still being started closes it once it runs; one asked with
// no window opening is not kept for the next window.
TEST_F(Tarayici, AcilirkenIstenenKapatmaKaybolmaz) {
    koy("chromium");
    {
        // While this object lives, a window counts as opening and a close request is kept. The
        // block ends its life before the second half, where the same request must be dropped.
        PencereAcilisi acilis;  // as the window choice holds it while it tries its ways
        pencereKapat();         // nothing can be reached yet
        auto is = std::async(std::launch::async, [&] {
            return tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama"));
        });
        // No exit code is written here, so the remembered close is the one thing that can end the
        // browser in time.
        bool kapandi = is.wait_for(beklemeSiniri) == std::future_status::ready;
        if (!kapandi) pencereKapat();  // lost: end it so the test can finish
        EXPECT_TRUE(kapandi) << "the close request was lost";
        auto r = is.get();
        EXPECT_TRUE(r) << r.error().metin;
    }
    pencereKapat();
    fs::remove(kayit_);
    auto ikinci = std::async(std::launch::async, [&] {
        return tarayiciPenceresi(kavlen::test::pencereAyari("http://127.0.0.1:5/", "uygulama"));
    });
    ASSERT_FALSE(argumanlar().empty());
    // Still running after 300 ms means that the close asked with nothing opening was not carried
    // over; the exit code then ends it normally.
    EXPECT_EQ(ikinci.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    bitir(0);
    ASSERT_EQ(ikinci.wait_for(beklemeSiniri), std::future_status::ready);
    EXPECT_TRUE(ikinci.get());
}
