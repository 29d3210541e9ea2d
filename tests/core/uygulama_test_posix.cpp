// The reference PHP application run by the real php: its command script and its router page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/surec.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
using kavlen::test::dosyaIcerigi;

namespace {

// One php run never takes this long; a hung one is killed.
constexpr auto kPhpSiniri = std::chrono::seconds(30);
// How long the page test keeps asking for the first answer of the server it has just started.
constexpr auto kSunucuBekleme = std::chrono::seconds(10);

const std::string kUygulama = std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app";
// Contains a blank and a non-ASCII letter, and is distinctive enough to be searched for in files
// and replies.
const std::string kGizli = "Çok-gizli parola 1";

// Goes through PATH in order, as a shell would, and returns the first php that may be executed, or
// an empty text. An empty entry in PATH stands for the current folder.
std::string phpBul() {
    std::string yolu = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    for (const auto& k : bol(yolu, ':')) {
        std::string aday = (k.empty() ? "." : k) + "/php";
        if (access(aday.c_str(), X_OK) == 0) return aday;
    }
    return "";
}

// The reply the host reads: the last line of the trimmed output, when it is a JSON object.
std::optional<json> sonSatirNesnesi(const std::string& cikti) {
    // Trimming comes first, because a final newline would otherwise make the last line empty:
    // "notice\n{\"ok\":true}\n" yields the object.
    auto satirlar = bol(kirp(cikti), '\n');
    if (satirlar.empty()) return std::nullopt;
    auto j = jsonCoz(satirlar.back());
    // Valid JSON of another kind, such as a list or a text, is not a reply.
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// kod stays -1 when php could not be started, so that case is not mistaken for the exit codes 0
// and 1 the tests look for.
struct Cikti {
    int kod = -1;
    std::string metin;
    std::optional<json> yanit;  // the last line, when it is a JSON object
};

// A data folder with a non-ASCII name, laid out as the host prepares it, and the environment the host
// gives every php process.
class Uygulama : public ::testing::Test {
protected:
    // Runs before each test and gives it its own folder. If php is missing, the fatal failure here
    // keeps the test body from running. config.php and the database are deliberately not made,
    // since creating them is the job of the kur command.
    void SetUp() override {
        php_ = phpBul();
        ASSERT_FALSE(php_.empty()) << "php is not on PATH (scripts/kur.sh installs php-cli)";
        veri_ = kok_.yol() + "/Kavlen Gülşen/MEROX";
        for (const char* k : {"depo", "depo/logs", "yedekler"}) fs::create_directories(yol(veri_ + "/" + k));
        // Given to the child only, not set in the test process. The page test later looks for this
        // product and version in the HTML.
        ortam_ = {{"MEROX_CONFIG", config()},
                  {"MEROX_DEPO", veri_ + "/depo"},
                  {"MEROX_URUN", "merox"},
                  {"MEROX_DONANIM", "LNX-0000"},
                  {"MEROX_MASAUSTU_SURUM", "6.2.0"}};
    }

    std::string config() const { return veri_ + "/config.php"; }
    std::string vt() const { return veri_ + "/depo/merox.sqlite"; }
    std::string yedekler() const { return veri_ + "/yedekler"; }

    // php with the options and environment the host gives it, in the application folder.
    SurecAyar phpAyar(const std::vector<std::string>& arg, std::optional<std::string> girdi, bool ciktiAl) const {
        SurecAyar a;
        a.program = php_;
        // Error messages go to a log file and not to the output, where they could come after the
        // JSON reply and hide it.
        a.argumanlar = {"-d", "display_errors=0", "-d", "log_errors=1",
                        "-d", "error_log=" + veri_ + "/depo/logs/php-hata.log"};
        // The options have to stand before these arguments, as php hands what follows the script
        // name to the script.
        a.argumanlar.insert(a.argumanlar.end(), arg.begin(), arg.end());
        a.klasor = kUygulama;
        a.ortamEk = ortam_;
        // Removed in case the environment of the test run carries it, since the child would
        // inherit it.
        a.ortamSil = {"MEROX_SERVIS"};
        a.girdi = std::move(girdi);
        a.ciktiYakala = ciktiAl;
        return a;
    }

    // The command name goes in as an argument and the data through the input, so the password in
    // it does not appear on a command line.
    Cikti komut(const std::string& ad, const std::string& girdi) {
        return calistir({kUygulama + "/cli/masaustu.php", ad}, girdi);
    }
    Cikti komut(const std::string& ad, const json& girdi) { return komut(ad, jsonYaz(girdi)); }

    // Runs a piece of PHP with the same environment; its output is the reply.
    Cikti phpKodu(const std::string& kod, const std::vector<std::string>& ek = {}) {
        // Code given with -r sees the extra arguments from $argv[1] on. They are passed as
        // separate arguments and not pasted into the code, so quotes and blanks in them need no
        // escaping.
        std::vector<std::string> arg = {"-r", kod};
        arg.insert(arg.end(), ek.begin(), ek.end());
        return calistir(arg, "");
    }

    // Runs php to its end and gathers exit code, raw output and reply. A failed start or a timeout
    // is recorded as a test failure, and the caller still gets a Cikti, so it has to check yanit
    // before using it.
    Cikti calistir(const std::vector<std::string>& arg, const std::string& girdi) {
        Cikti c;
        auto r = surecCalistir(phpAyar(arg, girdi, true), kPhpSiniri);
        EXPECT_TRUE(r) << (r ? "" : r.error().metin);
        if (!r) return c;
        EXPECT_FALSE(r->zamanAsimi);
        c.kod = r->cikisKodu;
        c.metin = r->cikti;
        c.yanit = sonSatirNesnesi(c.metin);
        return c;
    }

    // A complete, valid input from which tests change one member at a time. The company name holds
    // characters that HTML must escape, and the password has blanks around it so that trimming can
    // be seen.
    json kurGirdisi() const {
        return {{"kip", "masaustu"}, {"urun", "merox"}, {"firma", "Gülşen & Oğul <Ltd>"}, {"ad", "Ayşe Yılmaz"},
                {"eposta", "ayse@ornek.com.tr"}, {"parola", "  " + kGizli + " "}, {"telefon", "0212 000 00 00"}};
    }

    // Brings a test to the installed state. An ASSERT in here leaves only this method, so the test
    // goes on and fails at its own checks.
    void kur() {
        auto c = komut("kur", kurGirdisi());
        ASSERT_TRUE(c.yanit) << c.metin;
        ASSERT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    }

    // The company names and administrator rows of a database file, read by php.
    json vtIcerigi(const std::string& dosya) {
        // Opens the file with a separate PHP script and not with the application's commands, so
        // the result does not rest on the code under test. An SQL error throws and shows as a
        // non-zero exit code.
        auto c = phpKodu(R"php(
            $v = new PDO('sqlite:' . $argv[1], null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
            $f = $v->query('SELECT ad FROM firma')->fetchAll(PDO::FETCH_COLUMN);
            $k = $v->query('SELECT eposta, parola_ozet FROM kullanici')->fetchAll(PDO::FETCH_ASSOC);
            echo json_encode(['firma' => $f, 'kullanici' => $k], JSON_UNESCAPED_UNICODE), "\n";
        )php", {dosya});
        EXPECT_EQ(c.kod, 0) << c.metin;
        // Without a readable reply the caller gets an empty object, and its comparisons fail in
        // place of a crash here.
        return c.yanit.value_or(json::object());
    }

    test::GeciciKlasor kok_{"-uygulama"};
    std::string php_, veri_;
    std::vector<std::pair<std::string, std::string>> ortam_;
};

TEST_F(Uygulama, KurulumConfigVeYoneticiParolasiniOzetOlarakYazar) {
    auto c = komut("kur", kurGirdisi());
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    EXPECT_FALSE(metinUye(*c.yanit, "mesaj").empty());
    EXPECT_EQ(c.kod, 0);

    ASSERT_TRUE(fs::is_regular_file(yol(config())));
    // Exactly read and write for the owner: a further bit for the group or others fails the
    // comparison as well.
    EXPECT_EQ(fs::status(yol(config())).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // config.php is real PHP that yields the settings, and no temporary file is left beside it.
    auto ayar = phpKodu(R"php(echo json_encode(include $argv[1], JSON_UNESCAPED_UNICODE), "\n";)php", {config()});
    ASSERT_TRUE(ayar.yanit) << ayar.metin;
    EXPECT_EQ(metinUye(*ayar.yanit, "urun"), "merox");
    for (const auto& g : fs::directory_iterator(yol(veri_)))
        EXPECT_TRUE(g.is_directory() || g.path().filename() == "config.php") << yolMetni(g.path());

    auto icerik = vtIcerigi(vt());
    // The name is stored as it was typed; escaping belongs to the page that shows it.
    EXPECT_EQ(icerik["firma"], json::array({"Gülşen & Oğul <Ltd>"}));
    ASSERT_EQ(icerik["kullanici"].size(), 1u);
    EXPECT_EQ(icerik["kullanici"][0]["eposta"], "ayse@ornek.com.tr");
    // The stored hash matches the trimmed password, and only that.
    std::string ozet = icerik["kullanici"][0]["parola_ozet"];
    // The first pair checks the password without its outer blanks, the second with them, so the
    // output must be [true,false].
    auto dogrula = phpKodu(R"php(echo json_encode([password_verify($argv[1], $argv[3]),
                                                   password_verify($argv[2], $argv[3])]), "\n";)php",
                           {kGizli, "  " + kGizli + " ", ozet});
    EXPECT_EQ(kirp(dogrula.metin), "[true,false]");

    // The clear password is nowhere: not in the reply, the files of the data folder or the logs.
    EXPECT_EQ(c.metin.find(kGizli), std::string::npos);
    // Goes through the subfolders too, so the database, files beside it and php's error log are
    // searched as raw bytes.
    for (const auto& g : fs::recursive_directory_iterator(yol(veri_))) {
        if (g.is_regular_file()) {
            EXPECT_EQ(dosyaIcerigi(yolMetni(g.path())).find(kGizli), std::string::npos) << yolMetni(g.path());
        }
    }
}

TEST_F(Uygulama, IkinciKurulumReddedilirVeIlkVeriKalir) {
    kur();
    // Kept as bytes, so that even a rewrite of config.php with other values would be noticed.
    std::string ilkConfig = dosyaIcerigi(config());
    auto g = kurGirdisi();
    g["firma"] = "Başka Firma";
    g["eposta"] = "baska@ornek.com.tr";
    auto c = komut("kur", g);
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_FALSE(bayrakUye(*c.yanit, "ok"));
    EXPECT_EQ(metinUye(*c.yanit, "mesaj"), "Kurulum zaten yapılmış.");
    EXPECT_EQ(c.kod, 1);
    EXPECT_EQ(dosyaIcerigi(config()), ilkConfig);
    EXPECT_EQ(vtIcerigi(vt())["firma"], json::array({"Gülşen & Oğul <Ltd>"}));

    // A database that holds a company while config.php is gone is not installed over.
    fs::remove(yol(config()));
    c = komut("kur", g);
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_FALSE(bayrakUye(*c.yanit, "ok"));
    // The refusal must not write a new config.php either, as it would belong to a company that was
    // never stored.
    EXPECT_FALSE(fs::exists(yol(config())));
    EXPECT_EQ(vtIcerigi(vt())["firma"], json::array({"Gülşen & Oğul <Ltd>"}));
}

TEST_F(Uygulama, AyniAndaIkiKurulumdanYalnizBiriYapilir) {
    auto g1 = kurGirdisi(), g2 = kurGirdisi();
    g2["firma"] = "İkinci";
    g2["eposta"] = "ikinci@ornek.com.tr";
    const std::vector<std::string> arg = {kUygulama + "/cli/masaustu.php", "kur"};
    // Started directly, since calistir would wait for the first process to end before the second
    // began and the two would not overlap.
    auto s1 = surecBaslat(phpAyar(arg, jsonYaz(g1), true));
    auto s2 = surecBaslat(phpAyar(arg, jsonYaz(g2), true));
    ASSERT_TRUE(s1 && s2);
    // Both waits come before the checks, and both processes are ended before the ASSERT that may
    // leave the test, so a hung one is not left behind.
    auto k1 = (*s1)->bekle(kPhpSiniri), k2 = (*s2)->bekle(kPhpSiniri);
    (*s1)->sonlandir();
    (*s2)->sonlandir();
    ASSERT_TRUE(k1 && k2) << "no end within the limit";
    std::string c1 = (*s1)->cikti(), c2 = (*s2)->cikti();
    // One must end with 0 and the other with 1. Two successes make this sum 2, and a process that
    // crashed with another code fails the second sum.
    EXPECT_EQ((*k1 == 0) + (*k2 == 0), 1) << c1 << "\n" << c2;
    EXPECT_EQ((*k1 == 1) + (*k2 == 1), 1) << c1 << "\n" << c2;
    auto icerik = vtIcerigi(vt());
    ASSERT_EQ(icerik["firma"].size(), 1u);
    EXPECT_EQ(icerik["kullanici"].size(), 1u);
    // The company that was stored must be that of the process which reported success, not just one
    // of the two.
    EXPECT_EQ(icerik["firma"][0], *k1 == 0 ? g1["firma"] : g2["firma"]);
}

TEST_F(Uygulama, EksikVeGecersizKurulumGirdisiReddedilir) {
    // Each row spoils a single member of a valid input, so the refusal can only come from that
    // member.
    struct Durum {
        const char* neden;
        const char* alan;
        json deger;  // null: the member is left out
    };
    // The two short passwords catch wrong counting. "çğışöü1" is seven characters but 13 bytes,
    // and "  1234567  " is eleven characters of which seven remain after trimming; both fall short
    // of eight.
    const Durum tablo[] = {
        {"no company", "firma", "   "},
        {"company not text", "firma", 42},
        {"no administrator", "ad", nullptr},
        {"e-mail without @", "eposta", "ayse.ornek.com.tr"},
        {"no e-mail", "eposta", nullptr},
        {"seven characters, more bytes", "parola", "çğışöü1"},
        {"seven characters inside blanks", "parola", "  1234567  "},
        {"no password", "parola", nullptr},
        {"other mode", "kip", "sunucu"},
        {"no product", "urun", ""},
    };
    for (const auto& d : tablo) {
        auto g = kurGirdisi();
        if (d.deger.is_null()) g.erase(d.alan);
        else g[d.alan] = d.deger;
        auto c = komut("kur", g);
        ASSERT_TRUE(c.yanit) << d.neden << ": " << c.metin;
        EXPECT_FALSE(bayrakUye(*c.yanit, "ok")) << d.neden;
        EXPECT_FALSE(metinUye(*c.yanit, "mesaj").empty()) << d.neden;
        EXPECT_EQ(c.kod, 1) << d.neden;
        EXPECT_FALSE(fs::exists(yol(config()))) << d.neden;
    }
    // Two of these are valid JSON but not objects and must be refused like text that is no JSON.
    for (const char* girdi : {"not json", "[1,2]", "\"metin\""}) {
        // The std::string picks the overload that sends the text as it is; a plain literal would
        // fit the json overload equally well and not compile.
        auto c = komut("kur", std::string(girdi));
        ASSERT_TRUE(c.yanit) << girdi << ": " << c.metin;
        EXPECT_FALSE(bayrakUye(*c.yanit, "ok")) << girdi;
        EXPECT_EQ(c.kod, 1) << girdi;
    }
    EXPECT_FALSE(fs::exists(yol(config())));

    // Eight characters of any kind are enough, an empty phone too.
    auto g = kurGirdisi();
    g["parola"] = "ğğğğğğğğ";
    g["telefon"] = "";
    auto c = komut("kur", g);
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
}

TEST_F(Uygulama, YedekOkunabilirBirKopyaYazar) {
    kur();
    std::string hedef = yedekler() + "/merox-20261231-120000.sqlite";
    auto c = komut("yedek", json{{"hedef", hedef}});
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    EXPECT_EQ(c.kod, 0);
    ASSERT_TRUE(fs::is_regular_file(yol(hedef)));
    // An SQLite file begins with these 16 bytes, the last of them a NUL, hence the explicit
    // length.
    EXPECT_EQ(dosyaIcerigi(hedef).substr(0, 16), std::string("SQLite format 3\0", 16));
    auto icerik = vtIcerigi(hedef);
    EXPECT_EQ(icerik["firma"], json::array({"Gülşen & Oğul <Ltd>"}));
    EXPECT_EQ(icerik["kullanici"].size(), 1u);
    // Only the backup itself is left in the folder.
    int dosya = 0;
    // Adds one for each regular file, so a temporary or journal file left beside the backup makes
    // the count 2.
    for (const auto& g : fs::directory_iterator(yol(yedekler()))) dosya += g.is_regular_file();
    EXPECT_EQ(dosya, 1);

    // A second backup of the same second replaces the first with a complete copy.
    c = komut("yedek", json{{"hedef", hedef}});
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    EXPECT_EQ(vtIcerigi(hedef)["firma"], json::array({"Gülşen & Oğul <Ltd>"}));
}

TEST_F(Uygulama, YedekYedeklerDisinaYazilmaz) {
    kur();
    // Made beforehand, so the refusal of a target inside it cannot be explained by a missing
    // folder.
    fs::create_directories(yol(yedekler() + "/alt"));
    const std::string disari = kok_.yol() + "/disari.sqlite";
    // The targets cover a neighbour of the backup folder, a climb out of it with "..", a
    // subfolder, the folder itself and relative names. Only a file directly inside the backup
    // folder is accepted.
    const std::string tablo[] = {
        "",
        veri_ + "/kopya.sqlite",
        yedekler() + "/../kopya.sqlite",
        yedekler() + "/alt/kopya.sqlite",
        yedekler(),
        yedekler() + "/",
        disari,
        "kopya.sqlite",
        "yedekler/kopya.sqlite",
    };
    for (const auto& hedef : tablo) {
        auto c = komut("yedek", json{{"hedef", hedef}});
        ASSERT_TRUE(c.yanit) << hedef << ": " << c.metin;
        EXPECT_FALSE(bayrakUye(*c.yanit, "ok")) << hedef;
        EXPECT_EQ(c.kod, 1) << hedef;
    }
    EXPECT_FALSE(fs::exists(yol(disari)));
    EXPECT_FALSE(fs::exists(yol(veri_ + "/kopya.sqlite")));
    EXPECT_TRUE(fs::is_empty(yol(yedekler() + "/alt")));
    // php runs in the application folder, so a relative target that was accepted would have landed
    // here.
    EXPECT_FALSE(fs::exists(yol(kUygulama + "/kopya.sqlite")));

    // A quote in the name is only a character of the name, not SQL.
    std::string tirnakli = yedekler() + "/o'nun \"yedeği\".sqlite";
    auto c = komut("yedek", json{{"hedef", tirnakli}});
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    EXPECT_EQ(vtIcerigi(tirnakli)["firma"], json::array({"Gülşen & Oğul <Ltd>"}));
}

TEST_F(Uygulama, VeritabaniYokkenYedekVeDenetimBasarisiz) {
    for (const char* ad : {"yedek", "vt-denetle"}) {
        // The same input goes to both commands: the target matters to the backup, while the check
        // only needs to find that there is no database.
        auto c = komut(ad, json{{"hedef", yedekler() + "/merox-1.sqlite"}});
        ASSERT_TRUE(c.yanit) << ad << ": " << c.metin;
        EXPECT_FALSE(bayrakUye(*c.yanit, "ok")) << ad;
        EXPECT_EQ(c.kod, 1) << ad;
    }
    // Neither creates an empty database on the way.
    EXPECT_FALSE(fs::exists(yol(vt())));
    EXPECT_FALSE(fs::exists(yol(yedekler() + "/merox-1.sqlite")));
}

TEST_F(Uygulama, DenetimSaglamVeritabaniniOkBozuguDegilDiye) {
    kur();
    auto c = komut("vt-denetle", json::object());
    ASSERT_TRUE(c.yanit) << c.metin;
    EXPECT_TRUE(bayrakUye(*c.yanit, "ok")) << c.metin;
    EXPECT_EQ(metinUye(*c.yanit, "mesaj"), "Veritabanı sağlam.");
    EXPECT_EQ(c.kod, 0);

    const std::string saglam = dosyaIcerigi(vt());
    // Makes sure that the file reaches past byte 8192. Otherwise the overwrite below would run
    // beyond its end and the cut would remove too little.
    ASSERT_GT(saglam.size(), 4096u * 2);
    struct Bozma {
        const char* neden;
        std::string icerik;
    };
    std::string sayfa = saglam;
    // Leaves the first 4096 bytes with the SQLite header alone, so the file still looks like a
    // database and the damage is found only by checking its contents.
    std::fill(sayfa.begin() + 4096, sayfa.begin() + 8192, 'Z');  // a table page overwritten
    const Bozma tablo[] = {
        {"not a database", std::string(8192, '\x5a')},
        {"a table page overwritten", sayfa},
        {"cut after the first page", saglam.substr(0, 4096)},
    };
    for (const auto& b : tablo) {
        {
            // The inner block closes the stream, so the bytes are on disk before php opens the
            // file. Each round replaces the whole file, which keeps the damage of one case out of
            // the next.
            std::ofstream f(yol(vt()), std::ios::binary | std::ios::trunc);
            f << b.icerik;
        }
        auto d = komut("vt-denetle", json::object());
        ASSERT_TRUE(d.yanit) << b.neden << ": " << d.metin;
        EXPECT_FALSE(bayrakUye(*d.yanit, "ok")) << b.neden;
        EXPECT_FALSE(metinUye(*d.yanit, "mesaj").empty()) << b.neden;
        EXPECT_NE(metinUye(*d.yanit, "mesaj"), "Veritabanı sağlam.") << b.neden;
        EXPECT_EQ(d.kod, 1) << b.neden;
    }
}

TEST_F(Uygulama, BilinmeyenKomutDaSonSatirdaJsonVerir) {
    // The second name is empty, and even then the caller must get a JSON object with a message and
    // not bare text.
    for (const char* ad : {"sil", ""}) {
        auto c = komut(ad, json::object());
        ASSERT_TRUE(c.yanit) << c.metin;
        EXPECT_FALSE(bayrakUye(*c.yanit, "ok"));
        EXPECT_TRUE(c.yanit->contains("mesaj"));
        EXPECT_EQ(c.kod, 1);
    }
}

// --- the router page through PHP's built-in server

int bosPortAl() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then tells which it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    // Closed without ever listening, so that php can bind the same port. The result is 0 when no
    // port was obtained, which the caller checks.
    close(s);
    return port;
}

