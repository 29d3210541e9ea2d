// The diagnostic archive: every part that belongs in it, and no secret of the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cokme.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "server/zip.hpp"
#include "test_ortak.hpp"
#include "wizard/tani.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
using kavlen::test::dosyaIcerigi;

namespace {

// Every file under `kok`, by its path relative to it.
std::map<std::string, std::string> hepsi(const std::string& kok) {
    // A map gives each entry name one value and lets the tests look an archive part up by name;
    // folders themselves get no entry, so an empty folder leaves no trace here.
    std::map<std::string, std::string> m;
    // The iteration order is unspecified, which does not matter because the map sorts by key. Keys
    // use forward slashes on every platform, so "gunluk/..." matches on Windows too.
    for (const auto& e : fs::recursive_directory_iterator(yol(kok)))
        if (e.is_regular_file()) m[yolMetni(fs::relative(e.path(), yol(kok)).generic_string())] = dosyaIcerigi(yolMetni(e.path()));
    return m;
}

// Name of the monthly log `geri` months before the current one. The date is turned into a plain
// count of months, so going back across a new year needs no special case: January 2025 with `geri`
// 2 gives 2025 * 12 + 0 - 2 = 24298, and 24298 / 12 = 2024, 24298 % 12 + 1 = 11, so "2024-11.log".
std::string ayAdi(int geri) {
    std::tm t = yerelZaman(std::chrono::system_clock::now());
    int ay = (t.tm_year + 1900) * 12 + t.tm_mon - geri;
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d.log", ay / 12, ay % 12 + 1);
    return b;
}

}  // namespace

TEST(Tani, AyarDosyasiMaskelenir) {
    // Each row is an input line and the exact line expected back. A masked value becomes '***' in
    // single quotes whatever it was before, a number or a double-quoted string, while the key, the
    // indentation and a trailing comment stay. Rows with an ordinary key must come back byte for
    // byte, their own quotes included.
    const struct {
        const char* girdi;
        const char* cikti;
    } durumlar[] = {
        {"  'db_parola' => 'Gizli-1',", "  'db_parola' => '***',"},
        {"  \"api_key\" => \"abc\", // yorum", "  \"api_key\" => '***', // yorum"},
        {"  'SMTP_PASSWORD' => 12345,", "  'SMTP_PASSWORD' => '***',"},
        {"  'veritabani' => '/veri/depo/merox.sqlite',", "  'veritabani' => '/veri/depo/merox.sqlite',"},
        {"  'urun' => 'merox',", "  'urun' => 'merox',"},
        {"define('APP_SECRET', 'xyz');", "define('APP_SECRET', '***');"},
        {"$sifre = \"qwe\";", "$sifre = '***';"},
        {"$baslik = \"qwe\";", "$baslik = \"qwe\";"},
        // A nested block keeps its structure; its members are masked line by line.
        {"  'anahtarlar' => array (", "  'anahtarlar' => array ("},
        {"  'jeton' => 'a\\'b',", "  'jeton' => '***',"},
    };
    for (const auto& d : durumlar) EXPECT_EQ(ayarMaskele(d.girdi), d.cikti) << d.girdi;
    // A whole file in one call: the line endings must survive as \r\n, and only the line with the
    // secret key may differ.
    EXPECT_EQ(ayarMaskele("<?php\r\nreturn array (\r\n  'parola' => 'x',\r\n);\r\n"),
              "<?php\r\nreturn array (\r\n  'parola' => '***',\r\n);\r\n");
}

TEST(Tani, DurumDosyasindanGizliAlanlarCikar) {
    const std::string t = durumTemizle(R"({"servis_bitis": "2025-03-01T10:00:00+03:00", "port": 47812,
        "sihirbaz_jeton": "abc", "Servis_Kodu": "ABCDE-12345", "kiosk": false,
        "bilinmeyen": "dGhpcyBpcyBhIHZlcnkgbG9uZyB0b2tlbg", "ic": {"oturum": "x", "ad": "kasa 1"}})");
    // Keys and values are both looked for: a field with a telling name goes entirely, at the top
    // level or nested, and in any letter case. The last item is only the start of the long value,
    // so a shortened copy of it would be caught as well.
    for (const char* yok : {"sihirbaz_jeton", "abc", "Servis_Kodu", "ABCDE-12345", "oturum", "dGhpcyBpc"})
        EXPECT_EQ(t.find(yok), std::string::npos) << yok << "\n" << t;
    // What must remain, in the exact spacing of the output. The long value under an unremarkable
    // key is masked but its key stays, and the nested object keeps its harmless member after
    // losing the other one.
    for (const char* var : {"\"servis_bitis\": \"2025-03-01T10:00:00+03:00\"", "\"port\": 47812", "\"kiosk\": false",
                            "\"bilinmeyen\": \"***\"", "\"ad\": \"kasa 1\""})
        EXPECT_NE(t.find(var), std::string::npos) << var << "\n" << t;
    // Text that does not parse and JSON that is not an object both give an empty string, so no
    // unfiltered input is passed through.
    EXPECT_EQ(durumTemizle("{bozuk"), "");
    EXPECT_EQ(durumTemizle("[1]"), "");
}

