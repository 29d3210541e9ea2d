#include <gtest/gtest.h>

#include "core/metin.hpp"

using namespace kavlen;

TEST(Metin, Utf8Utf16GidisDonus) {
    std::string s = "Gülşen İ ğ €𝄞";
    EXPECT_EQ(utf8(utf16(s)), s);
    EXPECT_EQ(utf16("\xff"), std::u16string(1, char16_t(0xFFFD)));
}
