// The local run end to end: the built program with real php, the reference application
// and the stand-in browser found on PATH as "chromium".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/json.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "window/pencere_ortak.hpp"
#include "surecler.hpp"
#include "test_ortak.hpp"
#include "server/sunucu.hpp"
#include "server/test_sunucu.hpp"

using namespace kavlen;
using kavlen::test::phpSurecleri;
namespace fs = std::filesystem;

namespace {

constexpr auto beklemeSiniri = std::chrono::seconds(20);
const std::string derleme = KAVLEN_DERLEME_KLASORU;

bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = beklemeSiniri) {
    return kavlen::test::bekleKadar(kosul, sure);
}

std::vector<std::string> argumanlar(const std::string& kayit) {
    std::vector<std::string> a;
    for (auto& s : bol(kavlen::test::dosyaIcerigi(kayit), '\n'))
        if (basliyor(s, "arg ")) a.push_back(s.substr(4));
    return a;
}

// The built program with its data folder, the reference application and the browser.
// `ek` replaces or adds environment entries; without `tarayici` no browser is on PATH.
// `phpSecenegi`, when given, goes before the arguments of every run of the system's php.
std::shared_ptr<Surec> programiBaslat(const std::string& veri, const std::string& klasor,
                                      const std::string& sunucu = "http://127.0.0.1:9",
                                      std::vector<std::pair<std::string, std::string>> ek = {},
                                      bool tarayici = true, const std::string& phpSecenegi = {}) {
    SurecAyar s;
    s.program = derleme + "/" + KAVLEN_AYAR_PROGRAM_ADI;
    s.ortamEk = {{"KAVLEN_VERI", veri},
                 {"KAVLEN_UYGULAMA", std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app"},
                 {"KAVLEN_SUNUCU", sunucu},
                 {"XDG_RUNTIME_DIR", klasor},
                 // Only our folder: a browser installed on this machine must not be found first.
                 {"PATH", klasor + "/bin"},
                 {"KAVLEN_SAHTE_KAYIT", klasor + "/tarayici.txt"},
                 {"KAVLEN_SAHTE_BITIR", klasor + "/bitir"}};
    for (auto& [ad, deger] : ek) {
        auto o = std::find_if(s.ortamEk.begin(), s.ortamEk.end(), [&](const auto& e) { return e.first == ad; });
        if (o != s.ortamEk.end()) o->second = deger;
        else s.ortamEk.emplace_back(ad, deger);
    }
    // These tests follow the browser mode; the embedded window has tests of its own. No dialog
    // either: a message goes to standard error, which is kept with the output.
    s.ortamSil = {"DISPLAY", "WAYLAND_DISPLAY"};
    s.ciktiYakala = s.hataYakala = true;
    fs::create_directories(klasor + "/bin");
    if (tarayici)
        fs::copy_file(derleme + "/sahte/tarayici_sahte", klasor + "/bin/chromium", fs::copy_options::overwrite_existing);
    else
        fs::remove(klasor + "/bin/chromium");
    fs::remove(klasor + "/bin/php");
    for (const auto& d : bol(ortamDegiskeni("PATH"), ':'))
        if (!d.empty() && fs::exists(d + "/php")) {
            if (phpSecenegi.empty()) {
                fs::create_symlink(d + "/php", klasor + "/bin/php");
            } else {
                kavlen::test::dosyaKoy(klasor + "/bin/php",
                                       "#!/bin/sh\nexec '" + d + "/php' " + phpSecenegi + " \"$@\"\n");
                fs::permissions(klasor + "/bin/php", fs::perms::owner_exec, fs::perm_options::add);
            }
            break;
        }
    auto p = surecBaslat(s);
    return p ? *p : nullptr;
}

// A set-up product: installed application and a free port remembered for it. The port, or 0.
int kuruluUrunHazirla(kavlen::test::VeriKlasoru& v, const std::string& uygulama) {
    Yerler y = v.yerler();
    y.uygulama = uygulama;
    yerelSunucu.yerleriAyarla(y);
    const int port = bosPort();
    bool tamam = port > 0 && durumGuncelle([&](Durum& d) { d.Port = port; });
    json kur = {{"kip", "masaustu"},   {"urun", etkinUrun().Kod},
                {"firma", "Deneme"},   {"ad", "Ayşe Yılmaz"},
                {"eposta", "a@b.tr"},  {"parola", "uzun-bir-parola-9"},
                {"telefon", "0212 000 00 00"}};
    tamam = tamam && bayrakUye(yerelSunucu.cli("kur", kur), "ok");
    return tamam && dosyaVar(v.dosya("config.php")) ? port : 0;
}

// Ends the started program however the test leaves.
struct SurecBitirici {
    std::shared_ptr<Surec> p;
    ~SurecBitirici() {
        if (p) p->sonlandir();
    }
};

}  // namespace

