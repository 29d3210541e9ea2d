// The embedded window in this process: the real WebKitGTK view on the tests' own application
// (served by php), the real dispatcher, a serial port whose other end is a pseudo-terminal,
// and the page's process killed under the window.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "bridge/pty.hpp"
#include "bridge/seri_test_agac.hpp"
#include "core/urun.hpp"
#include "gtk_ortak.hpp"
#include "server/sunucu.hpp"
#include "surecler.hpp"
#include "window/test_kancalari.hpp"

using namespace kavlen;
using namespace kavlen::test;

namespace {

// Process ids of this process's children with that command name.
std::vector<int> cocukSurecler(const std::string& ad) {
    const int ben = ::getpid();
    return procSurecleri([&](const ProcSureci& s) { return s.ebeveyn == ben && s.ad.rfind(ad, 0) == 0; });
}

}  // namespace

class SurecIcindePencere : public EkranTesti {
protected:
    void SetUp() override {
        EkranTesti::SetUp();
        if (IsSkipped()) return;
        kavlen::test::kabukAcKancasi.ayarla([this](const std::string& a) {
            std::lock_guard l(m_);
            acilanlar_.push_back(a);
        });
    }
    void TearDown() override { kavlen::test::kabukAcKancasi.ayarla(nullptr); }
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

// A USB serial adapter "ttyUSB0" whose far end is the test's terminal.
struct UsbSeriPort {
    AygitAgaci agac;
    Pty pty;
    UsbSeriPort() {
        if (pty.uc.empty()) return;
        agac.tty("ttyUSB0", "ftdi_sio", "usb-serial");
        agac.dugum("ttyUSB0", pty.uc);
    }
};

// The page opens the port it is offered, writes to it, and gets the peer's answer back.
TEST_F(SurecIcindePencere, SayfaSeriPortuAcarYazarVeOkur) {
    UsbSeriPort usb;
    ASSERT_FALSE(usb.pty.uc.empty());
    Pty& pty = usb.pty;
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

// The page opens the port and goes to another page of the application without closing it:
// the host closes the port with the document, and the next document gets none of its data.
TEST_F(SurecIcindePencere, SeriPortSayfaDegisinceKapanir) {
    UsbSeriPort usb;
    ASSERT_FALSE(usb.pty.uc.empty());
    Pty& pty = usb.pty;
    Uygulama u(json{{"seriAcikGit", "/?ikinci"}});
    ASSERT_TRUE(u.hazir());
    std::optional<json> ilk;
    bool ikinci = false, kapandi = false;
    pencereyleCalis(u.adres(), [&] {
        if (!rapor(u.raporDosyasi, "seri-acik")) return;
        pty.yaz("ILK\r\n");
        ilk = rapor(u.raporDosyasi, "seri-ilk");
        ikinci = bekleKadar([&] { return raporlar(u.raporDosyasi, "hazir").size() >= 1; }, std::chrono::seconds(30));
        // The port's far end sees the host let go of the device.
        kapandi = bekleKadar(
            [&] {
                pollfd p{pty.ana, POLLIN, 0};
                return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
            },
            std::chrono::seconds(10));
        pty.yaz("SONRA\r\n");
        (void)rapor(u.raporDosyasi, "baska-belgeye-veri", std::chrono::milliseconds(500));
    });
    ASSERT_TRUE(ilk) << veri.gunlukMetni();
    EXPECT_EQ(*ilk, "ILK\r\n");
    EXPECT_TRUE(ikinci) << "the second page did not come up";
    EXPECT_TRUE(kapandi) << veri.gunlukMetni();
    EXPECT_NE(veri.gunlukMetni().find("sayfa değişti, açtığı 1 seri port kapatıldı"), std::string::npos)
        << veri.gunlukMetni();
    EXPECT_TRUE(raporlar(u.raporDosyasi, "baska-belgeye-veri").empty());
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
    ASSERT_EQ(cerceveler.size(), 30u) << veri.gunlukMetni() << "\n" << dosyaIcerigi(raporDosyasi);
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
