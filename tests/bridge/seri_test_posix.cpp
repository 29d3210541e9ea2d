// Serial ports on Linux against real pseudo-terminals and a fake sysfs tree.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "bridge/seri.hpp"
#include "bridge/yerlesik.hpp"
#include "core/platform.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "pty.hpp"
#include "seri_test_agac.hpp"
#include "seri_test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using kavlen::test::AygitAgaci;
using kavlen::test::kapatincaOkuma;
using kavlen::test::portOku;
using kavlen::test::Pty;
using kavlen::test::SayfaKaydi;

namespace {

// A converter on ttyUSB0 whose node is the pty's slave.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        agac.tty("ttyUSB0", "ftdi_sio", "usb-serial");
        agac.dugum("ttyUSB0", pty.uc);
    }
    AygitAgaci agac;
    Pty pty;
};

TEST(SeriListe, SurucuyeGoreAciklamaVeSira) {
    AygitAgaci a;
    a.tty("ttyUSB1", "ftdi_sio", "usb-serial");
    a.tty("ttyUSB0", "kl5kusb105", "usb-serial");  // any usb-serial driver
    a.tty("ttyUSB2", "ch341", "usb-serial");
    a.tty("ttyUSB3", "pl2303", "usb-serial");
    a.tty("ttyUSB4", "cp210x", "usb-serial");
    a.tty("ttyACM0", "cdc_acm", "usb");
    a.tty("ttyS10", "serial", "pnp", "4");
    a.tty("ttyS0", "serial8250", "platform", "4");
    a.tty("ttyS1", "serial8250", "platform", "0");  // registered line without a UART
    a.tty("ttyAMA0", "uart-pl011", "amba");
    a.sanalTty("tty0");
    a.sanalTty("ptmx");
    a.hidraw("hidraw0", test::teraziTanimi, "Terazi");  // not listed beside serial lines

    const std::string usb = "USB-seri dönüştürücü (terazi olabilir)";
    const std::vector<SeriBilgi> beklenen = {
        {"ttyS0", "Bilgisayarın seri portu"}, {"ttyS10", "Bilgisayarın seri portu"}, {"ttyACM0", usb},
        {"ttyAMA0", "Seri port"},          {"ttyUSB0", usb}, {"ttyUSB1", usb},
        {"ttyUSB2", usb},                  {"ttyUSB3", usb}, {"ttyUSB4", usb},
    };
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, beklenen);
}

TEST(SeriListe, SeriHatYoksaTeraziler) {
    AygitAgaci a;
    a.sanalTty("tty0");
    a.tty("ttyS0", "serial8250", "platform", "0");
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->empty());

    a.hidraw("hidraw1", test::teraziTanimi, "Ölçer 3000");
    a.hidraw("hidraw0", test::klavyeTanimi, "Klavye");
    l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, (std::vector<SeriBilgi>{{"USB-TERAZI-1", "USB terazi — Ölçer 3000"}}));
}

TEST_F(PtyPort, YalnizcaListelenenAdAcilir) {
    agac.tty("ttyS1", "serial8250", "platform", "0");
    agac.dugum("ttyS1", pty.uc);
    for (const std::string& ad : std::vector<std::string>{"ttyS1", pty.uc, "../dev/ttyUSB0", "ttyUSB0/", "ttyusb0", "", "tty0", "USB-TERAZI"}) {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_FALSE(p) << ad;
        EXPECT_EQ(p.error().metin, "geçersiz port") << ad;
    }
    auto p = seriAc("ttyUSB0", 12345, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, "desteklenmeyen baud hızı: 12345");
    std::filesystem::remove(agac.dev() + "/ttyUSB0");  // listed, but the node is gone
    p = seriAc("ttyUSB0", 9600, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, errnoMetni(ENOENT));
}

TEST_F(PtyPort, HatAyarlariKarsiTaraftanGorulur) {
    // A pty keeps CS8 and no parity whatever is asked, so data bits and the parity switch
    // cannot be seen from its other side; odd/even and the rest can.
    struct Durum {
        int baud, veri, dur;
        const char* parite;
        speed_t hiz;
        bool tek, ikiDur;
    };
    const Durum tablo[] = {
        {9600, 7, 2, "even", B9600, false, true},
        {19200, 9, 1, "odd", B19200, true, false},
        {115200, 0, 3, "ODD", B115200, false, false},
        {4800, 5, 2, "mark", B4800, false, true},
        {1200, 6, 0, "", B1200, false, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(std::to_string(d.baud) + " " + d.parite);
        // Start from a line in cooked mode with flow control, so every setting must be made.
        termios t = pty.ayar();
        t.c_cflag |= CRTSCTS | PARODD | CSTOPB;
        t.c_iflag |= IXON | IXOFF | INPCK | ICRNL;
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_oflag |= OPOST;
        ASSERT_EQ(tcsetattr(pty.ana, TCSANOW, &t), 0);

        auto p = seriAc("ttyUSB0", d.baud, d.veri, d.dur, d.parite);
        ASSERT_TRUE(p) << p.error().metin;
        t = pty.ayar();
        EXPECT_EQ(cfgetospeed(&t), d.hiz);
        EXPECT_EQ(cfgetispeed(&t), d.hiz);
        EXPECT_EQ(bool(t.c_cflag & PARODD), d.tek);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), d.ikiDur);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        EXPECT_TRUE((t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD));
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL));
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(t.c_oflag & OPOST);
        EXPECT_TRUE((*p)->Close());
    }
}

