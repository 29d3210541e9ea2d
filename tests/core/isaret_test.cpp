// Markers held by their owner: a running owner's marker is left alone, a dead one's is
// removed once, whoever asks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/isaret.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> klasordekiler(const std::string& k) {
    std::vector<std::string> l;
    for (const auto& g : std::filesystem::directory_iterator(yol(k))) l.push_back(yolMetni(g.path().filename()));
    return l;
}

}  // namespace

// The owner is another process: while it runs its marker stays; killed, the system lets go of
// the marker and the next look removes it.
TEST(TutulanIsaret, OlduruleninIsaretiSahipsizKalir) {
    kavlen::test::GeciciKlasor k{"-isaret-Gülşen"};
    const std::string y = yolBirlestir({k.yol(), "yerlesik.calisiyor.uygulama.1"});
    SurecAyar a;
    a.program = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/kavlen_surec_yardimci" + (windowsMu ? ".exe" : "");
    a.argumanlar = {"isaret", y};
    a.ciktiYakala = true;
    auto p = surecBaslat(a);
    ASSERT_TRUE(p) << p.error().metin;
    ASSERT_TRUE(kavlen::test::bekleKadar([&] { return (*p)->cikti().find('\n') != std::string::npos; }, 20s));
    ASSERT_EQ((*p)->cikti(), "tutuluyor\n");
    EXPECT_FALSE(sahipsizIsaretiSil(y)) << "the owner still runs";
    EXPECT_EQ(klasordekiler(k.yol()), std::vector<std::string>{"yerlesik.calisiyor.uygulama.1"});
    (*p)->sonlandir();
    ASSERT_TRUE((*p)->bekle(20s));
    // The system closes a killed process's files a moment after its end is known.
    EXPECT_TRUE(kavlen::test::bekleKadar([&] { return sahipsizIsaretiSil(y); }, 10s));
    EXPECT_FALSE(dosyaVar(y));
    EXPECT_FALSE(sahipsizIsaretiSil(y)) << "gone: nothing more to count";
}

// In one process: a normal end removes the marker, letting go leaves it for the next look, and
// of several looking at once exactly one removes it.
TEST(TutulanIsaret, SilinceGiderBirakilincaBirKezSayilir) {
    kavlen::test::GeciciKlasor k{"-isaret"};
    const std::string y = yolBirlestir({k.yol(), "isaret"});

    auto i = TutulanIsaret::yaz(y, "x");
    ASSERT_TRUE(i);
    EXPECT_EQ(klasordekiler(k.yol()), std::vector<std::string>{"isaret"}) << "nothing of the writing is left";
    EXPECT_FALSE(sahipsizIsaretiSil(y));
    i->sil();
    i->sil();
    EXPECT_FALSE(dosyaVar(y));
    i.reset();
    EXPECT_FALSE(dosyaVar(y)) << "letting go after the removal brings nothing back";

    // Let go without removing: the marker stays with what it was written with.
    TutulanIsaret::yaz(y, "2026-01-01T10:00:00+03:00").reset();
    EXPECT_EQ(kavlen::test::dosyaIcerigi(y), "2026-01-01T10:00:00+03:00");
    EXPECT_TRUE(sahipsizIsaretiSil(y));

    for (int tur = 0; tur < 20; ++tur) {
        SCOPED_TRACE(tur);
        ASSERT_TRUE(TutulanIsaret::yaz(y, "x"));  // written and let go at once
        std::atomic<int> silen{0}, hazir{0};
        std::vector<std::thread> t;
        for (int n = 0; n < 4; ++n)
            t.emplace_back([&] {
                ++hazir;
                while (hazir < 4) std::this_thread::yield();
                if (sahipsizIsaretiSil(y)) ++silen;
            });
        for (auto& x : t) x.join();
        EXPECT_EQ(silen.load(), 1);
        EXPECT_FALSE(dosyaVar(y));
    }

    EXPECT_FALSE(TutulanIsaret::yaz(yolBirlestir({k.yol(), "yok", "isaret"}), "x")) << "no folder, no marker";
}
