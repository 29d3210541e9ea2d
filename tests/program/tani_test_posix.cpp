// "--tani" of the built program beside a running instance: one ZIP that unzip accepts, with
// every part and none of the data folder's secrets, and the running one left alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

// One ceiling serves the wait for the panel's log line and each child process run to its end. It
// bounds a hang and is not a delay: a wait returns as soon as its condition holds.
constexpr auto sinir = std::chrono::seconds(60);

}  // namespace

TEST(TaniProgram, CalisanOrnegiBozmadanZipYazar) {
    // The archive is judged by an outside reader, so without one the test is skipped before it
    // creates a folder or starts a process.
    if (yoldaBul("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
    test::GeciciKlasor kok("-tanı-program");
    const std::string veri = kok.yol() + "/veri", ev = kok.yol() + "/ev";
    // Desktop has to exist beforehand: the last part of the test lists it to find the archive
    // written when no name is given.
    for (const char* k : {"/veri/gunluk", "/veri/depo/logs", "/bin", "/ev/Desktop"}) fs::create_directories(kok.yol() + k);
    // Three distinct strings, each planted once below, so finding one in the archive's contents
    // tells which file leaked it.
    const std::string jeton = "Jt0kEnQ7vX2mN9pL4sR8wY1zA6bC3dE5", kod = "SVKOD-98765", parola = "Parola-Gizli-4321";
    ASSERT_TRUE(dosyaYaz(veri + "/durum.json", "{\n \"sihirbaz_jeton\": \"" + jeton + "\",\n \"servis_kodu\": \"" + kod +
                                                   "\",\n \"port\": 47812\n}"));
    ASSERT_TRUE(dosyaYaz(veri + "/config.php", "<?php\nreturn array (\n  'db_parola' => '" + parola + "',\n);\n"));
    ASSERT_TRUE(dosyaYaz(veri + "/kurulum.log", "kuruldu\n"));
    ASSERT_TRUE(dosyaYaz(veri + "/depo/logs/php-hata.log", "PHP Warning: x\n"));
    const std::string tarayici = kok.yol() + "/bin/chromium";
    // A browser that never exits by itself. It comes first on PATH, so the panel's window stays
    // open for the whole test and an ended panel means something disturbed it.
    ASSERT_TRUE(dosyaYaz(tarayici, "#!/bin/sh\nwhile :; do sleep 1; done\n"));
    ::chmod(tarayici.c_str(), 0700);

    const std::string program = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI;
    // The panel and both archive runs share this environment. The runtime folder must be the one
    // that holds the lock file below, or the runs would not see an instance as running.
    auto ayar = [&](std::vector<std::string> arg) {
        SurecAyar s;
        s.program = program;
        s.argumanlar = std::move(arg);
        s.ortamEk = {{"KAVLEN_VERI", veri},
                     {"XDG_RUNTIME_DIR", kok.yol()},
                     {"HOME", ev},
                     {"XDG_CONFIG_HOME", ev + "/.config"},
                     {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"PATH", kok.yol() + "/bin:/usr/bin:/bin"}};
        s.ortamSil = {"DISPLAY", "WAYLAND_DISPLAY"};
        // Only standard output is requested here, because the checks below compare it as a whole
        // with a single expected line.
        s.ciktiYakala = true;
        return s;
    };

    // A running instance: the lock of the first one, and a service panel open beside it.
    int fd = ::open((kok.yol() + "/Kavlen-" + etkinUrun().Kod + ".kilit").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The lock lasts as long as this descriptor stays open, so it is closed only at the very end,
    // after both archive runs.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto panel = surecBaslat(ayar({"--servis"}));
    ASSERT_TRUE(panel) << panel.error().metin;
    // Starting the process is not enough: the log line proves that the panel is up before the
    // archive is made, and that there is log text to collect.
    ASSERT_TRUE(test::bekleKadar([&] { return test::tumGunlukler(veri).find("servis ekranı açıldı") !=
                                              std::string::npos; },
                                 sinir));

    // A space and a non-ASCII letter in the name check that the argument reaches the file system
    // and the printed message unchanged.
    const std::string zip = kok.yol() + "/tanı dosyası.zip";
    auto r = surecCalistir(ayar({"--tani", zip}), sinir);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cikisKodu, 0) << r->cikti;
    EXPECT_EQ(r->cikti, "Tanı dosyası yazıldı: " + zip + "\n");
    // Not a second start: no hand-off to the first, which runs on.
    EXPECT_FALSE(fs::exists(veri + "/one.istek"));
    EXPECT_FALSE((*panel)->bitti());

    SurecAyar u;
    u.program = yoldaBul("unzip");
    u.argumanlar = {"-t", zip};
    u.ciktiYakala = u.hataYakala = true;
    auto t = surecCalistir(u, sinir);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->cikisKodu, 0) << t->cikti;
    // unzip -t names each entry as it checks it. The last item is only a folder prefix, so one
    // entry below it is enough.
    for (const char* parca : {"surumler.txt", "kurulum.log", "php-hata.log", "durum.json", "config.php", "dosyalar.txt",
                              "icerik.txt", "gunluk/"})
        EXPECT_NE(t->cikti.find(std::string("testing: ") + parca), std::string::npos) << parca << "\n" << t->cikti;
    // Every byte of every entry, uncompressed.
    u.argumanlar = {"-p", zip};
    auto p = surecCalistir(u, sinir);
    ASSERT_TRUE(p);
    // The key must survive with its value masked. Without this check, an archive that dropped the
    // setting altogether would also pass the search for secrets.
    EXPECT_NE(p->cikti.find("'db_parola' => '***'"), std::string::npos);
    for (const std::string& s : {jeton, kod, parola}) EXPECT_EQ(p->cikti.find(s), std::string::npos) << s;

    // No file named: a dated name on the desktop.
    auto v = surecCalistir(ayar({"--tani"}), sinir);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->cikisKodu, 0) << v->cikti;
    std::vector<std::string> masa;
    for (const auto& e : fs::directory_iterator(ev + "/Desktop")) masa.push_back(e.path().string());
    // Exactly one file also shows that the earlier run, which was given a path, put nothing here.
    // The assertion guards the uses of the first element below.
    ASSERT_EQ(masa.size(), 1u);
    EXPECT_TRUE(basliyor(fs::path(masa[0]).filename().string(), etkinUrun().Klasor + "-tani-")) << masa[0];
    EXPECT_EQ(v->cikti, "Tanı dosyası yazıldı: " + masa[0] + "\n");

    EXPECT_FALSE((*panel)->bitti());
    (*panel)->sonlandir();
    ::close(fd);
}
