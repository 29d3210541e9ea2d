// The choice between installed versions: what a cut installer or a damaged choice leaves runs
// the old or the new program whole, never a half-written one.
#include "core/surum_secimi.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

constexpr const char* program = "MEROX.exe";

// A version folder: whole (program and the last mark), or cut before its last file.
void surumKoy(const std::string& kok, const std::string& ad, bool tam, const std::string& surum = "") {
    const std::string k = yolBirlestir({surumlerKlasoru(kok), ad});
    fs::create_directories(yol(k));
    ASSERT_TRUE(dosyaYaz(yolBirlestir({k, program}), "exe"));
    // The version text carries a CR LF, which klasorSurumu has to strip when it reads the file.
    if (!surum.empty()) ASSERT_TRUE(dosyaYaz(yolBirlestir({k, "surum"}), surum + "\r\n"));
    // The empty mark is written after the other files, so a folder that has it was not cut short;
    // surumSec is tested against its absence.
    if (tam) ASSERT_TRUE(dosyaYaz(yolBirlestir({k, "tamam"}), ""));
}

}  // namespace

TEST(SurumSecimi, DosyaBicimi) {
    // In order: the version to run, the one before it, the one on trial, and the health wait.
    SurumSecimi s{"6.2.1", "6.2.0", "6.2.1", 7};
    EXPECT_EQ(secimMetni(s), "etkin=6.2.1\nonceki=6.2.0\ndeneme=6.2.1\nbekleme=7\n");
    EXPECT_EQ(secimCoz(secimMetni(s)), s);
    // As the installer writes it (CR LF, no trial), with something unknown in it.
    auto k = secimCoz("etkin=6.2.0\r\nbilinmeyen=1\r\nbekleme=abc\r\n");
    // An unknown line is skipped and a wait that is not a number falls back to the usual one;
    // neither spoils the rest of the choice.
    ASSERT_TRUE(k);
    EXPECT_EQ(k->etkin, "6.2.0");
    EXPECT_EQ(k->onceki, "");
    EXPECT_EQ(k->bekleme, olaganSaglikBeklemesi);
    // Without a running version the text is refused. So is a name that could lead out of the
    // versions folder, even when only the previous version has it.
    for (const char* kotu : {"", "onceki=6.2.0\n", "etkin=..\n", "etkin=..\\..\\x\n", "etkin=6.2.1\nonceki=C:x\n"})
        EXPECT_FALSE(secimCoz(kotu)) << kotu;
}

TEST(SurumSecimi, KesilenKurulumdanSonraTamOlanCalisir) {
    // degisti tells that the choice returned differs from the one on disk, not only that another
    // version runs. In "önceki silinmiş" 6.2.1 stays the running version, yet the flag is true
    // because the incomplete 6.2.0 is dropped from onceki.
    struct Durum {
        const char* ad;
        const char* secim;  // nullptr: no choice file
        bool eskiTam, yeniTam;
        const char* etkin;  // nullptr: nothing to run
        bool degisti;
        const char* onceki;
    } durumlar[] = {
        {"yeni klasör yazılırken kesildi", "etkin=6.2.0\n", true, false, "6.2.0", false, ""},
        {"klasör tam, seçim değişmeden kesildi", "etkin=6.2.0\n", true, true, "6.2.0", false, ""},
        {"seçim değişti", "etkin=6.2.1\nonceki=6.2.0\ndeneme=6.2.1\n", true, true, "6.2.1", false, "6.2.0"},
        {"seçilen klasör bozuk, önceki tam", "etkin=6.2.1\nonceki=6.2.0\n", true, false, "6.2.0", true, ""},
        {"önceki silinmiş", "etkin=6.2.1\nonceki=6.2.0\n", false, true, "6.2.1", true, ""},
        {"seçim dosyası yok", nullptr, true, true, "6.2.1", true, ""},
        {"seçim dosyası bozuk, yalnız eski tam", "çöp", true, false, "6.2.0", true, ""},
        {"hiçbiri tam değil", "etkin=6.2.1\nonceki=6.2.0\n", false, false, nullptr, false, ""},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        test::GeciciKlasor kok{"-secim-Gülşen"};
        // Both folders exist with their program in each case; only the last mark decides whether
        // one may run. With no choice file and both whole, the newer 6.2.1 is taken.
        surumKoy(kok.yol(), "6.2.0", d.eskiTam);
        surumKoy(kok.yol(), "6.2.1", d.yeniTam);
        if (d.secim) ASSERT_TRUE(dosyaYaz(secimDosyasi(kok.yol()), d.secim));
        auto k = surumSec(kok.yol(), program);
        if (!d.etkin) {
            EXPECT_FALSE(k);
            continue;
        }
        ASSERT_TRUE(k);
        EXPECT_EQ(k->secim.etkin, d.etkin);
        EXPECT_EQ(k->degisti, d.degisti);
        EXPECT_EQ(k->secim.onceki, d.onceki);
    }
}

TEST(SurumSecimi, YazilanSecimOkunurVeKokBulunur) {
    test::GeciciKlasor kok{"-secim-yaz"};
    // The folder name need not equal the version: "6.2.1-2" holds version 6.2.1, which is read
    // from the file inside it.
    surumKoy(kok.yol(), "6.2.1-2", true, "6.2.1");
    EXPECT_EQ(klasorSurumu(kok.yol(), "6.2.1-2"), "6.2.1");
    EXPECT_EQ(kurulumKoku(yolBirlestir({surumlerKlasoru(kok.yol()), "6.2.1-2"})), "");  // no choice yet
    ASSERT_TRUE(secimYaz(kok.yol(), {"6.2.1-2", "", "", 90}));
    // No temporary file may be left beside the choice after a successful write.
    EXPECT_FALSE(dosyaVar(secimDosyasi(kok.yol()) + ".yeni"));
    EXPECT_EQ(secimOku(kok.yol()), (SurumSecimi{"6.2.1-2", "", "", 90}));
    // The same folder gives a root now that a choice file exists. The root itself gives nothing,
    // as it is not a folder under the versions folder.
    EXPECT_EQ(kurulumKoku(yolBirlestir({surumlerKlasoru(kok.yol()), "6.2.1-2"})), kok.yol());
    EXPECT_EQ(kurulumKoku(kok.yol()), "");
}
