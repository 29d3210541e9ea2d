/*
 * Checks how a PHP runtime is found, unpacked, tried out and put in place, using temporary data
 * and program folders and a local web server in place of the download site. Most tests place a
 * package or a runtime, call bilesenHazirla and then compare the view from hazirlikGorunumu, the
 * recorded progress reports and the files on disk. The preparation state and the report list
 * outlive a single call, so a test that calls again clears what it needs to. The test php takes
 * its output and exit code from environment variables, which lets one package play both good and
 * failing runtimes. The release list and the php.ini writer are tested directly.
 */
#include "server/hazirlik_test_ortak.hpp"

namespace kavlen {
namespace {

TEST_F(HazirlikTest, MevcutPhpIleHicbirSeyYapilmaz) {
    // A runtime counts as present in either the data folder or the program folder.
    for (bool programda : {false, true}) {
        std::string kok = programda ? program.yol() : veri.yol();
        // The content is no real program, so success here shows that the file's presence is enough
        // and that a runtime already in place is not test-run.
        dosyaKoy(kok + "/php/" + phpProgramAdi, "var");
        bilesenHazirla(yer);
        auto g = hazirlikGorunumu();
        EXPECT_FALSE(g.calisiyor);
        EXPECT_EQ(g.adim, "Bileşenler hazır");
        EXPECT_EQ(g.yuzde, 100);
        EXPECT_EQ(g.hata, "");
        EXPECT_TRUE(raporlar.empty());
        EXPECT_EQ(site.istekSayisi(), 0);
        // An existing runtime keeps its own configuration; php.ini is written only for one that is
        // unpacked.
        EXPECT_FALSE(fs::exists(yol(kok + "/php/php.ini")));
        fs::remove_all(yol(kok + "/php"));
        // Success marks the preparation as done for the process. Unless the mark is cleared under
        // its lock, the second round would return early and prove nothing about the program
        // folder.
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        hazirlik.tamam = false;
    }
}

TEST_F(HazirlikTest, GomuluPaketBaytSirasiylaSecilirVeSilinmez) {
    const std::string b = program.yol() + "/bilesen/";
    // The choice compares names as bytes, not as version numbers: at the patch number '9' is
    // greater than '1', so 8.3.9 wins over 8.3.14. The last two names would sort higher still but
    // are passed over, one lacking "nts" and the other being x86.
    const std::vector<std::string> paketler = {"php-8.3.9-nts-Win32-vs16-x64.zip", "php-8.3.14-nts-Win32-vs16-x64.zip",
                                               "php-8.4.0-Win32-vs17-x64.zip", "php-8.9-nts-x86.zip"};
    for (const auto& p : paketler) dosyaKoy(b + p, paket(p));
    // Leftovers of an earlier run: a half-filled fresh folder and a runtime folder without php.
    dosyaKoy(veri.yol() + "/php.yeni/eski.txt", "eski");
    dosyaKoy(veriPhp("artik.txt"), "artık");

    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    ASSERT_EQ(g.hata, "");
    EXPECT_EQ(g.adim, "Bileşenler hazır");
    EXPECT_EQ(g.yuzde, 100);
    // Each package carries its own name in this file, which reveals the one that was unpacked.
    EXPECT_EQ(dosyaIcerigi(veriPhp("surum.txt")), paketler[0]);
    for (const auto& p : paketler) EXPECT_TRUE(fs::exists(yol(b + p))) << p;
    EXPECT_FALSE(fs::exists(yol(veri.yol() + "/php.yeni")));
    // The old runtime folder is replaced as a whole, not merged with the new files, and nothing
    // left in php.yeni is carried over either.
    EXPECT_FALSE(fs::exists(yol(veriPhp("artik.txt"))));
    EXPECT_FALSE(fs::exists(yol(veriPhp("eski.txt"))));
    // The full list in order: a bundled package goes from fetching to unpacking to checking, with
    // no download report in between.
    EXPECT_EQ(raporlar, (std::vector<Rapor>{{"PHP paketi kurulum dosyasından alınıyor", 20},
                                            {"PHP açılıyor", 85},
                                            {"PHP denetleniyor", 95}}));
    std::string ini = dosyaIcerigi(veriPhp("php.ini"));
    EXPECT_NE(ini.find("\r\nextension=pdo_sqlite\r\n"), std::string::npos);
    // The package has no intl library, so its line is left out; a line for an absent library would
    // make php complain at start.
    EXPECT_EQ(ini.find("extension=intl"), std::string::npos);
    EXPECT_TRUE(bitiyor(ini, "\r\nzend_extension=opcache\r\n"));
    // The logged version is what php answered in its test run, 8.3.99, and not the 8.3.9 of the
    // package name.
    EXPECT_NE(logMetni().find("PHP hazır: 8.3.99 sqlite\n"), std::string::npos);
    EXPECT_EQ(site.istekSayisi(), 0);

    // Done for this process: a further request changes nothing, even with the runtime gone.
    fs::remove_all(yol(veriPhp()));
    raporlar.clear();
    bilesenHazirla(yer);
    EXPECT_TRUE(raporlar.empty());
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
}

TEST_F(HazirlikTest, DenemeCalistirmasiKurali) {
    // To pass, the trimmed output must end in lowercase "sqlite" and the exit code must be zero.
    // "8.3.99 SQLITE" fails on case, "8.3.99 sqlite YOK" on its ending, and "8.3.99 sqlite" with
    // code 3 on the code alone. Blank output leaves the message with nothing after its colon.
    struct Vaka {
        const char* cikti;
        const char* kod;
        const char* hata;  // nullptr: passes
    } vakalar[] = {
        {"", "", nullptr},
        {"8.3.99 SQLITE-YOK", "", "PHP çalıştırılamadı: 8.3.99 SQLITE-YOK"},
        {"  8.3.99 sqlite\n", "3", "PHP çalıştırılamadı: 8.3.99 sqlite"},
        {"8.3.99 SQLITE", "", "PHP çalıştırılamadı: 8.3.99 SQLITE"},
        {"8.3.99 sqlite YOK", "", "PHP çalıştırılamadı: 8.3.99 sqlite YOK"},
        {"\t\n", "", "PHP çalıştırılamadı: "},
    };
    dosyaKoy(program.yol() + "/bilesen/php-8.3.1-nts-Win32-vs16-x64.zip", paket("8.3.1"));
    for (const auto& v : vakalar) {
        // The first case succeeds and leaves a runtime behind; removing it makes sure that what is
        // found later comes from the current case.
        fs::remove_all(yol(veriPhp()));
        test::ortamKoy("KAVLEN_SAHTE_PHP_CIKTI", v.cikti);
        test::ortamKoy("KAVLEN_SAHTE_PHP_KOD", v.kod);
        // Called directly, the installer returns its error as a value and ignores the done mark,
        // so all cases can run in one process.
        auto r = phpKur(yer);
        if (!v.hata) {
            EXPECT_TRUE(r) << r.error().metin;
            continue;
        }
        ASSERT_FALSE(r) << v.cikti;
        EXPECT_EQ(r.error().metin, v.hata);
        // A runtime that fails its test run is not left behind to count as ready.
        EXPECT_FALSE(fs::exists(yol(veriPhp()))) << v.cikti;
        EXPECT_FALSE(fs::exists(yol(veri.yol() + "/php.yeni"))) << v.cikti;
        EXPECT_FALSE(phpHazir(yer)) << v.cikti;
    }
}

TEST_F(HazirlikTest, BasarisizCalismaHataVeGunlukBirakir) {
    dosyaKoy(program.yol() + "/bilesen/php-8.3.1-nts-Win32-vs16-x64.zip", paket("8.3.1"));
    test::ortamKoy("KAVLEN_SAHTE_PHP_CIKTI", "8.3.1 SQLITE-YOK");
    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    EXPECT_FALSE(g.calisiyor);
    EXPECT_EQ(g.hata, "PHP çalıştırılamadı: 8.3.1 SQLITE-YOK");
    // The step stays at the one that failed, so the view tells where the run stopped as well as
    // why.
    EXPECT_EQ(g.adim, "PHP denetleniyor");
    EXPECT_NE(logMetni().find("bileşen hazırlığı başarısız: PHP çalıştırılamadı: 8.3.1 SQLITE-YOK\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
    // The next start finds no runtime and offers the components step again: a new run
    // unpacks and tests once more, and fails the same way while the fault lasts.
    EXPECT_FALSE(phpHazir(yer));
    raporlar.clear();
    bilesenHazirla(yer);
    EXPECT_EQ(hazirlikGorunumu().hata, "PHP çalıştırılamadı: 8.3.1 SQLITE-YOK");
    // Fetching, unpacking and checking are all reported again: a failure does not set the done
    // mark, so a retry starts from the beginning.
    EXPECT_EQ(raporlar.size(), 3u);
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
    // With the fault gone the run puts the runtime in place.
    test::ortamKoy("KAVLEN_SAHTE_PHP_CIKTI", "");
    // Third call in the same process, with the same package still in place; the earlier error must
    // be gone from the view afterwards.
    bilesenHazirla(yer);
    g = hazirlikGorunumu();
    EXPECT_EQ(g.hata, "");
    EXPECT_EQ(g.adim, "Bileşenler hazır");
    EXPECT_TRUE(fs::exists(yol(veriPhp(phpProgramAdi))));
    EXPECT_TRUE(phpHazir(yer));
}

// A package whose php does not start at all (a broken or foreign executable).
TEST_F(HazirlikTest, CalismayanPhpYerineKonmaz) {
    // Plain text under the program's name makes starting it fail, which is a different path from a
    // php that starts and gives a bad answer. The driver library is included so that the program
    // is the only broken part.
    std::vector<ZipGirdisi> g = {{.ad = phpProgramAdi, .veri = "bu bir program değil"},
                                 {.ad = "ext/php_pdo_sqlite.dll", .veri = "dll"}};
    dosyaKoy(program.yol() + "/bilesen/php-8.3.1-nts-Win32-vs16-x64.zip", test::zipYap(g));
    bilesenHazirla(yer);
    auto h = hazirlikGorunumu();
    EXPECT_FALSE(h.calisiyor);
    // Only the beginning is compared here, unlike the exact messages of the cases above.
    EXPECT_TRUE(basliyor(h.hata, "PHP çalıştırılamadı: ")) << h.hata;
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
    EXPECT_FALSE(fs::exists(yol(veri.yol() + "/php.yeni")));
    EXPECT_FALSE(phpHazir(yer));
}

TEST_F(HazirlikTest, CalisirkenGelenIstekYokSayilir) {
    dosyaKoy(program.yol() + "/bilesen/php-8.3.1-nts-Win32-vs16-x64.zip", paket("8.3.1"));
    {
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        // A run in progress is imitated by setting the flag by hand, so the test needs no second
        // thread and no timing.
        hazirlik.calisiyor = true;
        // The old error acts as a marker: if the ignored request touched the state at all, this
        // text would be likely to change.
        hazirlik.hata = "önceki hata";
    }
    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    EXPECT_TRUE(g.calisiyor);
    EXPECT_EQ(g.hata, "önceki hata");
    EXPECT_TRUE(raporlar.empty());
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
}

TEST_F(HazirlikTest, SurumListesi) {
    // The default "x" means that the entry gets no digest member at all, which differs from a
    // digest that is present but of the wrong type.
    auto yapi = [](std::string yolu, std::string ozet = "x") {
        json z = {{"path", yolu}};
        if (ozet != "x") z["sha256"] = ozet;
        return json{{"version", "?"}, {"zip", z}};
    };
    // The order of preference is 8.3, then 8.4, then 8.2, and 8.1 is not accepted. In the second
    // row each 8.3 build fails for one reason, such as thread safety, x86, an empty path or a name
    // that goes on after x64, so the nts build of 8.4 is taken. A missing or numeric digest gives
    // an empty one, not an error. A top-level member that is not an object spoils the whole list,
    // even beside a usable 8.3.
    struct Vaka {
        const char* ne;
        int durum;
        std::string govde;
        std::string adres;  // expected, after the site; empty when an error is expected
        // Holds the expected digest when an address is expected, otherwise the error text. The
        // digest's letter case is kept, as "A3" shows.
        std::string ozetVeyaHata;
    } vakalar[] = {
        {"8.3 first", 200,
         json{{"8.2", {{"nts-vs16-x64", yapi("php-8.2.1-nts-Win32-vs16-x64.zip", "a2")}}},
              {"8.4", {{"nts-vs17-x64", yapi("php-8.4.1-nts-Win32-vs17-x64.zip", "a4")}}},
              {"8.3", {{"nts-vs16-x64", yapi("php-8.3.1-nts-Win32-vs16-x64.zip", "A3")}}}}
             .dump(),
         "/downloads/releases/php-8.3.1-nts-Win32-vs16-x64.zip", "A3"},
        {"8.3 without a usable nts x64 build, 8.4 next", 200,
         json{{"8.2", {{"nts-vs16-x64", yapi("php-8.2.zip", "a2")}}},
              {"8.4", {{"ts-vs17-x64", yapi("ts.zip")}, {"nts-vs17-x64", yapi("php-8.4.zip", "a4")}}},
              {"8.3",
               {{"ts-vs16-x64", yapi("ts.zip")},
                {"nts-vs16-x86", yapi("x86.zip")},
                {"nts-vs16-x64", yapi("")},
                {"nts-vs16-x64-debug", yapi("dbg.zip")},
                {"nts-vs16-x64b", json{{"zip", "metin"}}},
                {"source", json{{"path", "php-8.3.tar.gz"}}}}}}
             .dump(),
         "/downloads/releases/php-8.4.zip", "a4"},
        {"only 8.2, no digest", 200, json{{"8.1", {{"nts-vs16-x64", yapi("php-8.1.zip")}}},
                                          {"8.2", {{"nts-vs16-x64", yapi("php-8.2.zip")}}}}
                                         .dump(),
         "/downloads/releases/php-8.2.zip", ""},
        {"digest of another kind", 200, R"({"8.3":{"nts-vs16-x64":{"zip":{"path":"p.zip","sha256":5}}}})",
         "/downloads/releases/p.zip", ""},
        {"nothing usable", 200, json{{"8.1", {{"nts-vs16-x64", yapi("php-8.1.zip")}}}, {"8.3", json::object()}}.dump(),
         "", "Uygun PHP sürümü bulunamadı"},
        {"member of another kind", 200, R"({"8.3":{"nts-vs16-x64":{"zip":{"path":"p.zip"}}},"yorum":"x"})", "",
         "PHP sürüm listesi okunamadı"},
        {"array", 200, "[1,2]", "", "PHP sürüm listesi okunamadı"},
        {"error page", 503, "<html>Service Unavailable</html>", "", "PHP sürüm listesi okunamadı"},
        {"empty body", 200, "", "", "PHP sürüm listesi okunamadı"},
    };
    std::string istenen;
    for (const auto& v : vakalar) {
        // The handler is replaced for each row because it answers with that row's status and body.
        yanitla = [&](const TestIstek& i) {
            istenen = i.hedef;
            return TestYanit::metin(v.durum, v.govde);
        };
        raporlar.clear();
        auto r = phpSurumBul();
        EXPECT_EQ(istenen, "/downloads/releases/releases.json");
        // One report per lookup, also when it fails, which is why the list is cleared before each
        // row.
        EXPECT_EQ(raporlar, (std::vector<Rapor>{{"PHP sürümü denetleniyor", 2}}));
        if (v.adres.empty()) {
            ASSERT_FALSE(r) << v.ne;
            EXPECT_EQ(r.error().metin, v.ozetVeyaHata) << v.ne;
        } else {
            ASSERT_TRUE(r) << v.ne << ": " << r.error().metin;
            // The path in the list is relative to the releases folder, and the result is a full
            // address on the configured site.
            EXPECT_EQ(r->adres, site.adres(v.adres)) << v.ne;
            EXPECT_EQ(r->sha256, v.ozetVeyaHata) << v.ne;
        }
    }
    unsigned short kapali;
    {
        // A server is started and destroyed at once just to learn a port on which nothing listens
        // any more.
        TestSunucu s([](const TestIstek&) { return TestYanit{}; });
        kapali = s.port();
    }
    test::ortamKoy("KAVLEN_PHP_SITESI", "http://127.0.0.1:" + std::to_string(kapali));
    auto r = phpSurumBul();
    ASSERT_FALSE(r);
    // An unreachable site has its own message, distinct from the one for a reply that cannot be
    // read.
    EXPECT_EQ(r.error().metin, "PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
}

TEST(PhpIni, YalnizcaPaketteOlanEklentiler) {
    GeciciKlasor k;
    // Empty files are enough, since only the names count. xdebug is present but missing from the
    // expected text: libraries outside the known list are not enabled.
    for (const char* e : {"curl", "fileinfo", "gd", "mbstring", "openssl", "pdo_sqlite", "sqlite3", "zip", "bcmath",
                          "exif", "xdebug"})
        dosyaKoy(k.yol() + "/ext/php_" + e + ".dll", "");
    ASSERT_TRUE(phpIniYaz(k.yol()));
    // Compared byte for byte, CRLF line ends included. Extensions follow a fixed order and not the
    // alphabet, hence bcmath after zip. The opcache settings are written even while its library is
    // absent.
    const std::string beklenen =
        "; KAVLEN masaüstü — üretilen php.ini\r\n"
        "extension_dir = \"ext\"\r\n"
        "extension=curl\r\nextension=fileinfo\r\nextension=gd\r\nextension=mbstring\r\nextension=openssl\r\n"
        "extension=pdo_sqlite\r\nextension=sqlite3\r\nextension=zip\r\nextension=bcmath\r\nextension=exif\r\n"
        "memory_limit = 512M\r\nupload_max_filesize = 64M\r\npost_max_size = 64M\r\nmax_execution_time = 300\r\n"
        "date.timezone = Europe/Istanbul\r\ndefault_charset = UTF-8\r\ndisplay_errors = Off\r\nlog_errors = On\r\n"
        "opcache.enable = 1\r\nopcache.enable_cli = 0\r\n";
    EXPECT_EQ(dosyaIcerigi(k.yol() + "/php.ini"), beklenen);
    dosyaKoy(k.yol() + "/ext/php_opcache.dll", "");
    dosyaKoy(k.yol() + "/ext/php_intl.dll", "");
    // Writing again replaces the file. The new intl line lands in its fixed place between gd and
    // mbstring, while opcache is loaded by a separate last line as a Zend extension.
    ASSERT_TRUE(phpIniYaz(k.yol()));
    std::string ini = dosyaIcerigi(k.yol() + "/php.ini");
    EXPECT_NE(ini.find("extension=gd\r\nextension=intl\r\nextension=mbstring\r\n"), std::string::npos);
    EXPECT_TRUE(bitiyor(ini, "opcache.enable_cli = 0\r\nzend_extension=opcache\r\n"));
    // A missing folder is reported as failure.
    EXPECT_FALSE(phpIniYaz(k.yol() + "/yok"));
}

}  // namespace
}  // namespace kavlen