// A data folder with a known token, service code and configured password in the places they
// live, and one more secret in a file the archive has no business reading: none of them is in
// any entry, and every part is.
TEST(Tani, HerParcaVarGizliHicbirSeyYok) {
    // The folder name holds letters outside ASCII, so every path of the archive run is also tested
    // for its encoding.
    test::VeriKlasoru v("-tanı-Gülşen", {"gunluk", "depo/logs", "cokme", "program/app"});
    auto dosya = [&](const std::string& ad) { return yolBirlestir({v.yol(), ad}); };
    const std::string jeton = "Jt0kEnQ7vX2mN9pL4sR8wY1zA6bC3dE5", kod = "SVKOD-98765", parola = "Parola-Gizli-4321",
                      baska = "HIC-OKUNMAMALI-7788";
    ASSERT_TRUE(dosyaYaz(dosya("durum.json"), "{\n \"servis_bitis\": \"2030-01-01T00:00:00Z\",\n \"sihirbaz_jeton\": \"" +
                                                    jeton + "\",\n \"servis_kodu\": \"" + kod +
                                                    "\",\n \"kiosk\": true,\n \"port\": 47812\n}"));
    ASSERT_TRUE(dosyaYaz(dosya("config.php"), "<?php\nreturn array (\n  'urun' => 'merox',\n  'db_parola' => '" +
                                                    parola + "',\n  'veritabani' => 'depo/merox.sqlite',\n);\n"));
    ASSERT_TRUE(dosyaYaz(dosya("baska.txt"), baska));
    ASSERT_TRUE(dosyaYaz(dosya("depo/merox.sqlite"), "SQLite format 3\0" + baska));
    ASSERT_TRUE(dosyaYaz(dosya("depo/logs/uygulama.log"), baska));
    ASSERT_TRUE(dosyaYaz(dosya("gunluk/" + ayAdi(0)), "bu ay\n"));
    ASSERT_TRUE(dosyaYaz(dosya("gunluk/" + ayAdi(2)), "iki ay önce\n"));
    // The oldest log carries the forbidden text as well: packing it would fail both the check of
    // its name and the search for secrets.
    ASSERT_TRUE(dosyaYaz(dosya("gunluk/" + ayAdi(9)), "dokuz ay önce " + baska + "\n"));
    ASSERT_TRUE(dosyaYaz(dosya("kurulum.log"), "kurulum adımı\n"));
    std::string php;
    for (int i = 1; i <= taniPhpSatirlari + 500; ++i) php += "PHP hata " + std::to_string(i) + "\n";
    ASSERT_TRUE(dosyaYaz(dosya("depo/logs/php-hata.log"), php));
    const std::string cokme = cokmeDosyaAdi(std::chrono::system_clock::now(), 77, "txt");
    ASSERT_TRUE(dosyaYaz(dosya("cokme/" + cokme), "çöktü\n"));
    ASSERT_TRUE(dosyaYaz(dosya("program/MEROX.exe"), "program baytları"));
    ASSERT_TRUE(dosyaYaz(dosya("program/app/index.php"), "<?php echo 1;"));
    const Yerler yer = Yerler::veriIle(test::etkinYerler().veri, dosya("program"));

    // The archive is written into the very data folder it describes, so the closing check of names
    // would also catch it packing itself.
    const std::string zip = dosya("tani.zip");
    auto r = taniYaz(yer, zip);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, zip);

    // The raw bytes are searched besides the extracted files. Compression can hide a text from the
    // raw search, while the extracted contents do not show what stands in entry names or headers.
    const std::string ham = dosyaIcerigi(zip);
    const std::string acilan = dosya("acilan");
    ASSERT_TRUE(zipAc(zip, acilan));
    auto m = hepsi(acilan);
    for (const auto& [ad, icerik] : m) {
        for (const std::string& s : {jeton, kod, parola, baska}) {
            EXPECT_EQ(icerik.find(s), std::string::npos) << ad << " holds " << s;
        }
    }
    for (const std::string& s : {jeton, kod, parola, baska}) EXPECT_EQ(ham.find(s), std::string::npos) << s;

    // Indexing the map with a missing name adds an empty entry, so an absent part fails its
    // comparison instead of crashing. The nine-month-old log is asked for with `count`, which adds
    // nothing.
    EXPECT_EQ(m["gunluk/" + ayAdi(0)], "bu ay\n");
    EXPECT_EQ(m["gunluk/" + ayAdi(2)], "iki ay önce\n");
    EXPECT_FALSE(m.count("gunluk/" + ayAdi(9)));
    EXPECT_EQ(m["kurulum.log"], "kurulum adımı\n");
    auto phpSatir = bol(m["php-hata.log"], '\n');
    ASSERT_GE(phpSatir.size(), 2u);
    EXPECT_EQ(phpSatir.front(), "PHP hata 501");
    // The newline is part of the search: without it a later number that begins with 500, such as
    // 5000, would match too.
    EXPECT_EQ(m["php-hata.log"].find("PHP hata 500\n"), std::string::npos);
    EXPECT_NE(m["durum.json"].find("\"kiosk\": true"), std::string::npos) << m["durum.json"];
    EXPECT_NE(m["durum.json"].find("\"port\": 47812"), std::string::npos);
    EXPECT_NE(m["config.php"].find("'db_parola' => '***',"), std::string::npos) << m["config.php"];
    EXPECT_NE(m["config.php"].find("'veritabani' => 'depo/merox.sqlite',"), std::string::npos);
    EXPECT_EQ(m["cokme/" + cokme], "çöktü\n");
    // The reference stays valid while later lookups add entries, since a std::map does not move
    // its elements.
    const std::string& liste = m["dosyalar.txt"];
    // A line of the list is the size in bytes, the SHA-256 in hex and the path relative to the
    // program folder, two spaces apart. The size counts UTF-8 bytes, not letters: the text here
    // has 16 letters but 17 bytes, because its last letter takes two.
    EXPECT_NE(liste.find(std::to_string(std::string("program baytları").size()) + "  " + sha256Hex("program baytları") + "  MEROX.exe\n"), std::string::npos) << liste;
    EXPECT_NE(liste.find("  app/index.php\n"), std::string::npos) << liste;
    const std::string& surum = m["surumler.txt"];
    // Only the labels are checked for the system, the web view and PHP, since what follows them
    // depends on the machine running the test.
    for (const std::string& s : {etkinUrun().Ad + " " + masaustuSurum, std::string("işletim sistemi: "),
                                 std::string("gömülü görünüm: "), std::string("PHP: ")})
        EXPECT_NE(surum.find(s), std::string::npos) << s << "\n" << surum;
    EXPECT_NE(m["icerik.txt"].find("durum.json: gizli alanları çıkarılarak eklendi"), std::string::npos);
    // Nothing but the named parts.
    for (const auto& [ad, _] : m) {
        // The `gomulu-cokme/` prefix is allowed here but asserted nowhere above, because whether
        // such reports exist depends on the embedded runtime.
        const bool bilinen = basliyor(ad, "gunluk/") || basliyor(ad, "cokme/") || basliyor(ad, "gomulu-cokme/") ||
                             ad == "kurulum.log" || ad == "php-hata.log" || ad == "durum.json" || ad == "config.php" ||
                             ad == "dosyalar.txt" || ad == "surumler.txt" || ad == "icerik.txt";
        EXPECT_TRUE(bilinen) << ad;
    }
}

