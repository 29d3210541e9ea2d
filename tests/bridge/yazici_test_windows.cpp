// Printers through the Windows spooler (under Wine, its own spooler).
#include <gtest/gtest.h>

#include "bridge/yazici.hpp"
#include "bridge/yerlesik.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

// Under Wine with a CUPS daemon of the test's own (tests/bridge/cups_wine.sh starts it and names
// the folder where its device keeps each job): raw bytes through the Windows spooler calls
// arrive unchanged, to the default printer and to a named one.
TEST(YaziciWindowsCups, HamBaytlarBiriktiricidenAynenGecer) {
    const char* klasor = std::getenv("KAVLEN_TEST_IS_KLASORU");
    if (!klasor || !*klasor) GTEST_SKIP() << "needs the CUPS daemon of tests/bridge/cups_wine.sh";
    std::string windowsKlasor = std::string("Z:") + klasor;
    for (char& c : windowsKlasor)
        if (c == '/') c = '\\';
    std::string veri = "\x1b@Fi\xc5\x9f\n";
    for (int i = 0; i < 256; ++i) veri += static_cast<char>(i);
    veri += std::string("\x1b\x70\x00\x19\xfa", 5);
    auto l = yazicilar();
    ASSERT_TRUE(l) << l.error().metin;
    std::string adlar;
    for (const auto& y : *l) adlar += y.ad + (y.varsayilan ? " (varsayılan)\n" : "\n");
    struct D {
        std::string yazici, dosya;
    };
    const D tablo[] = {{"", "Fis-1"}, {"Fis", "Fis-2"}};
    for (const auto& d : tablo) {
        auto r = hamYazdir(d.yazici, veri);
        ASSERT_TRUE(r) << d.yazici << ": " << r.error().metin << "\n" << adlar;
        std::string yol = windowsKlasor + "\\" + d.dosya;
        std::string gelen;
        for (int i = 0; i < 300 && gelen.size() < veri.size(); ++i) {
            Sleep(50);
            if (FILE* f = std::fopen(yol.c_str(), "rb")) {
                char t[4096];
                gelen.clear();
                std::size_t n;
                while ((n = std::fread(t, 1, sizeof t, f)) > 0) gelen.append(t, n);
                std::fclose(f);
            }
        }
        EXPECT_EQ(gelen, veri) << d.yazici << " " << yol;
    }
}
