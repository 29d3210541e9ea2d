// Writes on a disk that fails: devices that refuse the bytes or their flush stand in for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

TEST(Durum, DoluDiskteGeciciDosyaKalmazNedenTurkce) {
    // Devices stand in for a disk that fails: one refuses every write, the other takes the
    // bytes but cannot flush them (a copy that never reached the disk must not replace the state).
    struct Vaka {
        const char* aygit;
        const char* neden;
    } vakalar[] = {
        {"/dev/full", "diskte yer kalmadı"},
        {"/dev/null", "sync"},
    };
    for (const auto& v : vakalar) {
        if (!fs::exists(v.aygit)) GTEST_SKIP() << v.aygit << " yok";
        test::VeriKlasoru klasor;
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
        fs::create_symlink(v.aygit, durumDosyasi() + ".tmp");
        auto r = durumGuncelle([](Durum& x) { x.Port = 47001; });
        ASSERT_FALSE(r) << v.aygit;
        EXPECT_NE(r.error().metin.find(v.neden), std::string::npos) << v.aygit << ": " << r.error().metin;
        EXPECT_FALSE(fs::exists(fs::symlink_status(durumDosyasi() + ".tmp"))) << v.aygit << ": the temporary file stayed";
        EXPECT_FALSE(fs::is_symlink(durumDosyasi())) << v.aygit << ": the state file was replaced by the copy";
        EXPECT_EQ(durumOku().Port, 47000) << v.aygit;
        kayitHatasiBildirici.ayarla(onceki);
        kayitHatalariniUnut();
        std::lock_guard l(m);
        ASSERT_EQ(metinler.size(), 1u) << v.aygit;
        EXPECT_NE(metinler[0].find(v.neden), std::string::npos) << metinler[0];
    }
}

TEST(Klasorler, SanalDosyaBoyutunaBakilmadanSonunaKadarOkunur) {
    // /proc gives its files the size 0: a read that trusted the size would return nothing.
    auto r = dosyaTamOku("/proc/self/status");
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_NE(r->find("Pid:"), std::string::npos);
}