// A GET over a fresh connection; the whole response, or empty when the server does not answer.
std::string httpAl(int port, const std::string& yolu) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // Limits each read to five seconds, so a server that accepts but stays silent cannot hang the
    // test.
    timeval t{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string yanit;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // With "Connection: close" the server ends the connection after its answer, and that end
        // is what stops the read loop below.
        std::string istek = "GET " + yolu + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(s, istek.data(), istek.size()) == static_cast<ssize_t>(istek.size())) {
            char b[4096];
            for (ssize_t n; (n = read(s, b, sizeof b)) > 0;) yanit.append(b, static_cast<size_t>(n));
        }
    }
    close(s);
    return yanit;
}

TEST_F(Uygulama, SayfaUrunuSurumuVeKurulumdanSonraFirmayiGosterir) {
    int port = bosPortAl();
    ASSERT_GT(port, 0);
    // The input is left unset and the output is not captured, as the server runs on while the test
    // talks to it over the port.
    auto sunucu = surecBaslat(
        phpAyar({"-S", "127.0.0.1:" + std::to_string(port), kUygulama + "/merox-router.php"}, std::nullopt, false));
    ASSERT_TRUE(sunucu) << sunucu.error().metin;
    // Ends the server when the test is left, also through a failed ASSERT; it would not stop by
    // itself.
    struct Sonlandir {
        std::shared_ptr<Surec> s;
        ~Sonlandir() { s->sonlandir(); }
    } son{*sunucu};
    std::string sayfa;
    // The port is not open right after the start, so an empty answer means "ask again" until the
    // time limit. The first non-empty answer ends the loop, whatever its status, and is checked
    // below.
    for (auto son = std::chrono::steady_clock::now() + kSunucuBekleme;
         sayfa.empty() && std::chrono::steady_clock::now() < son;)
        if ((sayfa = httpAl(port, "/")).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(sayfa.find("200 OK"), std::string::npos) << sayfa;
    EXPECT_NE(sayfa.find("<dd id=\"urun\">merox</dd>"), std::string::npos);
    EXPECT_NE(sayfa.find("<dd id=\"surum\">6.2.0</dd>"), std::string::npos);
    EXPECT_NE(sayfa.find("classList.contains(\"kavlen-masaustu\")"), std::string::npos);
    // The setup part is shown only before the installation; after kur the same server must leave
    // it out, so the page has to look at the state on each request.
    EXPECT_NE(sayfa.find("id=\"kurulum\""), std::string::npos);

    kur();
    sayfa = httpAl(port, "/");
    // The company name is shown, escaped as HTML.
    EXPECT_NE(sayfa.find("<h1 id=\"firma\">Gülşen &amp; Oğul &lt;Ltd&gt;</h1>"), std::string::npos) << sayfa;
    EXPECT_EQ(sayfa.find("id=\"kurulum\""), std::string::npos);

    // The application's own files are not served, neither as source nor run.
    for (const char* y : {"/cli/masaustu.php", "/ic/ortak.php", "/merox-router.php"}) {
        auto r = httpAl(port, y);
        EXPECT_NE(r.find("404"), std::string::npos) << y << ": " << r.substr(0, 200);
        // Checked besides the 404, because an error answer could still carry the source text in
        // its body.
        EXPECT_EQ(r.find("<?php"), std::string::npos) << y;
    }
}

}  // namespace
