// Printers and raw jobs of the page, against a real CUPS daemon of the test's own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "bridge/cups_deneme.hpp"
#include "bridge/yazici.hpp"
#include "bridge/yerlesik.hpp"
#include "seri_test_ortak.hpp"
#include "core/metin.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using kavlen::test::CupsDeneme;
using kavlen::test::DenemeYazici;
using kavlen::test::SayfaKaydi;

namespace {

constexpr auto isSuresi = std::chrono::seconds(20);
const std::string turkce = "Mutfak_Yazıcısı";

// The first `adet` messages the page gets (replies, in the order they came).
std::vector<json> yanitlar(SayfaKaydi& sayfa, std::size_t adet) {
    sayfa.bekle([&](const std::vector<json>& v) { return v.size() >= adet; }, isSuresi);
    return sayfa.iletiler();
}

json iste(const json& m) {
    SayfaKaydi sayfa;
    sayfaIletisi(m.dump(), {});
    auto l = yanitlar(sayfa, 1);
    return l.empty() ? json() : l.front();
}

// Every byte value, the drawer pulse and the ESC/POS cut: a driver or a text conversion on
// the way would change some of them.
std::string fisBaytlari() {
    std::string s = "\x1b@Fi\xc5\x9f 1\n";
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += std::string("\x1b\x70\x00\x19\xfa", 5);
    s += "\x1d" "V\x00";
    return s;
}

std::vector<DenemeYazici> dukkan() {
    return {{"Fis", false, false, true}, {turkce}, {"Durgun", false, true}};
}

}  // namespace

TEST(Yazici, ListedeAdVarsayilanVeDurum) {
    CupsDeneme cups(dukkan());
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    json c = iste({{"t", "yazici.liste"}, {"n", 3}});
    ASSERT_TRUE(c.value("ok", false)) << c.dump();
    std::map<std::string, json> adla;
    for (const auto& y : c["veri"]) adla[y.value("ad", "")] = y;
    ASSERT_EQ(adla.size(), 3u) << c.dump();
    EXPECT_EQ(adla["Fis"], (json{{"ad", "Fis"}, {"varsayilan", true}, {"durum", "hazır"}}));
    EXPECT_EQ(adla[turkce], (json{{"ad", turkce}, {"varsayilan", false}, {"durum", "hazır"}}));
    EXPECT_EQ(adla["Durgun"], (json{{"ad", "Durgun"}, {"varsayilan", false}, {"durum", "duraklatıldı"}}));
}

TEST(Yazici, HamBaytlarAdliVeVarsayilanYaziciyaAynenGider) {
    CupsDeneme cups(dukkan());
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    const std::string veri = fisBaytlari();
    struct D {
        json yazici;
        std::string hedef;
    };
    const D tablo[] = {{turkce, turkce}, {nullptr, "Fis"}, {"", "Fis"}, {42, "Fis"}};
    std::map<std::string, std::size_t> beklenen;
    for (const auto& d : tablo) {
        json m{{"t", "yazici.ham"}, {"n", 1}, {"b64", base64(veri)}};
        if (!d.yazici.is_null()) m["yazici"] = d.yazici;
        json c = iste(m);
        EXPECT_EQ(c, (json{{"n", 1}, {"ok", true}, {"veri", true}})) << m.dump();
        auto& dl = cups.dinleyici(d.hedef);
        ASSERT_TRUE(dl.bekle(++beklenen[d.hedef], isSuresi)) << m.dump() << cups.hataGunlugu();
        EXPECT_EQ(dl.isler().back(), veri) << m.dump();
    }
    EXPECT_EQ(cups.dinleyici("Durgun").isler().size(), 0u);
}

