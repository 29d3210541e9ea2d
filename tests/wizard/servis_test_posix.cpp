#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "core/metin.hpp"
#include "core/urun.hpp"
#include "server/sunucu.hpp"
#include "servis_test.hpp"

namespace kavlen {
namespace {

// With the reference application and the system's php: a real installation and database.
class ServisPhpTest : public ServisTest {
protected:
    void SetUp() override {
        ServisTest::SetUp();
        if (yer.phpYolu().empty()) GTEST_SKIP() << "php yok";
        yer.uygulama = std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app";
        yerelSunucu.yerleriAyarla(yer);
        json r = yerelSunucu.cli("kur", json{{"kip", "masaustu"}, {"urun", "merox"}, {"firma", "Deneme Ltd"},
                                             {"ad", "Ayşe"}, {"eposta", "ayse@example.com"},
                                             {"parola", "gizli-parola-1"}, {"telefon", ""}});
        ASSERT_EQ(r["ok"], true) << r.dump();
        ASSERT_TRUE(dosyaVar(veritabani()));
    }
    void TearDown() override {
        yerelSunucu.durdur();
        ServisTest::TearDown();
    }
};

TEST_F(ServisPhpTest, YedekVeDenetim) {
    json y = yedekIslemi(yer, json::object());
    ASSERT_EQ(y["ok"], true) << y.dump();
    auto dosyalar = klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}));
    ASSERT_EQ(dosyalar.size(), 1u);
    EXPECT_TRUE(std::regex_match(dosyalar[0], std::regex(etkinUrun().Kod + R"(-\d{8}-\d{6}\.sqlite)"))) << dosyalar[0];
    std::string yedek = yolBirlestir({veri.yol(), "yedekler", dosyalar[0]});
    EXPECT_EQ(y["mesaj"], "Yedek alındı: " + yedek);
    EXPECT_EQ(dosyaIcerigi(yedek).substr(0, 15), "SQLite format 3");

    // The script's reply comes back unchanged (the login gate is the dispatcher's: ServisTest).
    girisAc();
    EXPECT_EQ(vtDenetleIslemi(json::object()), (json{{"ok", true}, {"mesaj", "Veritabanı sağlam."}}));
    yaz(veritabani(), std::string("SQLite format 3\0", 16) + std::string(5000, 'x'));
    json bozuk = vtDenetleIslemi(json::object());
    EXPECT_EQ(bozuk["ok"], false);
    EXPECT_FALSE(metinUye(bozuk, "mesaj").empty());
}

TEST_F(ServisPhpTest, EskiVeriAktarilirVeDenetlenir) {
    girisAc();
    // An older installation: a backup of this one, then this one is changed.
    ASSERT_EQ(yedekIslemi(yer, json::object())["ok"], true);
    std::string eski = yolBirlestir({veri.yol(), "eski kurulum", "merox.sqlite"});
    std::string yedek = yolBirlestir({veri.yol(), "yedekler", klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}))[0]});
    yaz(eski, dosyaIcerigi(yedek));
    std::filesystem::remove(kavlen::yol(yedek));
    std::string simdiki = dosyaIcerigi(veritabani());
    yaz(veritabani() + "-wal", "");
    yaz(veritabani() + "-shm", "");

    json y = veriAktarIslemi(yer, json{{"yol", "\"" + eski + "\""}});
    EXPECT_EQ(y["ok"], true) << y.dump();
    EXPECT_EQ(dosyaIcerigi(veritabani()), dosyaIcerigi(eski));
    EXPECT_FALSE(dosyaVar(veritabani() + "-wal"));
    EXPECT_FALSE(dosyaVar(veritabani() + "-shm"));
    auto dosyalar = klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}));
    ASSERT_EQ(dosyalar.size(), 1u);
    std::string onceki = yolBirlestir({veri.yol(), "yedekler", dosyalar[0]});
    EXPECT_EQ(dosyaIcerigi(onceki), simdiki);
    EXPECT_EQ(y["mesaj"], "Eski veri aktarıldı. Önceki veri yedeklendi: " + onceki + "\nVeritabanı sağlam.");
}

// A copy that breaks off while reading leaves no temporary file and the target as it was.
TEST_F(ServisTest, OkumaHatasindaGeciciDosyaSilinir) {
    std::string hedef = yolBirlestir({veri.yol(), "hedef.bin"});
    yaz(hedef, "eski");
    auto r = dosyaKopyala(veri.yol(), hedef);  // a folder opens but cannot be read
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(dosyaIcerigi(hedef), "eski");
    EXPECT_FALSE(dosyaVar(hedef + ".kopya"));
}

// A step of the import that fails after the backup keeps the database as it was.
TEST_F(ServisTest, AktarimKopyasiBasarisizsaEskiVeriKalir) {
    std::string kaynak = aktarimaHazirla();
    // The temporary name is taken by a folder, so the copy into place cannot even begin.
    ASSERT_TRUE(klasorOlustur(veritabani() + ".kopya/dolu").has_value());

    json y = veriAktarIslemi(yer, json{{"yol", kaynak}});
    aktarimGeriAlindi(y);
}

std::string kilitDosyasi() { return yolBirlestir({ortamDegiskeni("XDG_RUNTIME_DIR"), "Kavlen-" + urunKodu + ".kilit"}); }

// Another process holding the single-instance lock, as a running program does.
struct KilitTutan {
    pid_t pid = -1;
    explicit KilitTutan(const std::string& yol) {
        int boru[2];
        if (pipe(boru) != 0) return;
        pid = fork();
        if (pid == 0) {
            int fd = open(yol.c_str(), O_RDWR | O_CREAT, 0600);
            char c = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'k' : 'h';
            (void)!write(boru[1], &c, 1);
            pause();
            _exit(0);
        }
        close(boru[1]);
        char c = 0;
        if (read(boru[0], &c, 1) != 1 || c != 'k') {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        close(boru[0]);
    }
    ~KilitTutan() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(ServisTest, AnaProgramAcikkenAktarimYapilmaz) {
    std::string kaynak = aktarimaHazirla();

    EXPECT_FALSE(anaOrnekCalisiyor());
    {
        KilitTutan tutan(kilitDosyasi());
        ASSERT_GT(tutan.pid, 0);
        EXPECT_TRUE(anaOrnekCalisiyor());
        EXPECT_EQ(veriAktarIslemi(yer, json{{"yol", kaynak}}),
                  (json{{"ok", false}, {"mesaj", "Program açıkken veri aktarılamaz; önce programı kapatın."}}));
        EXPECT_EQ(dosyaIcerigi(veritabani()), eskiVeri);
        EXPECT_TRUE(klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"})).empty());
    }
    EXPECT_FALSE(anaOrnekCalisiyor());

    // The lock held by this very process is the wizard of the running program itself.
    int fd = open(kilitDosyasi().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(anaOrnekCalisiyor());
    close(fd);
}

}  // namespace
}  // namespace kavlen