// The wizard comes first, and no application server is left on the product's port, for a
// product not set up yet and for a set-up one whose PHP lacks the SQLite driver (php without
// its ini files loads no extension); the check of that PHP runs beside the server's start.
TEST(YerelCalisma, KurulmamisVeyaPhpsiEksikUrunOnceSihirbaziAcar) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
    const struct {
        const char* ad;
        bool kurulu;
        const char* phpSecenegi;
    } vakalar[] = {
        {"kurulmamış", false, ""},
        {"SQLite sürücüsü olmayan PHP", true, "-n"},
    };
    for (const auto& d : vakalar) {
        kavlen::test::VeriKlasoru v;
        kavlen::test::GeciciKlasor k("-e2e");
        int port = 0;
        if (d.kurulu) {
            port = kuruluUrunHazirla(v, std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app");
        } else {
            port = bosPort();
            if (!durumGuncelle([&](Durum& u) { u.Port = port; })) port = 0;
        }
        ASSERT_GT(port, 0) << d.ad;
        auto p = programiBaslat(v.yol(), k.yol(), "http://127.0.0.1:9", {}, true, d.phpSecenegi);
        ASSERT_TRUE(p) << d.ad;
        SurecBitirici bitirici{p};
        const std::string kayit = k.yol() + "/tarayici.txt";
        ASSERT_TRUE(bekle([&] { return dosyaVar(kayit); })) << d.ad << "\n" << v.gunlukMetni();
        auto a = argumanlar(kayit);
        EXPECT_NE(std::find(a.begin(), a.end(), "--user-data-dir=" + v.dosya("pencere-sihirbaz")), a.end()) << d.ad;
        EXPECT_TRUE(phpSurecleri(port).empty()) << d.ad << ": a server left on the product's port";
        EXPECT_FALSE(portHazirMi(port, std::chrono::milliseconds(200))) << d.ad << ": no server before the wizard";
        EXPECT_EQ(v.gunlukMetni().find("uygulama sunucusu hazır"), std::string::npos) << d.ad;
    }
}

