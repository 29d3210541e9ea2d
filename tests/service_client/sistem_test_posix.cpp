/*
 * Checks how the client reads the machine's identity and system name on Linux, and how it runs
 * commands. The fixture writes small system files below a temporary folder and makes that folder
 * the root for the lookups, then resets the root after each test. The command tests use the real
 * shell and need no fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "service_client/api.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

class SistemKoku : public ::testing::Test {
protected:
    void TearDown() override { sistemKokuAyarla(""); }
    // `ad` is an absolute path such as "/etc/machine-id"; it is appended to the temporary folder,
    // and everything before the last '/' is created first.
    void yaz(const std::string& ad, const std::string& icerik) {
        std::string y = k.yol() + ad;
        ASSERT_TRUE(klasorOlustur(y.substr(0, y.rfind('/'))).has_value());
        std::ofstream(y, std::ios::binary) << icerik;
    }
    test::GeciciKlasor k;
};

TEST_F(SistemKoku, KimlikMakineKimligiVeUuidden) {
    yaz("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    yaz("/sys/class/dmi/id/product_uuid", "03000200-0400-0500-0006-000700080009\n");
    sistemKokuAyarla(k.yol());
    DonanimKaynaklari d = donanimKaynaklari();
    EXPECT_EQ(d.makineKimligi, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(d.sistemUuid, "03000200-0400-0500-0006-000700080009");
    // Both values are joined with '|' and hashed; the first 60 of the 64 hex digits follow the
    // four-character prefix, 64 characters in all.
    EXPECT_EQ(donanimKimligiHesapla("LNX-", d, "x"),
              "LNX-" + sha256Hex("0123456789abcdef0123456789abcdef|03000200-0400-0500-0006-000700080009").substr(0, 60));
}

TEST_F(SistemKoku, DosyalarYoksaBos) {
    sistemKokuAyarla(k.yol());
    DonanimKaynaklari d = donanimKaynaklari();
    EXPECT_EQ(d.makineKimligi, "");
    EXPECT_EQ(d.sistemUuid, "");
    EXPECT_EQ(isletimAdi(), "Linux x64");
}

// The value may stand in double quotes, single quotes or none. A longer key that merely begins
// with PRETTY_NAME does not count, and an empty value falls back to "Linux".
TEST_F(SistemKoku, IsletimAdiOsReleaseden) {
    struct Vaka {
        std::string icerik, beklenen;
    } vakalar[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm) x64"},
        {"PRETTY_NAME='Pardus 23'\n", "Pardus 23 x64"},
        {"PRETTY_NAME=Alpine\n", "Alpine x64"},
        {"PRETTY_NAME_EK=\"yanlış\"\nNAME=x\n", "Linux x64"},
        {"PRETTY_NAME=\"\"\n", "Linux x64"},
    };
    for (const auto& d : vakalar) {
        yaz("/etc/os-release", d.icerik);
        sistemKokuAyarla(k.yol());
        EXPECT_EQ(isletimAdi(), d.beklenen) << d.icerik;
    }
}

TEST(KomutCikti, CiktiKirpilirHataBosDoner) {
    EXPECT_EQ(komutCikti("sh", {"-c", "printf '  merhaba dünya \\n\\n'"}), "merhaba dünya");
    // Output of a command that ends with a nonzero code is dropped, even though it printed
    // something.
    EXPECT_EQ(komutCikti("sh", {"-c", "echo yarim; exit 3"}), "");
    EXPECT_EQ(komutCikti("sh", {"-c", "echo hata 1>&2"}), "");
    EXPECT_EQ(komutCikti("olmayan-program-kavlen", {}), "");
    EXPECT_EQ(komutCikti("/bin/sh", {"-c", "echo tam yol"}), "tam yol");
}

TEST(KomutCikti, SiniriAsanKomutSonlandirilir) {
    auto bas = std::chrono::steady_clock::now();
    EXPECT_EQ(komutCikti("sh", {"-c", "echo once; sleep 20"}, std::chrono::milliseconds(300)), "");
    // Ten seconds lies well between the 300 ms limit and the 20 second sleep: a slow machine
    // passes, waiting for the command does not.
    EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kavlen
