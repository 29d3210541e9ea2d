// A data folder that stops taking writes during the run: the device that fails every write
// (/dev/full) stands in for a full disk under the folder check's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "core/ortam.hpp"
#include "core/yazma_uyarisi.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

// What the program would put in a box while it lives, with the repeat time of a lasting
// failure cut to 400 ms; the earlier reporter and time come back at the end, also when an
// assertion ends the test early.
class UyariKaydi {
public:
    UyariKaydi() {
        kayitHatalariniUnut();
        onceki_ = kayitHatasiBildirici.ayarla([this](const std::string& s) {
            std::lock_guard l(m_);
            metinler_.push_back(s);
        });
        oncekiYineleme_ = yazmaUyarisiYinelemesiAyarla(std::chrono::milliseconds(400));
    }
    ~UyariKaydi() {
        yazmaUyarisiYinelemesiAyarla(oncekiYineleme_);
        kayitHatasiBildirici.ayarla(onceki_);
        kayitHatalariniUnut();
    }
    UyariKaydi(const UyariKaydi&) = delete;
    UyariKaydi& operator=(const UyariKaydi&) = delete;
    std::size_t sayi() {
        std::lock_guard l(m_);
        return metinler_.size();
    }
    std::vector<std::string> metinler() {
        std::lock_guard l(m_);
        return metinler_;
    }

private:
    std::mutex m_;
    std::vector<std::string> metinler_;
    decltype(kayitHatasiBildirici)::Islev onceki_;
    std::chrono::milliseconds oncekiYineleme_{};
};

}  // namespace

// Told when it starts, not again at once, again once the repeat time has passed while it
// lasts; a check that works ends it, and the next failure is told at once.
TEST(VeriDenetimi, DoluDiskBirKezVeSurdukceYenidenSoylenir) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full yok";
    test::VeriKlasoru v;
    UyariKaydi k;
    const std::string deneme = v.yerler().yazmaDenemesi();

    veriKlasoruDenetle(v.yerler());
    EXPECT_EQ(k.sayi(), 0u) << "a folder that takes writes is not reported";
    EXPECT_FALSE(fs::exists(deneme)) << "the check leaves its file behind";

    fs::create_symlink("/dev/full", deneme);
    veriKlasoruDenetle(v.yerler());
    ASSERT_EQ(k.sayi(), 1u);
    veriKlasoruDenetle(v.yerler());
    EXPECT_EQ(k.sayi(), 1u) << "told again at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    veriKlasoruDenetle(v.yerler());
    EXPECT_EQ(k.sayi(), 2u) << "a lasting failure is told again";

    fs::remove(deneme);
    veriKlasoruDenetle(v.yerler());
    EXPECT_EQ(k.sayi(), 2u);
    fs::create_symlink("/dev/full", deneme);
    veriKlasoruDenetle(v.yerler());
    EXPECT_EQ(k.sayi(), 3u) << "a new failure after a working write waits for nothing";

    for (const auto& m : k.metinler()) {
        EXPECT_NE(m.find("Veriler kaydedilemiyor"), std::string::npos) << m;
        EXPECT_NE(m.find("diskte yer kalmadı"), std::string::npos) << m;
        EXPECT_NE(m.find("teknik servise"), std::string::npos) << m;
    }
    EXPECT_NE(v.gunlukMetni().find("veri klasörüne yazılamıyor: "), std::string::npos) << v.gunlukMetni();
}

// The state file that stops taking writes is told again while it lasts, as the folder check is.
TEST(VeriDenetimi, DurumDosyasiYazilamadikcaYenidenSoylenir) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full yok";
    test::VeriKlasoru v;
    UyariKaydi k;
    fs::create_symlink("/dev/full", durumDosyasi() + ".tmp");
    auto yaz = [] { (void)durumGuncelle([](Durum& d) { d.Port = 47001; }); };
    auto tekrarKur = [] {
        // A failed write removes its temporary file: the full disk is put back under it.
        if (!fs::exists(fs::symlink_status(durumDosyasi() + ".tmp"))) fs::create_symlink("/dev/full", durumDosyasi() + ".tmp");
    };
    yaz();
    tekrarKur();
    yaz();
    EXPECT_EQ(k.sayi(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    tekrarKur();
    yaz();
    EXPECT_EQ(k.sayi(), 2u);
}
