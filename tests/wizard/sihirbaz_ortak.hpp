// The wizard record with recording stand-ins for the rest of the program, served on a free
// loopback port with its own data folder.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/json.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "istemci.hpp"
#include "test_ortak.hpp"
#include "wizard/servis.hpp"
#include "wizard/sihirbaz.hpp"

namespace kavlen::test {

inline constexpr const char* jetonOrnegi = "AbCdEfGhIjKlMnOpQrStUv-_";

// Records what the wizard asked of the outside.
struct Kayit {
    std::mutex m;
    std::vector<std::pair<std::string, json>> cagrilar;  // operation or command, argument
    void ekle(std::string ad, json j) {
        std::lock_guard l(m);
        cagrilar.emplace_back(std::move(ad), std::move(j));
    }
    void temizle() {
        std::lock_guard l(m);
        cagrilar.clear();
    }
    std::vector<std::pair<std::string, json>> hepsi() {
        std::lock_guard l(m);
        return cagrilar;
    }
};

inline SihirbazKaynaklari sahteKaynaklar(std::shared_ptr<Kayit> k, std::shared_ptr<std::atomic<bool>> servis) {
    SihirbazKaynaklari s;
    s.yerler = etkinYerler();
    s.hazirlik = [] { return HazirlikGorunumu{true, "PHP indiriliyor", 42, ""}; };
    s.bilesenHazirla = [k] { k->ekle("bilesenHazirla", {}); };
    s.bilesenHazir = [] { return true; };
    s.donanimKimligi = [] { return std::string("WIN-0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab"); };
    s.bilgisayarAdi = [] { return std::string("kasa-1"); };
    s.isletimAdi = [] { return std::string("Deneme OS 1"); };
    s.servisAcik = [servis] { return servis->load(); };
    s.cli = [k](const std::string& komut, const json& g) {
        k->ekle("cli:" + komut, g);
        return json{{"ok", true}, {"mesaj", "kuruldu"}, {"fazla", 7}};
    };
    // The program's table of panel operations, each replaced by a recorder.
    for (SihirbazIslemi i : servisIslemleri(s.yerler)) {
        i.isle = [k, ad = i.ad](const json& g) {
            k->ekle(ad, g);
            return json{{"ok", true}, {"islem", ad}, {"istek", g}};
        };
        s.servisIslemleri.push_back(std::move(i));
    }
    return s;
}

// A wizard record served on a free loopback port, with its own data folder.
class SihirbazTest : public ::testing::Test {
protected:
    void SetUp() override { ac("kurulum"); }
    void TearDown() override {
        if (sunucu) sunucu->kapat();
    }
    void ac(const std::string& kip, SihirbazKaynaklari k = {}, SunucuSinirlari sinirlar = {}) {
        if (sunucu) sunucu->kapat();
        if (!k.cli) k = sahteKaynaklar(kayit, servis);
        s = std::make_shared<Sihirbaz>(kip, jetonOrnegi, std::move(k));
        auto r = SihirbazSunucusu::ac(s, sinirlar);
        ASSERT_TRUE(r) << r.error().metin;
        sunucu = std::move(*r);
    }
    json islem(const std::string& ad, const std::string& govde = "{}") {
        auto y = islemGonder(sunucu->port(), jetonOrnegi, ad, govde);
        EXPECT_EQ(y.durum, 200) << ad;
        auto j = jsonCoz(y.govde);
        return j ? *j : json();
    }
    // The page with a fresh one-time key, as the program's window gets it.
    HamYanit sayfa(HamIstek i = {}, std::string* cerez = nullptr) {
        auto a = s->girisAnahtariVer();
        EXPECT_TRUE(a) << a.error().metin;
        return a ? sayfaAl(sunucu->port(), std::move(i), *a, cerez) : HamYanit{};
    }
    void kurulumuYaz() { ASSERT_TRUE(dosyaYaz(etkinYerler().kurulumDosyasi(), "<?php\n")); }

    VeriKlasoru klasor_{"-sihirbaz-ğü", {}};
    std::shared_ptr<Kayit> kayit = std::make_shared<Kayit>();
    std::shared_ptr<std::atomic<bool>> servis = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Sihirbaz> s;
    std::unique_ptr<SihirbazSunucusu> sunucu;
};

}  // namespace kavlen::test
