// HID scales from hidraw: descriptor reading, naming, renumbering and reading reports.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <chrono>
#include <future>

#include "bridge/aygit_posix.hpp"
#include "bridge/seri.hpp"
#include "core/platform.hpp"
#include "seri_test_agac.hpp"
#include "seri_test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using kavlen::test::AygitAgaci;
using kavlen::test::baytlar;
using kavlen::test::birOkuma;
using kavlen::test::kapatincaOkuma;

namespace {

TEST(HidTanim, IlkUstToplulugunKullanimSayfasi) {
    struct Durum {
        const char* ne;
        std::string tanim;
        unsigned sayfa;
    };
    const Durum tablo[] = {
        {"scale", test::teraziTanimi, 0x8D},
        {"keyboard", test::klavyeTanimi, 0x01},
        {"two-byte page", baytlar({0x06, 0x8D, 0x00, 0x09, 0x20, 0xA1, 0x01, 0xC0}), 0x8D},
        {"page in an extended usage", baytlar({0x05, 0x01, 0x0B, 0x20, 0x00, 0x8D, 0x00, 0xA1, 0x01, 0xC0}), 0x8D},
        {"scale page only inside", baytlar({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x8D, 0xA1, 0x00, 0xC0, 0xC0}), 0x01},
        {"long item skipped", baytlar({0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x8D, 0xA1, 0x01}), 0x8D},
        {"vendor page", baytlar({0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0}), 0xFF00},
        {"no collection", baytlar({0x05, 0x8D, 0x09, 0x20}), 0},
        {"cut item", baytlar({0x06, 0x8D}), 0},
        {"empty", "", 0},
    };
    for (const auto& d : tablo) EXPECT_EQ(hidKullanimSayfasi(d.tanim), d.sayfa) << d.ne;
}

// Opens the FIFO standing for the device and sends one report.
class Besleyici {
public:
    explicit Besleyici(const std::string& yol) : fd(::open(yol.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        EXPECT_GE(fd, 0) << yol;
    }
    ~Besleyici() { kapat(); }
    void gonder(const std::string& r) const { ASSERT_EQ(::write(fd, r.data(), r.size()), ssize_t(r.size())); }
    void kapat() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd;
};

TEST(HidLinux, TerazilerSiraylaAdlanirVeCikarilincaYenidenNumaralanir) {
    AygitAgaci a;
    std::string ikinci = a.hidraw("hidraw10", test::teraziTanimi, "", "Kavlen Terazi HID");
    a.hidraw("hidraw2", test::teraziTanimi, "Ölçer 3000");
    a.hidraw("hidraw5", test::klavyeTanimi, "Klavye");
    a.hidraw("hidraw7", test::teraziTanimi, "");
    EXPECT_EQ(hidTeraziler(), (std::vector<SeriBilgi>{{"USB-TERAZI-1", "USB terazi — Ölçer 3000"},
                                                      {"USB-TERAZI-2", "USB terazi"},
                                                      {"USB-TERAZI-3", "USB terazi — Kavlen Terazi HID"}}));

    a.hidrawCikar("hidraw2");
    a.hidrawCikar("hidraw7");
    EXPECT_EQ(hidTeraziler(), (std::vector<SeriBilgi>{{"USB-TERAZI-1", "USB terazi — Kavlen Terazi HID"}}));

    // A page that remembered USB-TERAZI-3 still reaches the remaining scale, as does -1.
    for (const char* ad : {"USB-TERAZI-3", "USB-TERAZI-1"}) {
        SCOPED_TRACE(ad);
        auto p = seriAc(ad, 9600, 7, 2, "even");  // line settings mean nothing to a scale
        ASSERT_TRUE(p) << p.error().metin;
        Besleyici b(ikinci);
        b.gonder(baytlar({3, 4, 2, 0, 0xE2, 0x04}));
        auto r = birOkuma(**p);
        ASSERT_TRUE(r) << r.error().metin;
        EXPECT_EQ(*r, "ST,GS,+    1.250kg\r\n");
        EXPECT_TRUE((*p)->Close());
    }
    // USB-TERAZI-2 pointed at a scale that is gone: its old entry opens and fails there.
    auto p = hidTeraziAc("USB-TERAZI-2");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, errnoMetni(ENOENT));

    p = hidTeraziAc("USB-TERAZI-9");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, "terazi bulunamadı — USB kablosunu çıkarıp takın");
}

TEST(HidLinux, AcilincaBulunanYeniTerazi) {
    AygitAgaci a;
    ASSERT_TRUE(hidTeraziler().empty());
    // No enumeration has named a fourth scale yet, so opening it enumerates again.
    std::string yol;
    for (const char* ad : {"hidraw0", "hidraw1", "hidraw2", "hidraw3"}) yol = a.hidraw(ad, test::teraziTanimi, ad);
    auto p = hidTeraziAc("USB-TERAZI-4");
    ASSERT_TRUE(p) << p.error().metin;
    Besleyici b(yol);
    b.gonder(baytlar({4, 2, 0, 50, 0}));
    auto r = birOkuma(**p);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "ST,GS,+    0.050kg\r\n");
    // The device going away ends the scale with the read error.
    b.kapat();
    r = birOkuma(**p);
    while (r && *r == "ST,GS,+    0.050kg\r\n") r = birOkuma(**p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, errnoMetni(EIO));
    EXPECT_TRUE((*p)->Close());
}

TEST(HidLinux, KapatmaBekleyenRaporOkumasiniBitirir) {
    AygitAgaci a;
    std::string yol = a.hidraw("hidraw0", test::teraziTanimi, "Yeni");
    ASSERT_EQ(hidTeraziler().size(), 1u);
    auto p = hidTeraziAc("USB-TERAZI-1");
    ASSERT_TRUE(p) << p.error().metin;
    Besleyici b(yol);  // a writer that never sends: the report read waits
    auto r = kapatincaOkuma(**p, 100ms, 250ms);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "kapalı");
}

}  // namespace
