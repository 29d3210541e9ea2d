#include "core/arkaplan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>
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
    test::VeriKlasoru k;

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

// Threads are reused, but a task that waits never holds up one started after it: the last task
// here is the only one that can release the others.
TEST(ArkaPlan, BekleyenGorevlerSonrakiniTutmaz) {
    constexpr int bekleyenSayisi = 8;
    auto birak = std::make_shared<Sinyal>();
    std::vector<std::shared_ptr<Sinyal>> bitenler;
    for (int tur = 0; tur < 2; ++tur) {  // the second round runs on the threads the first one left idle
        bitenler.clear();
        for (int i = 0; i < bekleyenSayisi; ++i) {
            auto bitti = std::make_shared<Sinyal>();
            bitenler.push_back(bitti);
            ASSERT_TRUE(arkaPlandaCalistir("bekleyen", [birak, bitti] {
                if (birak->bekle(std::chrono::seconds(20))) bitti->ates();
            }));
        }
        ASSERT_TRUE(arkaPlandaCalistir("bırakan", [birak] { birak->ates(); }));
        for (auto& b : bitenler) EXPECT_TRUE(b->bekle(std::chrono::seconds(10))) << "tur " << tur;
        birak = std::make_shared<Sinyal>();
    }
}

// What a task holds is let go when it ends, not when its thread does.
TEST(ArkaPlan, BitenGorevinTuttuklariBirakilir) {
    auto tutulan = std::make_shared<int>(7);
    std::weak_ptr<int> zayif = tutulan;
    Sinyal calisti;
    ASSERT_TRUE(arkaPlandaCalistir("tutan", [tutulan = std::move(tutulan), &calisti] { calisti.ates(); }));
    ASSERT_TRUE(calisti.bekle(std::chrono::seconds(10)));
    EXPECT_TRUE(test::bekleKadar([&] { return zayif.expired(); }, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace kavlen
