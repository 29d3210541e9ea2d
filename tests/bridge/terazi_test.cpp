// Weighing lines of HID scales and the scale seen as a continuously sending port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "bridge/seri.hpp"
#include "core/esz.hpp"
#include "seri_test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using kavlen::test::baytlar;
using kavlen::test::birOkuma;
using kavlen::test::kapatincaOkuma;

namespace {

TEST(HidRaporSatir, RaporlarinSatirlari) {
    struct Durum {
        const char* ne;
        std::string rapor;
        std::string satir;
    };
    const Durum tablo[] = {
        {"without report id", baytlar({4, 2, 0, 0xE2, 0x04}), "ST,GS,+    1.250kg"},
        {"with report id", baytlar({3, 4, 2, 0, 0xE2, 0x04}), "ST,GS,+    1.250kg"},
        {"id byte is not examined", baytlar({9, 4, 2, 0, 0xE2, 0x04}), "ST,GS,+    1.250kg"},
        {"bytes after the sixth ignored", baytlar({3, 4, 2, 0, 0xE2, 0x04, 0x55, 0x66}), "ST,GS,+    1.250kg"},
        {"pounds, exponent -1", baytlar({3, 4, 12, 0xFF, 25, 0}), "ST,GS,+    1.134kg"},
        {"ounces, weighing", baytlar({3, 3, 11, 0xFF, 160, 0}), "US,GS,+    0.454kg"},
        {"under zero", baytlar({3, 5, 2, 0, 50, 0}), "ST,GS,-    0.050kg"},
        {"milligrams", baytlar({3, 4, 1, 0, 0x40, 0x9C}), "ST,GS,+    0.040kg"},
        {"kilograms, exponent -2", baytlar({3, 4, 3, 0xFE, 0x39, 0x30}), "ST,GS,+  123.450kg"},
        {"unknown unit taken as grams", baytlar({3, 4, 9, 0, 0xE8, 0x03}), "ST,GS,+    1.000kg"},
        {"positive exponent", baytlar({3, 4, 2, 2, 0xFF, 0xFF}), "ST,GS,+ 6553.500kg"},
        {"stable at zero", baytlar({3, 2, 2, 0, 0, 0}), "ST,GS,+    0.000kg"},
        {"unknown status is stable", baytlar({3, 0, 2, 0, 10, 0}), "ST,GS,+    0.010kg"},
        {"wide value widens the field", baytlar({3, 4, 3, 3, 0xFF, 0xFF}), "ST,GS,+65535000.000kg"},
        {"over weight", baytlar({3, 6, 2, 0, 1, 0}), "OL"},
        {"fault", baytlar({3, 1, 2, 0, 1, 0}), "ERR"},
        {"calibration", baytlar({3, 7, 2, 0, 1, 0}), "ERR"},
        {"re-zeroing", baytlar({3, 8, 2, 0, 1, 0}), "ERR"},
        {"four bytes", baytlar({3, 4, 2, 0}), ""},
        {"empty", "", ""},
    };
    for (const auto& d : tablo) EXPECT_EQ(hidRaporSatir(d.rapor), d.satir) << d.ne;
}

// A report source fed by the test; Kapat wakes a waiting RaporOku as a cancelled read would.
class SahteOkuyucu : public hidOkuyucu {
public:
    SinirliKuyruk<Sonuc<std::string>> raporlar{1000};
    std::atomic<int> okumalar{0};
    std::atomic<int> kapatmalar{0};

