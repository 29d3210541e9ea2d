/*
 * Checks the ZIP reader zipAc against archives that the helpers in zip_yazici.hpp build byte by
 * byte. A test describes its entries as ZipGirdisi values, has them written to a temporary folder,
 * unpacks that archive and then compares the files on disk, or the error text, with what it
 * expects. Good archives must come back with the same bytes and the same tree. Bad names, damaged
 * data and oversized claims must be refused. The table-driven tests use a new temporary folder for
 * each case, so nothing left by one case can affect the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/metin.hpp"
#include "server/zip.hpp"
#include "server/zip_yazici.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

namespace fs = std::filesystem;
using test::dosyaIcerigi;
using test::GeciciKlasor;
using test::ZipGirdisi;

// Repeatable test data: the same n and tohum give the same bytes on each run, so failures can be
// reproduced. Blocks of 4096 bytes alternate, even ones holding the letters a to p and odd ones
// raw noise. Index 5000 gives 5000 / 4096 = 1, which is odd, so that byte is noise.
std::string desen(std::size_t n, unsigned tohum) {
    std::string s(n, '\0');
    unsigned x = tohum;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps by definition, which this generator relies on. Only the high
        // bits are used below, because the low bits of such a sequence repeat after a short
        // period.
        x = x * 1103515245u + 12345u;
        // Half text-like, half noise, so deflate has work of both kinds.
        s[i] = (i / 4096) % 2 ? static_cast<char>(x >> 24) : static_cast<char>('a' + (x >> 28));
    }
    return s;
}

// Lists everything below kok as relative paths with forward slashes, folders marked by a trailing
// slash. The order in which a directory is walked is unspecified, so the list is sorted to make it
// comparable with a fixed one.
std::vector<std::string> icerik(const std::string& kok) {
    std::vector<std::string> v;
    for (auto& e : fs::recursive_directory_iterator(yol(kok)))
        v.push_back(yolMetni(fs::relative(e.path(), yol(kok)).generic_string()) + (e.is_directory() ? "/" : ""));
    std::sort(v.begin(), v.end());
    return v;
}

// A package shaped like PHP for Windows: the program, DLLs at the top, ext/ files with no
// directory entry, and every way of recording an entry that we read.
TEST(ZipAc, PhpPaketiBicimi) {
    GeciciKlasor k("-zip-ğüş");
    // extras/ssl has no trailing slash, so only the Unix mode in disOzellik (octal 040755, a
    // directory) tells the reader that it is a folder.
    std::vector<ZipGirdisi> g = {
        {.ad = "php.exe", .veri = desen(300000, 1)},
        {.ad = "php8ts.dll", .veri = desen(1 << 20, 2), .sikistir = false},
        {.ad = "ext/php_curl.dll", .veri = desen(200000, 3), .tanimlayici = true},
        {.ad = "ext/php_pdo_sqlite.dll", .veri = desen(150000, 4), .zip64 = true},
        {.ad = "ext/php_intl.dll", .veri = desen(70000, 5), .tanimlayici = true, .zip64 = true},
        {.ad = "dev/", .veri = "", .sikistir = false},
        {.ad = "lib\\enchant\\libenchant.dll", .veri = desen(1000, 6)},
        {.ad = "extras/ssl", .veri = "", .sikistir = false, .disOzellik = 040755u << 16},
        {.ad = "bos.txt", .veri = ""},
        {.ad = "license.txt", .veri = "PHP Lisansı\r\n", .sikistir = false},
    };
    std::string zip = k.yol() + "/php-8.3.9-nts-Win32-vs16-x64.zip";
    test::zipYaz(yol(zip), g);
    std::string hedef = k.yol() + "/php.yeni";
    auto r = zipAc(zip, hedef);
    ASSERT_TRUE(r) << r.error().metin;
    for (const auto& e : g) {
        // Mirrors the two ways a folder is recorded in g: by the slash at the end of the name or
        // by its mode.
        if (e.ad.ends_with('/') || e.disOzellik) {
            EXPECT_TRUE(fs::is_directory(yol(hedef + "/" + e.ad))) << e.ad;
            continue;
        }
        // The entry named with backslashes must land in real subfolders, so the file is looked up
        // with forward slashes on every platform.
        std::string ad = e.ad;
        std::replace(ad.begin(), ad.end(), '\\', '/');
        EXPECT_EQ(dosyaIcerigi(hedef + "/" + ad), e.veri) << e.ad;
    }
    // The whole tree is compared, so an extra file fails as well as a missing one. ext/, extras/,
    // lib/ and lib/enchant/ have no entry of their own and must be created as parents. The
    // expected names have to stay in byte order: "ext/" comes before "extras/" because the slash
    // sorts before r.
    EXPECT_EQ(icerik(hedef),
              (std::vector<std::string>{"bos.txt", "dev/", "ext/", "ext/php_curl.dll", "ext/php_intl.dll",
                                        "ext/php_pdo_sqlite.dll", "extras/", "extras/ssl/", "lib/", "lib/enchant/",
                                        "lib/enchant/libenchant.dll", "license.txt", "php.exe", "php8ts.dll"}));
}

// Every name below must fail the whole archive, and nothing may be written, not even the
// harmless entry listed before it.
TEST(ZipAc, GecersizYollarHicbirSeyYazmaz) {
    // Groups of names: climbing out with either separator, names that resolve to the target folder
    // itself, drive and stream colons, device names in either letter case and with extensions, and
    // parts ending in a dot or a space. In a/../../kacak.txt the first .. only undoes a, the
    // second leaves the target.
    const char* adlar[] = {
        "../kacak.txt",     "..\\kacak.txt", "a/../../kacak.txt", "a\\..\\..\\kacak.txt", "ext/..\\../kacak",
        "./",               ".",             "a/..",              "",                     "C:/Windows/kacak",
        "c:kacak",          "dosya.txt:akis", "CON",              "ext/aux.dll",          "nul.txt",
        "lpt1",             "Com9.log",      "prn .txt",          "ext/nokta.",           "ext/bosluk ",
        "klasor./dosya",
    };
    for (const char* ad : adlar) {
        GeciciKlasor k;
        std::string zip = k.yol() + "/p.zip";
        test::zipYaz(yol(zip), {{.ad = "zararsiz.txt", .veri = "x"}, {.ad = ad, .veri = "y"}});
        std::string hedef = k.yol() + "/hedef";
        // The target must exist beforehand, because fs::is_empty throws on a missing path.
        fs::create_directories(yol(hedef));
        auto r = zipAc(zip, hedef);
        ASSERT_FALSE(r) << "'" << ad << "' accepted";
        EXPECT_EQ(r.error().metin, "zip içinde geçersiz yol") << ad;
        EXPECT_TRUE(fs::is_empty(yol(hedef))) << ad;
        // hedef sits directly inside k, so this is where ../kacak.txt would have landed.
        EXPECT_FALSE(fs::exists(yol(k.yol() + "/kacak.txt"))) << ad;
    }
}

// The counterpart of the test above: odd names that still resolve inside the target are accepted.
// For x/./y/../z.txt the dot is dropped and .. cancels y, leaving x/z.txt. A leading slash is
// ignored, and CONSOLE and com10 merely begin like device names.
TEST(ZipAc, IcerideKalanGaripAdlarKabul) {
    struct Vaka {
        const char* ad;
        const char* yer;
    } vakalar[] = {
        {"a/../b.txt", "b.txt"},         {"./c.txt", "c.txt"},       {"d//e.txt", "d/e.txt"},
        {"/mutlak.txt", "mutlak.txt"},   {"CONSOLE.txt", "CONSOLE.txt"}, {"com10", "com10"},
        {"x/./y/../z.txt", "x/z.txt"},
    };
    for (const auto& v : vakalar) {
        GeciciKlasor k;
        std::string zip = k.yol() + "/p.zip";
        // Each file holds its own entry name, so a mix-up of paths shows in the content.
        test::zipYaz(yol(zip), {{.ad = v.ad, .veri = v.ad}});
        auto r = zipAc(zip, k.yol() + "/hedef");
        ASSERT_TRUE(r) << v.ad << ": " << r.error().metin;
        EXPECT_EQ(dosyaIcerigi(k.yol() + "/hedef/" + v.yer), v.ad);
    }
}

TEST(ZipAc, BozukArsivlerVeGirdiler) {
    // Source for the "cut in the data" case. The central directory record (46 + 5 bytes) and the
    // end record (22) take 73 bytes, so the last 100 bytes keep both whole while the data they
    // point to is gone.
    std::string iyi = test::zipYap({{.ad = "a.txt", .veri = desen(100000, 7)}});
    // beklenen is a fragment of the error text, not the whole of it. The oversized cases hold one
    // byte of data and only declare 5 GiB, or 3 GiB twice, so the refusal has to come from the
    // declared sizes.
    struct Vaka {
        const char* ne;
        std::string arsiv;
        const char* beklenen;
    } vakalar[] = {
        {"crc", test::zipYap({{.ad = "a.txt", .veri = desen(5000, 8), .crcBoz = true}}), "CRC-32"},
        {"crc stored", test::zipYap({{.ad = "a.txt", .veri = "abc", .sikistir = false, .crcBoz = true}}), "CRC-32"},
        {"short declared", test::zipYap({{.ad = "a.txt", .veri = desen(5000, 9), .bildirilenAcik = 4000}}),
         "bildirilenden uzun"},
        {"long declared", test::zipYap({{.ad = "a.txt", .veri = desen(5000, 9), .bildirilenAcik = 6000}}),
         "bildirilenden kısa"},
        {"not a zip", std::string(1000, 'z'), "zip dosyası bozuk"},
        {"empty file", "", "zip dosyası bozuk"},
        {"cut in the data", iyi.substr(0, 200) + iyi.substr(iyi.size() - 100), ""},
        {"more than may be unpacked",
         test::zipYap({{.ad = "a", .veri = "x", .zip64 = true, .bildirilenAcik = (5ll << 30)}}), "boyutu aşıyor"},
        // Each under the limit, together over it.
        {"more than may be unpacked in all",
         test::zipYap({{.ad = "a", .veri = "x", .zip64 = true, .bildirilenAcik = (3ll << 30)},
                       {.ad = "b", .veri = "y", .zip64 = true, .bildirilenAcik = (3ll << 30)}}),
         "boyutu aşıyor"},
    };
    for (const auto& v : vakalar) {
        GeciciKlasor k;
        std::string zip = k.yol() + "/p.zip";
        // Written raw, since some cases are no archive at all. The temporary stream closes at the
        // end of this statement, so the bytes are on disk before zipAc opens the file.
        std::ofstream(yol(zip), std::ios::binary).write(v.arsiv.data(), static_cast<std::streamsize>(v.arsiv.size()));
        auto r = zipAc(zip, k.yol() + "/hedef");
        ASSERT_FALSE(r) << v.ne;
        EXPECT_NE(r.error().metin.find(v.beklenen), std::string::npos) << v.ne << ": " << r.error().metin;
    }
    GeciciKlasor k;
    auto r = zipAc(k.yol() + "/yok.zip", k.yol() + "/hedef");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().metin.find("yok.zip"), std::string::npos) << r.error().metin;
}

// Names are UTF-8 when flagged or when they read as UTF-8, else DOS code page 437.
TEST(ZipAc, AdKodlamasi) {
    // In code page 437 the bytes 81 and 94 are ü and ö. Both are continuation bytes in UTF-8 and
    // cannot start a character, so the third name can only be read the DOS way.
    GeciciKlasor k;
    std::string zip = k.yol() + "/p.zip";
    test::zipYaz(yol(zip), {{.ad = "bayraklı-ğ.txt", .veri = "1"},
                            {.ad = "bayraksız-ş.txt", .veri = "2", .utf8Bayragi = false},
                            {.ad = "dos-\x81\x94.txt", .veri = "3", .utf8Bayragi = false}});
    ASSERT_TRUE(zipAc(zip, k.yol() + "/h"));
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/h/bayraklı-ğ.txt"), "1");
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/h/bayraksız-ş.txt"), "2");
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/h/dos-üö.txt"), "3");
}

// Two entries for one file are written in archive order, even though entries go in parallel.
TEST(ZipAc, AyniAdSonrakiKazanir) {
    GeciciKlasor k;
    std::string zip = k.yol() + "/p.zip";
    std::vector<ZipGirdisi> g;
    // The sizes run from 20000 to 20039 bytes and the seeds differ, so no two entries are alike.
    // The last one has three bytes: a larger entry finishing late, or leaving its tail behind,
    // would show.
    for (int i = 0; i < 40; ++i) g.push_back({.ad = "ayni.txt", .veri = desen(20000 + i, i)});
    g.push_back({.ad = "ayni.txt", .veri = "son"});
    test::zipYaz(yol(zip), g);
    ASSERT_TRUE(zipAc(zip, k.yol() + "/h"));
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/h/ayni.txt"), "son");
}

}  // namespace
}  // namespace kavlen
