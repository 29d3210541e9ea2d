// Writes on a full disk: the device that reports one for every write stands in for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

TEST(Durum, DoluDiskteGeciciDosyaKalmazNedenTurkce) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full yok";
    test::VeriKlasoru v;
    std::mutex m;
    std::vector<std::string> metinler;
    kayitHatalariniUnut();
    auto onceki = kayitHatasiBildirici.ayarla([&](const std::string& s) {
        std::lock_guard l(m);
        metinler.push_back(s);
    });
    Durum d;
    d.Port = 47000;
    ASSERT_TRUE(durumYaz(d));
    fs::create_symlink("/dev/full", durumDosyasi() + ".tmp");
    d.Port = 47001;
    auto r = durumGuncelle([](Durum& x) { x.Port = 47001; });
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().metin.find("diskte yer kalmadı"), std::string::npos) << r.error().metin;
    EXPECT_FALSE(fs::exists(fs::symlink_status(durumDosyasi() + ".tmp"))) << "the temporary file stayed";
    EXPECT_EQ(durumOku().Port, 47000);
    kayitHatasiBildirici.ayarla(onceki);
    kayitHatalariniUnut();
    std::lock_guard l(m);
    ASSERT_EQ(metinler.size(), 1u);
    EXPECT_NE(metinler[0].find("diskte yer kalmadı"), std::string::npos) << metinler[0];
}
