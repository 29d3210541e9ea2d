// The program's start-up as a user meets it: version switch, data folder failure,
// hand-off of a second instance; and the state file shared by two processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "surecler.hpp"
#include "test_ortak.hpp"

extern char** environ;
using namespace kavlen;
using kavlen::test::dosyaIcerigi;

namespace {

using Cikti = test::SurecSonucu;

// Runs the built program with extra environment entries; no display, so no dialog appears.
Cikti calistir(std::vector<std::string> arg, std::vector<std::string> ortamEk) {
    std::vector<std::string> ortam;
    for (char** p = environ; *p; ++p) {
        std::string s = *p;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        ortam.push_back(s);
    }
    for (auto& s : ortamEk) ortam.push_back(s);
    arg.insert(arg.begin(), std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI);
    return test::calistirBekle(std::move(arg), std::move(ortam));
}

// Holds the single-instance lock as a running first instance would.
struct IlkOrnek {
    test::GeciciKlasor calisma{"-run"};
    int fd;
    IlkOrnek() {
        fd = open((calisma.yol() + "/Kavlen-" + etkinUrun().Kod + ".kilit").c_str(), O_RDWR | O_CREAT, 0600);
        flock(fd, LOCK_EX);
    }
    ~IlkOrnek() { close(fd); }
    std::string ortam() const { return "XDG_RUNTIME_DIR=" + calisma.yol(); }
};

}  // namespace

TEST(Giris, SurumAnahtari) {
    for (const char* a : {"--surum", "-v", "--SURUM", "-V"}) {
        // Works even when the data folder cannot be created.
        Cikti c = calistir({"x", a}, {"KAVLEN_VERI=/proc/yok/veri"});
        EXPECT_EQ(c.kod, 0) << a;
        EXPECT_EQ(c.out, etkinUrun().Ad + " " + masaustuSurum + "\n") << a;
        if (urunKodu == "merox") {
            EXPECT_EQ(c.out, "MEROX Masaüstü 6.2.0\n");
        }
    }
}

// The usage names every argument and environment variable a user may give, in Turkish, and
// needs no data folder.
TEST(Giris, YardimTurkceKullanimYazar) {
    for (const char* a : {"--help", "-h", "--HELP"}) {
        Cikti c = calistir({a}, {"KAVLEN_VERI=/proc/yok/veri"});
        EXPECT_EQ(c.kod, 0) << a;
        EXPECT_EQ(c.err, "") << a;
        EXPECT_NE(c.out.find("Kullanım: " + std::string(KAVLEN_AYAR_PROGRAM_ADI)), std::string::npos) << c.out;
        for (const char* p : {"--surum", "-v", "--servis", "--kiosk", "--pencere", "KAVLEN_PROGRAM", "KAVLEN_VERI",
                              "KAVLEN_SUNUCU", "KAVLEN_UYGULAMA", "LOCALAPPDATA", "KAVLEN_BULUT_ADRES",
                              "KAVLEN_TARAYICI", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "sürümü yazar"})
            EXPECT_NE(c.out.find(p), std::string::npos) << a << ": " << p;
        // What Linux does not read is not offered; the mail link only by the mail product.
        for (const char* p : {"KAVLEN_PHP_SITESI", "KAVLEN_VCREDIST", "WebView2Loader.dll", "bilesen"})
            EXPECT_EQ(c.out.find(p), std::string::npos) << a << ": " << p;
        EXPECT_EQ(c.out.find("mailto:") != std::string::npos, etkinUrun().Kod == "nuvami") << a << "\n" << c.out;
    }
}

// An unknown argument does not stop the start; the log names it.
TEST(Giris, BilinmeyenArgumanGunlugeYazilir) {
    IlkOrnek ilk;
    test::GeciciKlasor veri;
    Cikti c = calistir({"--bilinmeyen", "--kiosk"}, {"KAVLEN_VERI=" + veri.yol(), ilk.ortam()});
    EXPECT_EQ(c.kod, 0);
    EXPECT_EQ(dosyaIcerigi(veri.yol() + "/one.istek"), "1");  // went on to the hand-off as usual
    const std::string gunluk = test::tumGunlukler(veri.yol());
    EXPECT_NE(gunluk.find("bilinmeyen argüman yok sayıldı: --bilinmeyen\n"), std::string::npos) << gunluk;
    EXPECT_EQ(gunluk.find("--kiosk"), std::string::npos) << gunluk;
}

TEST(Giris, VeriKlasoruHazirlanamazsaKod1VeMesaj) {
    IlkOrnek ilk;  // the failure comes before the single-instance check
    Cikti c = calistir({"--surum=1"}, {"KAVLEN_VERI=/proc/yok/veri", ilk.ortam()});
    EXPECT_EQ(c.kod, 1);
    EXPECT_EQ(c.out, "");
    EXPECT_NE(c.err.find(etkinUrun().Ad + ": Veri klasörü hazırlanamadı: "), std::string::npos) << c.err;
}

TEST(Giris, IkinciOrnekIstekDosyasiBirakir) {
    IlkOrnek ilk;
    test::GeciciKlasor veri;
    std::string v = "KAVLEN_VERI=" + veri.yol();
    Cikti c = calistir({}, {v, ilk.ortam()});
    EXPECT_EQ(c.kod, 0);
    EXPECT_EQ(dosyaIcerigi(veri.yol() + "/one.istek"), "1");
    EXPECT_FALSE(std::filesystem::exists(veri.yol() + "/mailto.istek"));
    EXPECT_EQ(c.err, "");
    // A bring-to-front request leaves no log line.
    EXPECT_TRUE(std::filesystem::is_empty(veri.yol() + "/gunluk"));
    std::filesystem::remove(veri.yol() + "/one.istek");
    c = calistir({"--pencere", "MailTo:Satış@örnek.com?subject=a b"}, {v, ilk.ortam()});
    EXPECT_EQ(c.kod, 0);
    EXPECT_EQ(dosyaIcerigi(veri.yol() + "/mailto.istek"), "MailTo:Satış@örnek.com?subject=a b");
    EXPECT_FALSE(std::filesystem::exists(veri.yol() + "/one.istek"));
    // A mail link's hand-off is the one line the second instance logs, so that a link that
    // never arrives can be traced; no start line.
    const std::string gunluk = test::tumGunlukler(veri.yol());
    EXPECT_EQ(std::count(gunluk.begin(), gunluk.end(), '\n'), 1) << gunluk;
    EXPECT_NE(gunluk.find(" e-posta bağlantısı açık programa bırakıldı: MailTo:Satış@örnek.com?subject=a b\n"),
              std::string::npos)
        << gunluk;
    EXPECT_TRUE(std::filesystem::is_directory(veri.yol() + "/depo"));
    EXPECT_TRUE(std::filesystem::is_directory(veri.yol() + "/yedekler"));
}

TEST(Durum, IkiSurecAyniDosyayiGunceller) {
    test::VeriKlasoru k;
    constexpr int tur = 150;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    auto artir = [&] {
        for (int i = 0; i < tur; ++i) (void)durumGuncelle([](Durum& d) { d.Port += 1; });
    };
    if (pid == 0) {
        artir();
        _exit(0);
    }
    artir();
    int st;
    waitpid(pid, &st, 0);
    EXPECT_EQ(durumOku().Port, 2 * tur);
}
