/*
 * Checks SHA-256 against known digests, fed whole, in pieces and read out raw, and checks random
 * bytes for length, difference between calls and a filled tail.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ozet.hpp"

namespace kavlen {
namespace {

TEST(Sha256, BilinenDegerler) {
    // The last input is 56 bytes: with the padding byte and 8-byte length it needs 65, so padding
    // spills into a second 64-byte block.
    struct Vaka {
        std::string girdi;
        const char* ozet;
    } vakalar[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& v : vakalar) EXPECT_EQ(sha256Hex(v.girdi), v.ozet) << v.girdi;
}

// A million 'a' fed in uneven pieces must give the same digest as in one piece.
TEST(Sha256, ParcaParcaBeslenince) {
    std::string milyon(1000000, 'a');
    Sha256 s;
    std::size_t i = 0, adim = 1;
    while (i < milyon.size()) {
        std::size_t n = std::min(adim, milyon.size() - i);
        s.guncelle(milyon.data() + i, n);
        i += n;
        // Sizes run 1, 10, 37, 118, 361, so pieces end at shifting offsets within the 64-byte
        // blocks.
        adim = adim * 3 + 7;
    }
    EXPECT_EQ(s.bitir(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, HamOzetOtuzIkiBayt) {
    Sha256 s;
    s.guncelle("abc");
    std::string ham = s.bitirHam();
    ASSERT_EQ(ham.size(), 32u);
    // Without the cast, a signed char holding 0xba would compare as negative.
    EXPECT_EQ(static_cast<unsigned char>(ham[0]), 0xba);
    EXPECT_EQ(static_cast<unsigned char>(ham[31]), 0xad);
}

TEST(RastgeleBaytlar, IstenenBoydaVeHerSeferindeFarkli) {
    auto a = rastgeleBaytlar(32);
    auto b = rastgeleBaytlar(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
    // Zero bytes is a valid request: success with an empty string, not an error.
    auto bos = rastgeleBaytlar(0);
    ASSERT_TRUE(bos);
    EXPECT_TRUE(bos->empty());
    // A large request is filled completely, not just its first part.
    auto buyuk = rastgeleBaytlar(1 << 20);
    ASSERT_TRUE(buyuk);
    ASSERT_EQ(buyuk->size(), 1u << 20);
    EXPECT_NE(buyuk->substr(buyuk->size() - 64), std::string(64, '\0'));
}

}  // namespace
}  // namespace kavlen