    Sonuc<void> Kapat() override {
        ++kapatmalar;
        raporlar.kapat();
        return {};
    }
    Sonuc<std::string> RaporOku() override {
        ++okumalar;
        auto r = raporlar.al();
        if (!r) return hata("okuma iptal edildi");
        return *r;
    }
};

std::string agirlikRaporu(int gram) { return baytlar({3, 4, 2, 0, gram & 0xFF, gram >> 8}); }

TEST(HidTerazi, SonSatirHer400msYinelenir) {
    auto k = std::make_shared<SahteOkuyucu>();
    auto p = yeniHidTerazi(k);
    k->raporlar.sun(agirlikRaporu(1250));
    auto ilk = birOkuma(*p);
    ASSERT_TRUE(ilk);
    EXPECT_EQ(*ilk, "ST,GS,+    1.250kg\r\n");
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        auto r = birOkuma(*p);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, "ST,GS,+    1.250kg\r\n");
    }
    // Three repeats take about 1.2 s: not a burst, not a stall.
    auto gecen = std::chrono::steady_clock::now() - t0;
    EXPECT_GT(gecen, 700ms);
    EXPECT_LT(gecen, 2500ms);

    // A report that decodes to nothing queues no line and leaves the repeated one as it was.
    k->raporlar.sun(baytlar({3, 4, 2}));
    auto r = birOkuma(*p);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "ST,GS,+    1.250kg\r\n");
    k->raporlar.sun(agirlikRaporu(2000));
    r = birOkuma(*p);
    while (r && *r == "ST,GS,+    1.250kg\r\n") r = birOkuma(*p);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "ST,GS,+    2.000kg\r\n");
    EXPECT_TRUE(p->Close());
}

TEST(HidTerazi, OnAltidanFazlaSatirDusurulur) {
    auto k = std::make_shared<SahteOkuyucu>();
    // Twenty reports ready before the reader starts: they arrive long before the first repeat.
    for (int g = 1; g <= 20; ++g) k->raporlar.sun(agirlikRaporu(g));
    auto p = yeniHidTerazi(k);
    auto bitis = std::chrono::steady_clock::now() + 3s;
    while (k->okumalar < 21 && std::chrono::steady_clock::now() < bitis) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(k->okumalar, 21) << "the report reader stalled on a full queue";
    for (int g = 1; g <= 16; ++g) {
        auto r = birOkuma(*p);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, hidRaporSatir(agirlikRaporu(g)) + "\r\n");
    }
    // Lines 17 to 19 were dropped; the repeater still knows the last report.
    auto r = birOkuma(*p);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, hidRaporSatir(agirlikRaporu(20)) + "\r\n");
    p->Close();
}

TEST(HidTerazi, KapatmaBekleyenOkuyucuyuUyandirir) {
    auto k = std::make_shared<SahteOkuyucu>();
    auto p = yeniHidTerazi(k);
    auto r = kapatincaOkuma(*p, 100ms, 250ms);  // 100 ms: let the Read start waiting
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().metin == "kapalı" || r.error().metin == "okuma iptal edildi") << r.error().metin;
    EXPECT_GE(k->kapatmalar, 1);
    EXPECT_TRUE(p->Close());  // a second close succeeds
    char b[8];
    EXPECT_FALSE(p->Read(b, sizeof b));

    // A scale takes no commands but reports every byte as written.
    EXPECT_EQ(p->Write("TARE\r\n", 6).value_or(0), 6u);
}

TEST(HidTerazi, AygitHatasiSonHataOlarakKalir) {
    auto k = std::make_shared<SahteOkuyucu>();
    k->raporlar.sun(agirlikRaporu(500));
    k->raporlar.sun(hata("aygıt çıkarıldı"));
    auto p = yeniHidTerazi(k);
    // The line may or may not be taken before the error closes the scale; then only the error comes.
    Sonuc<std::string> r = birOkuma(*p);
    if (r) {
        EXPECT_EQ(*r, "ST,GS,+    0.500kg\r\n");
        r = birOkuma(*p);
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "aygıt çıkarıldı");
    // It stays the answer, also after the page closes the port.
    EXPECT_TRUE(p->Close());
    auto s = birOkuma(*p);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().metin, "aygıt çıkarıldı");
}

TEST(HidTerazi, KisaTamponSatirinSonunuKaybeder) {
    auto k = std::make_shared<SahteOkuyucu>();
    k->raporlar.sun(agirlikRaporu(1250));
    auto p = yeniHidTerazi(k);
    char b[5];
    auto r = p->Read(b, sizeof b);
    ASSERT_TRUE(r);
    EXPECT_EQ(std::string(b, *r), "ST,GS");
    p->Close();
}

}  // namespace
