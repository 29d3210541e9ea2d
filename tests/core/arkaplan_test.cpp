#include "core/arkaplan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "core/esz.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

// What escapes a task is logged under the task's name and ends only that task: the next one
// still runs, and the process lives on.
TEST(ArkaPlan, IsCalisirKacanHataAdiylaGunluge) {
    test::GeciciKlasor k;
    struct Geri {
        std::string eski = veriKlasoru;
        ~Geri() { veriKlasoru = eski; }
    } geri;
    veriKlasoru = k.yol();
    ASSERT_TRUE(klasorOlustur(yolBirlestir({k.yol(), "gunluk"})));

    Sinyal ilk, ikinci, ucuncu;
    ASSERT_TRUE(arkaPlandaCalistir("deneme görevi", [&] {
        ilk.ates();
        throw std::runtime_error("disk kayboldu");
    }));
    ASSERT_TRUE(arkaPlandaCalistir("tuhaf görev", [&] {
        ikinci.ates();
        throw 42;
    }));
    ASSERT_TRUE(arkaPlandaCalistir("sonraki görev", [&] { ucuncu.ates(); }));
    EXPECT_TRUE(ilk.bekle(std::chrono::seconds(10)));
    EXPECT_TRUE(ikinci.bekle(std::chrono::seconds(10)));
    EXPECT_TRUE(ucuncu.bekle(std::chrono::seconds(10)));

    auto gunlukte = [&](const std::string& satir) {
        return kuyruk(gunlukDosyasi(std::chrono::system_clock::now()), 10).find(satir) != std::string::npos;
    };
    EXPECT_TRUE(test::bekleKadar([&] { return gunlukte("deneme görevi: disk kayboldu"); }, std::chrono::seconds(10)));
    EXPECT_TRUE(test::bekleKadar([&] { return gunlukte("tuhaf görev: bilinmeyen hata"); }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace kavlen