TEST_F(PtyPort, VeriIkiYondeDegismedenGecer) {
    auto p = seriAc("ttyUSB0", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    auto& port = **p;
    const std::string giden("W\r\n\x00\x03\x11\xff\n", 8);  // line ends, NUL, ^C, XON, 0xFF untouched
    auto y = port.Write(giden.data(), giden.size());
    ASSERT_TRUE(y);
    EXPECT_EQ(*y, giden.size());
    EXPECT_EQ(pty.oku(giden.size()), giden);

    const std::string gelen("ST,GS,+    1.250kg\r\n\x13\x03", 22);
    pty.yaz(gelen);
    auto r = portOku(port, gelen.size());
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, gelen);

    // A read returns as soon as a byte is there, without waiting for more.
    auto t0 = std::chrono::steady_clock::now();
    pty.yaz("A");
    r = portOku(port, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "A");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
    EXPECT_TRUE(port.Close());
}

TEST_F(PtyPort, KapatmaBekleyenOkumayiBitirir) {
    auto p = seriAc("ttyUSB0", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    auto port = *p;
    // Past at least one 250 ms wait of the reader.
    auto r = kapatincaOkuma(*port, 400ms, 250ms);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "kapalı");
    EXPECT_TRUE(port->Close());
    EXPECT_FALSE(port->Write("x", 1));
    // The slave is really closed: the master reads end of line (EIO) once no slave is open.
    char b;
    EXPECT_EQ(::read(pty.ana, &b, 1), -1);
}

TEST_F(PtyPort, KarsiTarafKapanincaOkumaHataVerir) {
    auto p = seriAc("ttyUSB0", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    pty.kapat();
    auto r = portOku(**p, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, errnoMetni(EIO));
    EXPECT_TRUE((*p)->Close());
}

// ---- with the page dispatcher and its reader --------------------------------------------

class SayfaIleBaglanti : public PtyPort {
protected:
    SayfaKaydi sayfa;
};

TEST_F(SayfaIleBaglanti, SayfaKapatincaKopmaGelmez) {
    long long k = sayfa.portAc("ttyUSB0", 7);
    ASSERT_GT(k, 0);
    pty.yaz("ABC");
    EXPECT_TRUE(sayfa.bekle([&](const std::vector<json>& v) {
        for (const auto& j : v)
            if (j.value("olay", "") == "seri.veri" && j.value("b64", "") == "QUJD" && j.value("k", -1LL) == k) return true;
        return false;
    }));
    sayfaIletisi(json{{"t", "seri.kapat"}, {"n", 8}, {"k", k}}.dump(), {});
    // Give a reader that would report the loss more than its 250 ms.
    EXPECT_FALSE(sayfa.bekle([](const std::vector<json>& v) { return SayfaKaydi::say(v, "seri.kopma") > 0; }, 600ms));
    EXPECT_EQ(sayfa.gunlukMetni().find("seri port koptu"), std::string::npos);
}

TEST_F(SayfaIleBaglanti, AygitKopuncaTekKopmaVeGunlukSatiri) {
    long long k = sayfa.portAc("ttyUSB0", 7);
    ASSERT_GT(k, 0);
    pty.kapat();
    EXPECT_TRUE(sayfa.bekle([](const std::vector<json>& v) { return SayfaKaydi::say(v, "seri.kopma") > 0; }));
    EXPECT_FALSE(sayfa.bekle([](const std::vector<json>& v) { return SayfaKaydi::say(v, "seri.kopma") > 1; }, 500ms));
    for (const auto& j : sayfa.iletiler()) {
        if (j.value("olay", "") == "seri.kopma") {
            EXPECT_EQ(j, (json{{"olay", "seri.kopma"}, {"k", k}}));
        }
    }
    EXPECT_NE(sayfa.gunlukMetni().find("seri port koptu: " + errnoMetni(EIO)), std::string::npos) << sayfa.gunlukMetni();
}

}  // namespace
