// Fixture of the service operation tests: a data folder of its own, a fake vendor service
// that records its requests, and helpers to lay out an installation.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "server/sunucu.hpp"
#include "server/test_sunucu.hpp"
#include "service_client/guncelle.hpp"
#include "test_ortak.hpp"
#include "wizard/servis.hpp"

namespace kavlen {

using test::dosyaIcerigi;

class ServisTest : public ::testing::Test {
protected:
    void SetUp() override {
        yer.servis = vendor.adres("");
        yerelSunucu.yerleriAyarla(yer);
    }
    void TearDown() override { servisKoduAyarla(""); }

    static test::TestYanit jsonYanit(int durum, const json& j) {
        test::TestYanit y = test::TestYanit::metin(durum, j.dump());
        y.basliklar.emplace_back("Content-Type", "application/json");
        return y;
    }
    std::vector<test::TestIstek> gelenler() {
        std::lock_guard l(kilit);
        return istekler;
    }
    void girisAc() {
        ASSERT_TRUE(durumGuncelle([](Durum& d) {
            d.ServisBitis = rfc3339(std::chrono::system_clock::now() + std::chrono::hours(1));
        }).has_value());
    }
    void kurulumYap() { yaz(yolBirlestir({veri.yol(), "config.php"}), "<?php return [];\n"); }
    std::string veritabani() { return yolBirlestir({veri.yol(), "depo", "merox.sqlite"}); }
    // An installation with a service login and the database `eskiVeri`; returns the path of a
    // new database beside it, to import.
    std::string aktarimaHazirla() {
        girisAc();
        kurulumYap();
        yaz(veritabani(), eskiVeri);
        std::string kaynak = yolBirlestir({veri.yol(), "yeni.sqlite"});
        yaz(kaynak, std::string("SQLite format 3\0yeni", 20));
        return kaynak;
    }
    // The import `y` failed after its backup and was rolled back: the old database is in place
    // and the one backup holds it.
    void aktarimGeriAlindi(const json& y) {
        EXPECT_EQ(y["ok"], false);
        EXPECT_TRUE(metinUye(y, "mesaj").starts_with("Aktarım başarısız, eski hâline döndürüldü: ")) << y.dump();
        EXPECT_EQ(dosyaIcerigi(veritabani()), eskiVeri);
        auto dosyalar = klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}));
        ASSERT_EQ(dosyalar.size(), 1u);
        EXPECT_EQ(dosyaIcerigi(yolBirlestir({veri.yol(), "yedekler", dosyalar[0]})), eskiVeri);
    }
    const std::string eskiVeri{"SQLite format 3\0eski", 20};

    static void yaz(const std::string& y, const char* p, std::size_t n) { yaz(y, std::string(p, n)); }
    static void yaz(const std::string& y, const std::string& icerik) {
        std::error_code ec;
        std::filesystem::create_directories(kavlen::yol(y).parent_path(), ec);
        std::ofstream(kavlen::yol(y), std::ios::binary | std::ios::trunc) << icerik;
    }
    static std::vector<std::string> klasorDosyalari(const std::string& k) {
        std::vector<std::string> o;
        std::error_code ec;
        for (const auto& g : std::filesystem::directory_iterator(kavlen::yol(k), ec)) o.push_back(yolMetni(g.path().filename()));
        std::sort(o.begin(), o.end());
        return o;
    }
    std::string programGunlugu() { return veri.gunlukMetni(); }

    test::VeriKlasoru veri{"-veri-ü", {"depo", "depo/logs", "yedekler", "gunluk"}};
    test::GeciciKlasor calisma;
    // The lock of a running main instance is looked for here, never in the real session.
    test::OrtamKoru calismaKoru{"XDG_RUNTIME_DIR", calisma.yol()};
    Yerler yer = veri.yerler();
    std::mutex kilit;
    std::vector<test::TestIstek> istekler;
    test::TestYanit vendorYaniti = jsonYanit(200, {{"ok", true}});
    test::TestSunucu vendor{[this](const test::TestIstek& i) {
        std::lock_guard l(kilit);
        istekler.push_back(i);
        return vendorYaniti;
    }};
};

}  // namespace kavlen
