// Values read from a file or folder again only when it looks changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/dosya_imzasi.hpp"
#include "core/metin.hpp"
#include "core/yol.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"
#include "zaman_geri.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void eskit(const std::string& y, std::chrono::seconds kadar = 1h) { ASSERT_TRUE(test::zamaniGeriAl(y, kadar)) << y; }

std::string icerik(const std::string& y) {
    if (!dosyaVar(y)) return "<yok>";
    return test::dosyaIcerigi(y);
}

std::string liste(const std::string& k) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(k), ec)) v.push_back(yolMetni(e.path().filename()));
    std::sort(v.begin(), v.end());
    std::string s;
    for (const auto& a : v) s += a + ";";
    return s;
}

}  // namespace

// What was read from a file or folder left alone is given again without reading; every kind of
// change is read at the next look, and the result is kept again once it is old.
TEST(DegisinceOkunan, EskiDosyaBirKezOkunurHerDegisiklikGorulur) {
    test::GeciciKlasor k("-imza");
    const std::string d = yolBirlestir({k.yol(), "durum.json"});
    const std::string c = yolBirlestir({k.yol(), "cokme"});
    auto dosya = [&](const char* m) { ASSERT_TRUE(dosyaYaz(d, m)); };
    auto cokme = [&](const char* ad) { ASSERT_TRUE(dosyaYaz(yolBirlestir({c, ad}), "x")); };
    struct Vaka {
        const char* ad;
        std::string yol;
        std::function<std::string(const std::string&)> oku;
        std::function<void()> once, degistir;
        std::string beklenen;
    };
    const std::vector<Vaka> vakalar = {
        {"file rewritten in place to the same length", d, icerik, [&] { dosya("aaaa"); }, [&] { dosya("bbbb"); }, "bbbb"},
        // As a copy of an older backup put in its place.
        {"file replaced by a rename, same length, with old times of its own", d, icerik, [&] { dosya("aaaa"); },
         [&] {
             const std::string g = d + ".tmp";
             ASSERT_TRUE(dosyaYaz(g, "cccc"));
             eskit(g, 2h);
             ASSERT_TRUE(yenidenAdlandir(g, d));
         },
         "cccc"},
        {"file removed", d, icerik, [&] { dosya("aaaa"); }, [&] { fs::remove(yol(d)); }, "<yok>"},
        {"file made where there was none", d, icerik, [&] { fs::remove(yol(d)); }, [&] { dosya("dddd"); }, "dddd"},
        {"folder: a file added", c, liste, [&] { cokme("1.txt"); }, [&] { cokme("2.txt"); }, "1.txt;2.txt;"},
        {"folder: a file removed", c, liste, [&] { cokme("1.txt"); cokme("2.txt"); },
         [&] { fs::remove(yol(yolBirlestir({c, "2.txt"}))); }, "1.txt;"},
        {"folder: a file renamed", c, liste, [&] { cokme("1.txt"); },
         [&] { ASSERT_TRUE(yenidenAdlandir(yolBirlestir({c, "1.txt"}), yolBirlestir({c, "3.txt"}))); }, "3.txt;"},
    };
    for (const auto& v : vakalar) {
        SCOPED_TRACE(v.ad);
        fs::remove_all(yol(c));
        ASSERT_TRUE(klasorOlustur(c));
        v.once();
        if (dosyaVar(v.yol)) eskit(v.yol);
        DegisinceOkunan<std::string> o;
        int okuma = 0;
        auto al = [&] { return o.al(v.yol, [&] { ++okuma; return v.oku(v.yol); }); };
        const std::string ilk = al();
        EXPECT_EQ(al(), ilk);
        EXPECT_EQ(okuma, 1) << "an unchanged old file was read again";
        v.degistir();
        EXPECT_EQ(al(), v.beklenen);
        if (dosyaVar(v.yol)) eskit(v.yol);
        const int simdiye = okuma;
        EXPECT_EQ(al(), v.beklenen);
        EXPECT_EQ(al(), v.beklenen);
        EXPECT_LE(okuma, simdiye + 1) << "kept no more once old again";
    }
}

// A file written a moment ago may be written again within the same time step of its file
// system, with the very same look: it is read at every look until it is older.
TEST(DegisinceOkunan, YeniYazilanDosyaHerBakistaOkunur) {
    test::GeciciKlasor k("-imza");
    const std::string d = yolBirlestir({k.yol(), "durum.json"});
    ASSERT_TRUE(dosyaYaz(d, "aaaa"));
    DegisinceOkunan<std::string> o;
    int okuma = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.al(d, [&] { ++okuma; return icerik(d); }), "aaaa");
    EXPECT_EQ(okuma, 3);
    // Nothing there is remembered as such: whatever comes has times, and is seen.
    fs::remove(yol(d));
    okuma = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o.al(d, [&] { ++okuma; return icerik(d); }), "<yok>");
    EXPECT_EQ(okuma, 1);
}