TEST(Tani, VarsayilanYolMasaustuYoksaVeriKlasoru) {
    test::VeriKlasoru v;
    test::GeciciKlasor ev;
    test::OrtamKoru h("HOME", ev.yol());
    test::OrtamKoru x("XDG_CONFIG_HOME", "");
    // The path is worked out before the home folder has a Desktop, so this first answer must fall
    // back to the data folder.
    std::string y = varsayilanTaniYolu(test::etkinYerler());
    if (!windowsMu) {
        EXPECT_EQ(yolMetni(yol(y).parent_path()), v.yol()) << y;
        // Creating the folder changes the next answer within the same process, so the lookup must
        // be made afresh on each call.
        ASSERT_TRUE(klasorOlustur(ev.yol() + "/Desktop"));
        EXPECT_EQ(yolMetni(yol(varsayilanTaniYolu(test::etkinYerler())).parent_path()), yolBirlestir({ev.yol(), "Desktop"}));
    }
    // The file name is checked on every platform; only the choice of folder is limited to systems
    // where HOME decides it.
    const std::string ad = yolMetni(yol(y).filename());
    EXPECT_TRUE(basliyor(ad, etkinUrun().Klasor + "-tani-")) << ad;
    EXPECT_TRUE(bitiyor(ad, ".zip")) << ad;
}
