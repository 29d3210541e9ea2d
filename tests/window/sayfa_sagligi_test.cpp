// The page-health decisions over a clock the test moves.
#include <gtest/gtest.h>

#include <vector>

#include "window/sayfa_sagligi.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using Eylem = SayfaSagligi::Eylem;

namespace {
const SayfaSagligi::Saat t0{};
}

// A hanging page is reported every few seconds: no reload ever, a question once after 30 s of
// hanging; a page that answered in between starts the 30 s over.
TEST(SayfaSagligi, YanitsizSayfaKorunurSureUzayincaSorulur) {
    struct D {
        const char* ne;
        std::vector<std::chrono::seconds> raporlar;  // times of the reports
        std::vector<Eylem> beklenen;
    };
    const D tablo[] = {
        {"a short hang", {0s, 5s, 10s}, {Eylem::bekle, Eylem::bekle, Eylem::bekle}},
        {"sustained", {0s, 5s, 10s, 15s, 20s, 25s, 30s, 35s, 40s},
         {Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::sor, Eylem::bekle,
          Eylem::bekle}},
        {"answered in between", {0s, 5s, 25s, 35s, 45s, 55s},
         {Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::sor}},
        {"a second hang asks again", {0s, 10s, 20s, 30s, 100s, 110s, 120s, 130s},
         {Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::sor, Eylem::bekle, Eylem::bekle, Eylem::bekle, Eylem::sor}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        SayfaSagligi s;
        std::vector<Eylem> olan;
        for (auto t : d.raporlar) olan.push_back(s.yanitsiz(t0 + t));
        EXPECT_EQ(olan, d.beklenen);
    }
}

// "Wait" is an answer for a while: the same hang is asked about again after another 30 s.
TEST(SayfaSagligi, BeklemeSecilinceYeniden30Saniye) {
    SayfaSagligi s;
    for (auto t : {0s, 10s, 20s}) EXPECT_EQ(s.yanitsiz(t0 + t), Eylem::bekle);
    EXPECT_EQ(s.yanitsiz(t0 + 30s), Eylem::sor);
    s.beklemeSecildi(t0 + 32s);
    for (auto t : {40s, 50s, 60s}) EXPECT_EQ(s.yanitsiz(t0 + t), Eylem::bekle);
    EXPECT_EQ(s.yanitsiz(t0 + 62s), Eylem::sor);
}

// Deaths reload the page, three within five minutes at most; then the error page. Older
// deaths fall out of the window.
TEST(SayfaSagligi, OlumlerSinirliYenidenYuklenir) {
    SayfaSagligi s;
    std::vector<Eylem> olan;
    for (auto t : {0s, 60s, 120s, 180s}) olan.push_back(s.oldu(t0 + t));
    EXPECT_EQ(olan, (std::vector<Eylem>{Eylem::yenidenYukle, Eylem::yenidenYukle, Eylem::yenidenYukle,
                                         Eylem::hataSayfasi}));
    EXPECT_EQ(s.oldu(t0 + 301s), Eylem::yenidenYukle) << "the death at 0 s is out of the five minutes";
    EXPECT_EQ(s.oldu(t0 + 302s), Eylem::hataSayfasi);
    // A death ends a hang: the next one starts its own 30 s.
    SayfaSagligi h;
    for (auto t : {0s, 10s, 20s}) h.yanitsiz(t0 + t);
    h.oldu(t0 + 25s);
    EXPECT_EQ(h.yanitsiz(t0 + 30s), Eylem::bekle);
}
