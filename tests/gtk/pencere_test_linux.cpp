// The embedded window in this process: the real WebKitGTK view on the tests' own application
// (served by php), the real dispatcher, a serial port whose other end is a pseudo-terminal,
// and the page's process killed under the window.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "bridge/seri_test_agac.hpp"
#include "core/urun.hpp"
#include "gtk_ortak.hpp"
#include "server/sunucu.hpp"
#include "window/test_kancalari.hpp"

using namespace kavlen;
using namespace kavlen::test;

namespace {

// The tests' application on a port of its own; the report file is the pages' findings.
struct Uygulama {
    GeciciKlasor k{"-gtk-uygulama"};
    std::string raporDosyasi = k.yol() + "/rapor.jsonl";
    TestUygulamasi php;
    explicit Uygulama(const json& ayar) : php(raporDosyasi, ayar) {}
    bool hazir() const { return php.hazir(); }
    std::string adres() const { return php.adres() + "/"; }
};

// The window runs on this thread; `is` runs beside it and closes the window when done.
void pencereyleCalis(const std::string& adres, const std::function<void()>& is) {
    std::atomic<bool> bitti{false};
    std::thread t([&] {
        is();
        bitti = true;
        // The window may still be coming up; keep asking until the run has returned.
        while (bitti) {
            pencereKapat();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto r = uygulamaPenceresi(pencereAyari(adres, "uygulama"));
    bitti = false;
    t.join();
    EXPECT_TRUE(r) << (r ? "" : r.error().metin);
}

class Pty {
public:
    Pty() {
        ana = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ana >= 0 && ::grantpt(ana) == 0 && ::unlockpt(ana) == 0) uc = ::ptsname(ana);
    }
    ~Pty() {
        if (ana >= 0) ::close(ana);
    }
    // Bytes that arrive within the time, until a line end.
    std::string satirOku(std::chrono::milliseconds sure) const {
        std::string o;
        auto son = std::chrono::steady_clock::now() + sure;
        while (o.find('\n') == std::string::npos) {
            auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(son - std::chrono::steady_clock::now());
            if (kalan.count() <= 0) break;
            pollfd p{ana, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(kalan.count())) <= 0) break;
            char b[256];
            ssize_t n = ::read(ana, b, sizeof b);
            if (n <= 0) break;
            o.append(b, static_cast<std::size_t>(n));
        }
        return o;
    }
    void yaz(const std::string& s) const { (void)!::write(ana, s.data(), s.size()); }
    int ana = -1;
    std::string uc;
};

// Process ids of this process's children with that command name.
std::vector<int> cocukSurecler(const std::string& ad) {
    std::vector<int> r;
    const std::string ben = std::to_string(::getpid());
    for (const auto& g : std::filesystem::directory_iterator("/proc")) {
        std::string p = g.path().filename().string();
        if (p.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = dosyaIcerigi(g.path().string() + "/stat");
        auto kap = stat.rfind(')');
        if (kap == std::string::npos) continue;
        auto alanlar = bol(stat.substr(kap + 2), ' ');
        if (alanlar.size() < 2 || alanlar[1] != ben) continue;
        if (dosyaIcerigi(g.path().string() + "/comm").find(ad) == 0) r.push_back(std::stoi(p));
    }
    return r;
}

}  // namespace

class SurecIcindePencere : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ekranVar()) GTEST_SKIP() << "no display: run through tests/gtk/ekranda.sh";
        kavlen::test::disAcKancasi.ayarla([this](const std::string& a) {
            std::lock_guard l(m_);
            acilanlar_.push_back(a);
        });
    }
    void TearDown() override { kavlen::test::disAcKancasi.ayarla(nullptr); }
    // Addresses handed to the system's browser.
    std::vector<std::string> acilanlar() {
        std::lock_guard l(m_);
        return acilanlar_;
    }
    VeriKlasoru veri;

private:
    std::mutex m_;
    std::vector<std::string> acilanlar_;
};

// The page opens the port it is offered, writes to it, and gets the peer's answer back.
TEST_F(SurecIcindePencere, SayfaSeriPortuAcarYazarVeOkur) {
    AygitAgaci agac;
    Pty pty;
    ASSERT_FALSE(pty.uc.empty());
    agac.tty("ttyUSB0", "ftdi_sio", "usb-serial");
    agac.dugum("ttyUSB0", pty.uc);
    Uygulama u(json{{"seri", true}});
    ASSERT_TRUE(u.hazir());

    std::string gelen;
    std::optional<json> seri, liste;
    pencereyleCalis(u.adres(), [&] {
        gelen = pty.satirOku(std::chrono::seconds(30));
        pty.yaz("PONG 42\r\n");
        seri = rapor(u.raporDosyasi, "seri");
        liste = rapor(u.raporDosyasi, "hazir");
    });
    EXPECT_EQ(gelen, "PING\n");
    ASSERT_TRUE(seri) << veri.gunlukMetni();
    EXPECT_EQ(*seri, (json{{"ad", "ttyUSB0"}, {"gelen", "PONG 42\r\n"}}));
    EXPECT_TRUE(liste);
    EXPECT_NE(veri.gunlukMetni().find("seri port açıldı ttyUSB0"), std::string::npos);
}