TEST(YerelCalisma, SunucuPencereYenidenBaslatmaVeKapanis) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
    kavlen::test::VeriKlasoru v;
    kavlen::test::GeciciKlasor k("-e2e");
    const std::string uygulama = std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app";
    const std::string kayit = k.yol() + "/tarayici.txt";
    const std::string bitir = k.yol() + "/bitir";

    const int port = kuruluUrunHazirla(v, uygulama);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(dosyaVar(v.dosya("config.php")));

    auto p = programiBaslat(v.yol(), k.yol());
    ASSERT_TRUE(p);
    SurecBitirici bitirici{p};

    ASSERT_TRUE(bekle([&] { return dosyaVar(kayit); })) << v.gunlukMetni();
    const std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto beklenen = tarayiciArgumanlari(v.yerler(), adres, "uygulama", false);
    if (::geteuid() == 0) beklenen.insert(beklenen.end(), {"--no-sandbox", "--test-type"});
    EXPECT_EQ(argumanlar(kayit), beklenen);
    EXPECT_TRUE(portHazirMi(port, std::chrono::seconds(2)));
    EXPECT_NE(v.gunlukMetni().find("uygulama sunucusu hazır " + adres), std::string::npos);

    // Killed from outside: listening again on the same port within about two seconds.
    auto ilk = phpSurecleri(port);
    ASSERT_EQ(ilk.size(), 1u);
    ASSERT_EQ(::kill(ilk[0], SIGKILL), 0);
    auto olduruldu = std::chrono::steady_clock::now();
    ASSERT_TRUE(bekle([&] {
        auto simdi = phpSurecleri(port);
        return simdi.size() == 1 && simdi[0] != ilk[0] && portHazirMi(port, std::chrono::milliseconds(100));
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - olduruldu, std::chrono::seconds(5));
    EXPECT_NE(v.gunlukMetni().find("yerel sunucu yeniden başlatılıyor"), std::string::npos);

    // The user closes the browser: the run ends cleanly and takes php with it.
    kavlen::test::dosyaKoy(bitir, "0");
    auto kod = p->bekle(std::chrono::seconds(15));
    ASSERT_TRUE(kod.has_value()) << "the program did not end";
    EXPECT_EQ(*kod, 0);
    EXPECT_NE(v.gunlukMetni().find("pencere kapatıldı"), std::string::npos);
    EXPECT_TRUE(bekle([&] { return phpSurecleri(port).empty(); }, std::chrono::seconds(3)));
}

TEST(YerelCalisma, GuncellemeDenetimiYirmiSaniyeSonraBirKez) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
    kavlen::test::VeriKlasoru v;
    kavlen::test::GeciciKlasor k("-e2e");
    std::mutex m;
    std::vector<std::string> istekler;
    kavlen::test::TestSunucu satici([&](const kavlen::test::TestIstek& i) {
        {
            std::lock_guard l(m);
            istekler.push_back(i.hedef);
        }
        if (i.hedef != "/api/surum") return kavlen::test::TestYanit::metin(404, "yok");
        auto y = kavlen::test::TestYanit::metin(
            200, jsonYaz({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true}}));
        y.basliklar.emplace_back("Content-Type", "application/json");
        return y;
    });
    const int port = kuruluUrunHazirla(v, std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app");
    ASSERT_GT(port, 0);
    auto p = programiBaslat(v.yol(), k.yol(), "http://127.0.0.1:" + std::to_string(satici.port()));
    ASSERT_TRUE(p);
    SurecBitirici bitirici{p};
    auto basla = std::chrono::steady_clock::now();
    ASSERT_TRUE(bekle([&] { return dosyaVar(k.yol() + "/tarayici.txt"); })) << v.gunlukMetni();

    // Nothing goes to the vendor service in the first 20 seconds of a run.
    std::this_thread::sleep_until(basla + std::chrono::seconds(17));
    {
        std::lock_guard l(m);
        EXPECT_TRUE(istekler.empty());
    }
    ASSERT_TRUE(bekle([&] { return v.gunlukMetni().find("güncelleme var: 6.3.0 (indirilebilir=true)") != std::string::npos; },
                      std::chrono::seconds(15)))
        << v.gunlukMetni();
    EXPECT_GE(std::chrono::steady_clock::now() - basla, std::chrono::seconds(19));
    kavlen::test::dosyaKoy(k.yol() + "/bitir", "0");
    ASSERT_TRUE(p->bekle(std::chrono::seconds(15)).has_value());
    std::lock_guard l(m);
    EXPECT_EQ(istekler, std::vector<std::string>{"/api/surum"});
}