TEST(Yazici, BilinmeyenDuraklatilmisVeBozukIstekIsBirakmaz) {
    CupsDeneme cups(dukkan());
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    struct D {
        json m;
        std::string hata;
    };
    const D tablo[] = {
        {{{"yazici", "Salon_Yazicisi"}, {"b64", "QQ=="}}, "Yazıcı bulunamadı: Salon_Yazicisi"},
        {{{"yazici", "Mutfak_Yazicisi"}, {"b64", "QQ=="}}, "Yazıcı bulunamadı: Mutfak_Yazicisi"},
        {{{"yazici", "Durgun"}, {"b64", "QQ=="}}, "Yazıcı duraklatılmış: Durgun"},
        {{{"yazici", "Fis"}, {"b64", "QQ="}}, "geçersiz base64 verisi: 3. baytta"},
    };
    for (const auto& d : tablo) {
        json m = d.m;
        m["t"] = "yazici.ham";
        m["n"] = 5;
        EXPECT_EQ(iste(m), (json{{"n", 5}, {"ok", false}, {"hata", d.hata}})) << m.dump();
    }
    // The daemon never saw a job, so nothing waits in the paused queue to come out later.
    EXPECT_EQ(cups.isListesi(), "");
    for (const char* ad : {"Fis", "Durgun"}) EXPECT_EQ(cups.dinleyici(ad).isler().size(), 0u) << ad;
}

TEST(Yazici, VarsayilanYoksaVeHizmetYoksaTurkceHata) {
    {
        CupsDeneme cups({{"Fis"}});
        ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
        EXPECT_EQ(iste({{"t", "yazici.ham"}, {"n", 2}, {"b64", "QQ=="}}),
                  (json{{"n", 2}, {"ok", false}, {"hata", std::string(varsayilanYokHatasi)}}));
        EXPECT_EQ(cups.isListesi(), "");
    }
    // The daemon is gone and its port closed.
    test::GeciciKlasor k;
    test::OrtamKoru sunucu("CUPS_SERVER", "127.0.0.1:1");
    test::OrtamKoru kok("CUPS_SERVERROOT", k.yol());
    const json hizmetYok{{"ok", false}, {"hata", "Yazdırma hizmeti (CUPS) çalışmıyor"}};
    json c = iste({{"t", "yazici.liste"}, {"n", 1}});
    c.erase("n");
    EXPECT_EQ(c, hizmetYok);
    c = iste({{"t", "yazici.ham"}, {"n", 1}, {"yazici", "Fis"}, {"b64", "QQ=="}});
    c.erase("n");
    EXPECT_EQ(c, hizmetYok);
}

