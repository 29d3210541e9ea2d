// The page-print decisions of the window: printer, paper, roll length, dialog or not.
#include <gtest/gtest.h>

#include <thread>

#include "window/yazdirma.hpp"

using namespace kavlen;

namespace {

const std::vector<YaziciBilgi> dukkan = {
    {"A4_Ofis", false, "hazır"},
    {"Mutfak_Yazıcısı", true, "hazır"},
    {"Durgun", false, "duraklatıldı", true, false},
    {"Kapali", false, "kapalı", false, true},
};

// A window thread of its own: every queued step runs on it, in order.
struct SahtePencere {
    bool acik = true;
    std::vector<std::thread> isler;
    ~SahtePencere() {
        for (auto& t : isler) t.join();
    }
    std::function<bool(std::function<void()>)> uiDa() {
        return [this](std::function<void()> f) {
            if (!acik) return false;
            isler.emplace_back(std::move(f));
            return true;
        };
    }
};

SayfaYazdirma adli(std::string ad, double g = 0, double y = 0) {
    SayfaYazdirma s;
    s.yazici = std::move(ad);
    s.genislikMm = g;
    s.yukseklikMm = y;
    return s;
}

}  // namespace

TEST(YazdirmaPlani, YaziciVeKagitKarari) {
    struct D {
        SayfaYazdirma istek;
        std::optional<YazdirmaPlani> plan;
        std::string hata;
    };
    SayfaYazdirma rulo;
    rulo.genislikMm = 80;
    rulo.kenarMm = 2;
    SayfaYazdirma a4{"A4_Ofis", 210, 297, {}, 2, true};
    const D tablo[] = {
        {SayfaYazdirma{}, YazdirmaPlani{"Mutfak_Yazıcısı", true, 0, 0, false, {}, 1, false}, ""},
        {rulo, YazdirmaPlani{"Mutfak_Yazıcısı", true, 80, 0, true, 2.0, 1, false}, ""},
        {a4, YazdirmaPlani{"A4_Ofis", false, 210, 297, false, {}, 2, true}, ""},
        {adli("Salon"), {}, "Yazıcı bulunamadı: Salon"},
        {adli("Durgun"), {}, "Yazıcı duraklatılmış: Durgun"},
        {adli("Kapali"), {}, "Yazıcı kapalı ya da bağlı değil: Kapali"},
    };
    for (const auto& d : tablo) {
        auto p = yazdirmaPlani(d.istek, dukkan);
        if (d.plan) {
            ASSERT_TRUE(p) << d.istek.yazici << ": " << p.error().metin;
            EXPECT_EQ(*p, *d.plan) << d.istek.yazici;
        } else {
            ASSERT_FALSE(p) << d.istek.yazici;
            EXPECT_EQ(p.error().metin, d.hata);
        }
    }
    // Without a default printer a request without a name has nowhere to go.
    auto p = yazdirmaPlani(SayfaYazdirma{}, {YaziciBilgi{"A4_Ofis", false, ""}});
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, std::string(varsayilanYokHatasi));
}

TEST(YazdirmaPlani, RuloIcerikKadarUzarSabitKagitOlculmez) {
    SahtePencere pencere;
    std::vector<YazdirmaPlani> basilan;
    int olcum = 0;
    YazdirmaIlkelleri ilk{
        [&](std::function<void(Sonuc<double>)> bitti) {
            ++olcum;
            bitti(120.5);
        },
        [&](const YazdirmaPlani& p, std::function<void(Sonuc<void>)> bitti) {
            basilan.push_back(p);
            bitti({});
        },
    };
    SayfaYazdirma rulo;
    rulo.genislikMm = 80;
    rulo.kenarMm = 3;
    ASSERT_TRUE(sayfaYazdirmaCalistir(rulo, dukkan, ilk, pencere.uiDa()));
    ASSERT_TRUE(sayfaYazdirmaCalistir(adli("A4_Ofis", 210, 297), dukkan, ilk, pencere.uiDa()));
    EXPECT_EQ(olcum, 1);
    ASSERT_EQ(basilan.size(), 2u);
    EXPECT_DOUBLE_EQ(basilan[0].yukseklikMm, 126.5 + ruloPayiMm);
    EXPECT_EQ(basilan[0].genislikMm, 80);
    EXPECT_EQ(basilan[1].yukseklikMm, 297);
}

TEST(YazdirmaPlani, PencereninCevabiHataZamanAsimiVeKapaliPencere) {
    SahtePencere pencere;
    auto olcme = [](std::function<void(Sonuc<double>)> bitti) { bitti(10.0); };
    // The platform's own error text reaches the page.
    YazdirmaIlkelleri hatali{olcme, [](const YazdirmaPlani&, std::function<void(Sonuc<void>)> bitti) {
                                 bitti(hata("Yazdırılamadı: kağıt bitti"));
                                 bitti({});  // a second answer changes nothing
                             }};
    auto r = sayfaYazdirmaCalistir(SayfaYazdirma{}, dukkan, hatali, pencere.uiDa());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Yazdırılamadı: kağıt bitti");
    // A print that never answers is given up.
    std::function<void(Sonuc<void>)> sakli;
    YazdirmaIlkelleri sessiz{olcme, [&](const YazdirmaPlani&, std::function<void(Sonuc<void>)> bitti) {
                                 sakli = std::move(bitti);
                             }};
    r = sayfaYazdirmaCalistir(SayfaYazdirma{}, dukkan, sessiz, pencere.uiDa(), std::chrono::milliseconds(50));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, std::string(yazdirmaZamanAsimi));
    for (auto& t : pencere.isler) t.join();
    pencere.isler.clear();
    ASSERT_TRUE(sakli);
    sakli({});  // the late answer finds nobody waiting
    pencere.acik = false;
    r = sayfaYazdirmaCalistir(SayfaYazdirma{}, dukkan, hatali, pencere.uiDa());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, std::string(pencereKapandiYazdirma));
}

TEST(PencereYazdirma, KasalarSessizOfisUrunleriKioskDisindaSorar) {
    struct D {
        const char* kod;
        bool kiosk, sessiz;
    };
    const D tablo[] = {
        {"tolvex", false, true}, {"tolvex", true, true}, {"sarno", false, true},  {"sarno", true, true},
        {"merox", false, false}, {"merox", true, true},  {"nuvami", false, false}, {"nuvami", true, true},
    };
    for (const auto& d : tablo)
        EXPECT_EQ(pencereYazdirmaSessiz(d.kiosk, urunler.at(d.kod)), d.sessiz) << d.kod << " kiosk=" << d.kiosk;
}