// The set-up window closed by the user three seconds after it opened (the page never spoke):
// the program ends within seconds, releases the single instance, and the next start opens
// the wizard again.
TEST(YerelCalisma, KisaSureAcikKalanSihirbazKapanincaProgramBiter) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
    kavlen::test::VeriKlasoru v;
    kavlen::test::GeciciKlasor k("-e2e");
    const std::string kayit = k.yol() + "/tarayici.txt";
    const std::string bitir = k.yol() + "/bitir";
    for (int tur = 0; tur < 2; ++tur) {
        fs::remove(kayit);
        fs::remove(bitir);
        auto p = programiBaslat(v.yol(), k.yol());
        ASSERT_TRUE(p);
        SurecBitirici bitirici{p};
        ASSERT_TRUE(bekle([&] { return dosyaVar(kayit); })) << v.gunlukMetni();
        auto a = argumanlar(kayit);
        EXPECT_NE(std::find(a.begin(), a.end(), "--user-data-dir=" + v.dosya("pencere-sihirbaz")), a.end()) << tur;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        kavlen::test::dosyaKoy(bitir, "0");
        const auto kapandi = std::chrono::steady_clock::now();
        auto kod = p->bekle(std::chrono::seconds(20));
        ASSERT_TRUE(kod.has_value()) << "the program did not end\n" << v.gunlukMetni();
        EXPECT_LT(std::chrono::steady_clock::now() - kapandi, std::chrono::seconds(12));
        EXPECT_EQ(*kod, 0) << p->cikti();
        EXPECT_FALSE(dosyaVar(v.dosya("one.istek"))) << "started as a second instance";
    }
    EXPECT_NE(v.gunlukMetni().find("kurulum ekranı kapandı"), std::string::npos) << v.gunlukMetni();
}

// A failed run ends with a non-zero code, tells the user and logs why; none of them logs
// that the application opened.
TEST(YerelCalisma, BasarisizCalismaSifirdanFarkliKodlaBiter) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
    const std::string uygulama = std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app";
    struct Vaka {
        const char* ad;
        bool kurulu;
        bool tarayici;
        const char* tarayiciKodu;  // the browser's own exit code, when it runs
        std::vector<std::pair<std::string, std::string>> ek;
        std::string gunlukte, ciktida;
        const char* phpSecenegi = "";
    } vakalar[] = {
        {"tarayıcı yok", false, false, nullptr, {}, "kurulum penceresi açılamadı: ", tarayiciYokMetni},
        {"pencere hatayla kapanır", true, true, "3", {}, "uygulama penceresi açılamadı: ",
         "Tarayıcı penceresi beklenmedik biçimde kapandı (çıkış kodu 3)"},
        // No window can be made while the server starts: its start is still waited for and told.
        {"pencere bileşeni yok", true, false, nullptr, {}, "uygulama sunucusu hazır", tarayiciYokMetni},
        {"uygulama klasörü yok", true, true, nullptr, {{"KAVLEN_UYGULAMA", "/kavlen-yok/app"}},
         "program başlatılamadı: ", "Program başlatılamadı: "},
        // The set-up closed while PHP cannot run the application (no SQLite driver here).
        {"PHP hazır değilken kurulum kapatılır", true, true, "0", {}, "kurulum tamamlanmadan kapatıldı: PHP hazır değil",
         "", "-n"},
    };
    for (const auto& d : vakalar) {
        kavlen::test::VeriKlasoru v;
        kavlen::test::GeciciKlasor k("-e2e");
        if (d.kurulu) ASSERT_GT(kuruluUrunHazirla(v, uygulama), 0) << d.ad;
        auto p = programiBaslat(v.yol(), k.yol(), "http://127.0.0.1:9", d.ek, d.tarayici, d.phpSecenegi);
        ASSERT_TRUE(p) << d.ad;
        SurecBitirici bitirici{p};
        if (d.tarayiciKodu) {
            ASSERT_TRUE(bekle([&] { return dosyaVar(k.yol() + "/tarayici.txt"); })) << d.ad << "\n" << v.gunlukMetni();
            kavlen::test::dosyaKoy(k.yol() + "/bitir", d.tarayiciKodu);
        }
        auto kod = p->bekle(std::chrono::seconds(30));
        ASSERT_TRUE(kod.has_value()) << d.ad << ": the program did not end";
        EXPECT_EQ(*kod, 1) << d.ad;
        const std::string g = v.gunlukMetni();
        EXPECT_NE(g.find(d.gunlukte), std::string::npos) << d.ad << "\n" << g;
        EXPECT_NE(g.find("program hatayla kapandı (çıkış kodu 1)"), std::string::npos) << d.ad << "\n" << g;
        EXPECT_EQ(g.find("uygulama açıldı"), std::string::npos) << d.ad;
        EXPECT_NE(p->cikti().find(d.ciktida), std::string::npos) << d.ad << "\n" << p->cikti();
    }
}
