// Line settings with their fall-backs. A pseudo-terminal always shows eight data bits and
// no parity, so these rules are checked here rather than on a port.
#include <gtest/gtest.h>

#include "bridge/seri.hpp"

using namespace kavlen;

namespace {

TEST(HatAyari, BilinmeyenDegerlerVarsayilanaDuser) {
    using P = HatAyari::Parite;
    struct Durum {
        int veri, dur;
        const char* parite;
        HatAyari beklenen;
    };
    const Durum tablo[] = {
        {7, 2, "even", {7, P::cift, 2}}, {5, 1, "odd", {5, P::tek, 1}},   {8, 1, "none", {8, P::yok, 1}},
        {9, 1, "", {8, P::yok, 1}},      {0, 0, "ODD", {8, P::yok, 1}},   {4, 3, "mark", {8, P::yok, 1}},
        {6, -2, "Even", {6, P::yok, 1}}, {-7, 2, " odd", {8, P::yok, 2}}, {8, 15, "space", {8, P::yok, 1}},
    };
    for (const auto& d : tablo)
        EXPECT_EQ(hatAyari(d.veri, d.dur, d.parite), d.beklenen) << d.veri << " " << d.dur << " " << d.parite;
}

}  // namespace
