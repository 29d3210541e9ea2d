// Text, time and queue helpers the rest of the program leans on.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "core/esz.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/zaman.hpp"

using namespace kavlen;

TEST(Metin, Utf8Utf16GidisDonusVeBozukBaytlar) {
    std::string s = "Gülşen İ ğ €𝄞";
    // The last letter lies outside the basic plane and needs a surrogate pair in UTF-16, so both
    // directions handle pairs.
    EXPECT_EQ(utf8(utf16(s)), s);
    struct Durum { std::string girdi; std::u16string beklenen; };
    // Bad input is replaced and not refused. A sequence cut at its end gives one U+FFFD, while the
    // bytes of an overlong form or an encoded surrogate give one each: C0 AF gives two, ED A0 80
    // three.
    const Durum tablo[] = {
        {"\xff", u"\uFFFD"},
        {"a\xc3", u"a\uFFFD"},             // cut sequence at the end
        {"\xc0\xaf", u"\uFFFD\uFFFD"},     // overlong form
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xf0\x9d\x84\x9e", u"\U0001D11E"},
    };
    for (const auto& d : tablo) EXPECT_EQ(utf16(d.girdi), d.beklenen) << d.girdi;
    // A surrogate without its partner also becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Metin, HarfKatlamaVeBuyukHarf) {
    EXPECT_TRUE(esitHarfsiz("--SURUM", "--surum"));
    EXPECT_TRUE(esitHarfsiz("ÇĞÖŞÜ", "çğöşü"));
    EXPECT_FALSE(esitHarfsiz("--surum=1", "--surum"));
    EXPECT_TRUE(basliyorHarfsiz("MailTo:a@b", "mailto:"));
    // The default mapping, not the Turkish one.
    EXPECT_EQ(buyukHarf("  abc-i ığü"), "  ABC-I IĞÜ");
}

TEST(Metin, Base64) {
    struct D { std::string ham, kod; };
    // FF FE FD splits into the six-bit values 63, 63, 59 and 61, which are "//79"; the URL
    // alphabet below writes 63 as _.
    const D tablo[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& d : tablo) {
        EXPECT_EQ(base64(d.ham), d.kod);
        std::string c;
        ASSERT_TRUE(base64Coz(d.kod, c));
        EXPECT_EQ(c, d.ham);
    }
    EXPECT_EQ(base64("\xff\xfe\xfd", true, false), "__79");
    std::string c;
    EXPECT_FALSE(base64Coz("Zm9v!", c));
    // One character carries only six bits, too few for a byte.
    EXPECT_FALSE(base64Coz("Z", c));
}

TEST(Zaman, Rfc3339SaniyeVeBolge) {
    std::string s = simdiRfc3339();
    EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))"))) << s;
}

TEST(Json, YanlisTurBosSayilir) {
    // Values are not converted: the number 1 and the text "true" both read as false, and a number
    // read as text is empty.
    auto j = jsonCoz(R"({"a":"x","b":true,"c":3,"d":1,"e":"true"})");
    ASSERT_TRUE(j);
    EXPECT_EQ(metinUye(*j, "a"), "x");
    EXPECT_EQ(metinUye(*j, "c"), "");
    EXPECT_TRUE(bayrakUye(*j, "b"));
    EXPECT_FALSE(bayrakUye(*j, "d"));
    EXPECT_FALSE(bayrakUye(*j, "e"));
    EXPECT_EQ(sayiUye(*j, "a"), 0);
    EXPECT_FALSE(jsonCoz("{bozuk"));
    EXPECT_EQ(metinUye(json::array(), "a"), "");
}

TEST(Esz, TekYuvaDoluykenBirakirVeBeklemez) {
    TekYuva<int> y;
    EXPECT_TRUE(y.gonder(1));
    // The first value stays in the slot, as the next line shows.
    EXPECT_FALSE(y.gonder(2));  // dropped, did not block
    EXPECT_EQ(y.al(std::chrono::milliseconds(10)), 1);
    EXPECT_FALSE(y.al(std::chrono::milliseconds(10)).has_value());
}

TEST(Esz, SinyalBirKezVeBekleyeniUyandirir) {
    // Only the first ates returns true, so among several callers one can know that it fired the
    // signal.
    Sinyal s;
    std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); EXPECT_TRUE(s.ates()); });
    EXPECT_TRUE(s.bekle(std::chrono::seconds(5)));
    t.join();
    EXPECT_FALSE(s.ates());
    SinirliKuyruk<int> k(2);
    std::thread u([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); k.kapat(); });
    EXPECT_FALSE(k.al().has_value());  // closing wakes a waiting reader
    u.join();
    // A closed queue takes nothing more.
    EXPECT_FALSE(k.sun(1));
}