// The page's process dies under the window: the page comes back by itself, logged.
TEST_F(SurecIcindePencere, SayfaSureciOlunceSayfaYenidenYuklenir) {
    Uygulama u(json::object());
    ASSERT_TRUE(u.hazir());
    std::vector<int> oldurulen;
    bool ikinci = false;
    pencereyleCalis(u.adres(), [&] {
        if (!rapor(u.raporDosyasi, "hazir")) return;
        oldurulen = cocukSurecler("WebKitWebProces");
        for (int p : oldurulen) ::kill(p, SIGKILL);
        ikinci = bekleKadar([&] { return raporlar(u.raporDosyasi, "hazir").size() >= 2; }, std::chrono::seconds(30));
    });
    ASSERT_FALSE(oldurulen.empty()) << "no page process found under the window";
    EXPECT_TRUE(ikinci) << veri.gunlukMetni();
    EXPECT_NE(veri.gunlukMetni().find("yerleşik pencerenin sayfa süreci çöktü (1. kez), sayfa yeniden yükleniyor"),
              std::string::npos)
        << veri.gunlukMetni();
    // The reloaded page has the bridge again.
    auto kopruler = raporlar(u.raporDosyasi, "kopru");
    ASSERT_GE(kopruler.size(), 2u);
    EXPECT_EQ(kopruler.back()["var"], "object");
}

// A close asked before the window could be reached closes it as soon as it is there.
TEST_F(SurecIcindePencere, AcilirkenIstenenKapatmaPencereyiKapatir) {
    Uygulama u(json::object());
    ASSERT_TRUE(u.hazir());
    Sonuc<void> r;
    EXPECT_TRUE(acilirkenKapatilir([&] { r = uygulamaPenceresi(pencereAyari(u.adres(), "uygulama")); }))
        << "the close request was lost";
    EXPECT_TRUE(r) << (r ? "" : r.error().metin);
    EXPECT_FALSE(sonPencereTarayicidaydi());
}

// Thirty frames of a site outside the application (another loopback address) load in their
// frames: none of them reaches the bridge, and not one starts the system's browser.
TEST_F(SurecIcindePencere, YabanciCercevelerKopruyeVeTarayiciyaUlasmaz) {
    GeciciKlasor k{"-gtk-cerceve"};
    const std::string raporDosyasi = k.yol() + "/rapor.jsonl";
    TestUygulamasi yabanci(raporDosyasi, json::object(), "127.0.0.2");
    ASSERT_TRUE(yabanci.hazir());
    TestUygulamasi uygulama(raporDosyasi, json{{"cerceveler", 30}, {"cerceveAdres", yabanci.adres() + "/yabanci"}});
    ASSERT_TRUE(uygulama.hazir());
    pencereyleCalis(uygulama.adres() + "/", [&] {
        bekleKadar([&] { return raporlar(raporDosyasi, "yabanci-cerceve").size() >= 30; }, std::chrono::seconds(40));
        (void)rapor(raporDosyasi, "hazir");
    });
    auto cerceveler = raporlar(raporDosyasi, "yabanci-cerceve");
    ASSERT_EQ(cerceveler.size(), 30u) << veri.gunlukMetni();
    for (const auto& c : cerceveler)
        EXPECT_EQ(c, (json{{"kavlen", "undefined"}, {"webkit", "undefined"}, {"belge", "erişilemedi"}}));
    EXPECT_TRUE(raporlar(raporDosyasi, "yabanci-ust").empty()) << "a frame took the window's place";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{});
}

// A real click on the page (through the X server, as a person's) asks for two popups and a
// navigation outside: the system's browser gets the first, once; the same asks made by the
// page's script alone at load get nothing.
TEST_F(SurecIcindePencere, TiklamaBirKezTarayiciAcar) {
    const std::string dis = "http://127.0.0.2:9/";
    Uygulama u(json{{"tikla", {{"ac", {dis + "acilir", dis + "ikinci"}}, {"git", dis + "git"}}}});
    ASSERT_TRUE(u.hazir());
    bool tiklandi = false;
    pencereyleCalis(u.adres(), [&] {
        if (!rapor(u.raporDosyasi, "tikla-hazir")) return;
        std::vector<std::string> l;
        bekleKadar([&] { return !(l = pencereler(etkinUrun().Ad)).empty(); }, std::chrono::seconds(10));
        if (l.empty()) return;
        (void)komut("xdotool mousemove --sync --window " + l.front() + " 300 300 click 1");
        tiklandi = rapor(u.raporDosyasi, "tiklandi", std::chrono::seconds(15)).has_value();
        bekleKadar([&] { return !acilanlar().empty(); }, std::chrono::seconds(10));
        // The click's other asks come right after the first; give them their turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    ASSERT_TRUE(tiklandi) << "the click did not reach the page";
    EXPECT_EQ(acilanlar(), std::vector<std::string>{dis + "acilir"}) << veri.gunlukMetni();
    const std::string g = veri.gunlukMetni();
    EXPECT_NE(g.find("dış adres açılmadı (aynı eylemde bir kez açıldı): http://127.0.0.2:9"), std::string::npos) << g;
}
