#include <gtest/gtest.h>

#include "core/indir.hpp"
#include "server/test_sunucu.hpp"

namespace kavlen {
namespace {

// A full disk during the transfer is a write error of the file, not a broken transfer.
TEST(DosyaIndir, DiskDoluYazmaHatasidir) {
    test::TestSunucu sunucu([](const test::TestIstek&) { return test::TestYanit::metin(200, std::string(70000, 'd')); });
    HttpIstek istek;
    istek.adres = sunucu.adres();
    auto r = dosyaIndir(istek, "/dev/full", IndirmeAyari{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tur, HataTuru::dosyaYazma) << r.error().metin;
    EXPECT_TRUE(r.error().metin.starts_with("/dev/full: ")) << r.error().metin;
}

}  // namespace
}  // namespace kavlen
