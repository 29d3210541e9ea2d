// Printers through the Windows spooler (under Wine, its own spooler).
#include <gtest/gtest.h>

#include "bridge/yazici.hpp"
#include "bridge/yerlesik.hpp"

using namespace kavlen;

TEST(YaziciWindows, BilinmeyenYaziciTurkceAdiylaBildirilirListeHataVermez) {
    auto l = yazicilar();
    ASSERT_TRUE(l) << l.error().metin;
    std::string adlar;
    for (const auto& y : *l) adlar += y.ad + "\n";
    // A name that is not one byte per letter, with a space as Windows allows: it must travel as
    // UTF-16 and come back in the error as the page wrote it.
    const std::string ad = "Mutfak Yazıcısı Ğ";
    auto r = hamYazdir(ad, std::string_view("\x1bp\x00\x19\xfa", 5));
    ASSERT_FALSE(r) << adlar;
    EXPECT_EQ(r.error().metin, "Yazıcı bulunamadı: " + ad) << adlar;
}