TEST(Yazici, ArdArdaGonderilenIslerSiraylaVarir) {
    CupsDeneme cups(dukkan());
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    SayfaKaydi sayfa;
    // The first is the slow one to take apart, so tasks running side by side would let the
    // second reach the daemon first.
    const std::string buyuk(2 << 20, 'A'), fis = fisBaytlari(), cekmece("\x1b\x70\x00\x19\xfa", 5);
    sayfaIletisiGorev(json{{"t", "yazici.ham"}, {"n", 1}, {"b64", base64(buyuk)}}.dump(), {});
    sayfaIletisiGorev(json{{"t", "yazici.ham"}, {"n", 2}, {"b64", base64(fis)}}.dump(), {});
    sayfaIletisiGorev(json{{"t", "yazici.ham"}, {"n", 3}, {"b64", base64(cekmece)}}.dump(), {});
    auto l = yanitlar(sayfa, 3);
    ASSERT_EQ(l.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(l[i], (json{{"n", i + 1}, {"ok", true}, {"veri", true}}));
    auto& dl = cups.dinleyici("Fis");
    ASSERT_TRUE(dl.bekle(3, isSuresi)) << cups.hataGunlugu();
    EXPECT_EQ(dl.isler(), (std::vector<std::string>{buyuk, fis, cekmece}));
}

TEST(SayfaYazdirma, AlanlarOkunurAkilDisiOlculerReddedilir) {
    struct D {
        json m;
        std::optional<SayfaYazdirma> istek;  // absent: refused
        std::string hata;
    };
    const D tablo[] = {
        {json::object(), SayfaYazdirma{}, ""},
        {{{"yazici", turkce}, {"genislikMm", 80}, {"kenarMm", 3}, {"kopya", 2}, {"arkaPlan", true}},
         SayfaYazdirma{turkce, 80, 0, 3.0, 2, true}, ""},
        {{{"genislikMm", 210}, {"yukseklikMm", 297}, {"kopya", 0.7}}, SayfaYazdirma{"", 210, 297, {}, 1, false}, ""},
        // wrong kinds count as absent
        {{{"yazici", 3}, {"genislikMm", "80"}, {"arkaPlan", "evet"}, {"kopya", "2"}}, SayfaYazdirma{}, ""},
        {{{"genislikMm", -80}}, {}, "Geçersiz kağıt genişliği (mm)"},
        {{{"genislikMm", 5}}, {}, "Geçersiz kağıt genişliği (mm)"},
        {{{"genislikMm", 80}, {"yukseklikMm", 5000}}, {}, "Geçersiz kağıt yüksekliği (mm)"},
        {{{"yukseklikMm", 100}}, {}, "Kağıt yüksekliği genişlikle birlikte verilmeli"},
        {{{"genislikMm", 58}, {"kenarMm", 29}}, {}, "Geçersiz kenar boşluğu (mm)"},
        {{{"kenarMm", -1}}, {}, "Geçersiz kenar boşluğu (mm)"},
        {{{"kopya", 1000}}, {}, "Geçersiz kopya sayısı"},
    };
    for (const auto& d : tablo) {
        auto r = sayfaYazdirmaOku(d.m);
        if (d.istek) {
            ASSERT_TRUE(r) << d.m.dump() << r.error().metin;
            EXPECT_EQ(*r, *d.istek) << d.m.dump();
        } else {
            ASSERT_FALSE(r) << d.m.dump();
            EXPECT_EQ(r.error().metin, d.hata) << d.m.dump();
        }
    }
    EXPECT_EQ(ruloYuksekligiMm(100, 4), 108 + ruloPayiMm);
    EXPECT_EQ(ruloYuksekligiMm(1, 0), enKisaRuloMm);
    EXPECT_EQ(ruloYuksekligiMm(1e9, 0), enUzunRuloMm);
}

TEST(SayfaYazdirma, PencereYoksaHataVeIstekPencereyeAynenGider) {
    SayfaKaydi sayfa;
    sayfaIletisi(R"({"t":"yazdir","n":4,"genislikMm":80})", {});
    std::vector<SayfaYazdirma> gelen;
    auto eski = sayfaYazdirKancasi.ayarla([&](const SayfaYazdirma& s) -> Sonuc<void> {
        gelen.push_back(s);
        if (s.yazici == "Yok") return hata("Yazıcı bulunamadı: Yok");
        return {};
    });
    sayfaIletisi(R"({"t":"yazdir","n":5,"yazici":"Mutfak_Yazıcısı","genislikMm":58,"kenarMm":2})", {});
    sayfaIletisi(R"({"t":"yazdir","n":6,"yazici":"Yok"})", {});
    sayfaIletisi(R"({"t":"yazdir","n":7,"genislikMm":1})", {});
    sayfaYazdirKancasi.ayarla(eski);
    auto l = yanitlar(sayfa, 4);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], (json{{"n", 4}, {"ok", false}, {"hata", std::string(sayfaYazdirmaYokHatasi)}}));
    EXPECT_EQ(l[1], (json{{"n", 5}, {"ok", true}, {"veri", true}}));
    EXPECT_EQ(l[2], (json{{"n", 6}, {"ok", false}, {"hata", "Yazıcı bulunamadı: Yok"}}));
    EXPECT_EQ(l[3], (json{{"n", 7}, {"ok", false}, {"hata", "Geçersiz kağıt genişliği (mm)"}}));
    // What the page asked for reaches the window as it was read; a refused request does not.
    SayfaYazdirma yok;
    yok.yazici = "Yok";
    EXPECT_EQ(gelen, (std::vector<SayfaYazdirma>{{turkce, 58, 0, 2.0, 1, false}, yok}));
}
