// The Windows report source of a scale, read from a message pipe that stands in for the
// device: one message is one report, as a HID read gives one report.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "bridge/terazi_hid.hpp"
#include "core/windows_yardim.hpp"
#include "seri_test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using kavlen::test::birOkuma;
using kavlen::test::kapatincaOkuma;

namespace {

class RaporBorusu {
public:
    RaporBorusu() {
        static int sayac = 0;
        ad = "\\\\.\\pipe\\kavlen-terazi-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++sayac);
        h = CreateNamedPipeW(genis(ad).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                             nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << sistemHatasi(GetLastError());
    }
    ~RaporBorusu() { kapat(); }
    // After the scale has opened its end.
    void baglan() {
        BOOL ok = ConnectNamedPipe(h, nullptr);
        EXPECT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
    }
    void gonder(std::initializer_list<int> b) {
        std::string s = test::baytlar(b);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr));
    }
    void kapat() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    std::string ad;
    HANDLE h = INVALID_HANDLE_VALUE;
};

std::shared_ptr<SeriPort> ac(RaporBorusu& b, int girdiU) {
    auto k = hidAygitAc({b.ad, "USB terazi", girdiU});
    EXPECT_TRUE(k) << (k ? "" : k.error().metin);
    if (!k) return nullptr;
    b.baglan();
    return yeniHidTerazi(*k);
}

TEST(WinHid, RaporlarSatirOlurVeAygitHatasiSonHataKalir) {
    RaporBorusu b;
    auto p = ac(b, 6);
    ASSERT_TRUE(p);
    b.gonder({3, 4, 2, 0, 0xE2, 0x04});
    auto r = birOkuma(*p);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, "ST,GS,+    1.250kg\r\n");
    // The device goes away: its read error ends the scale.
    b.kapat();
    r = birOkuma(*p);
    while (r && *r == "ST,GS,+    1.250kg\r\n") r = birOkuma(*p);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().metin, "kapalı");
    EXPECT_FALSE(r.error().metin.empty());
    EXPECT_TRUE(p->Close());
}

TEST(WinHid, KisaRaporUzunluguYerine64BaytIstenir) {
    // A device reporting an input length of 0 to 5 is read 64 bytes at a time; asking for
    // its own length would cut every report.
    for (int girdiU : {0, 3, 5}) {
        SCOPED_TRACE(girdiU);
        RaporBorusu b;
        auto p = ac(b, girdiU);
        ASSERT_TRUE(p);
        b.gonder({4, 2, 0, 50, 0});
        auto r = birOkuma(*p);
        ASSERT_TRUE(r) << r.error().metin;
        EXPECT_EQ(*r, "ST,GS,+    0.050kg\r\n");
        EXPECT_TRUE(p->Close());
    }
}

TEST(WinHid, KapatmaBekleyenRaporOkumasiniIptalEder) {
    RaporBorusu b;
    auto p = ac(b, 8);
    ASSERT_TRUE(p);
    auto r = kapatincaOkuma(*p, 200ms, 500ms);  // 200 ms: the report reader now waits in ReadFile
    ASSERT_FALSE(r);
    EXPECT_TRUE(p->Close());
}

}  // namespace
