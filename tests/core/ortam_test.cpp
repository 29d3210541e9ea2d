// Folders, program log and the state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
using kavlen::test::dosyaIcerigi;

namespace {

void yaz(const std::string& y, const std::string& icerik) {
    std::ofstream f(yol(y), std::ios::binary);
    f << icerik;
}

using VeriKlasoru = test::VeriKlasoru;

// Records what the user would be told about failed writes, and forgets at the end that it was told.
class YazmaHatalari {
public:
    YazmaHatalari() {
        kayitHatalariniUnut();
        onceki_ = kayitHatasiBildirici.ayarla([this](const std::string& m) {
            std::lock_guard l(m_);
            metinler_.push_back(m);
        });
    }
    ~YazmaHatalari() {
        kayitHatasiBildirici.ayarla(onceki_);
        kayitHatalariniUnut();
    }
    std::vector<std::string> hepsi() {
        std::lock_guard l(m_);
        return metinler_;
    }

private:
    std::mutex m_;
    std::vector<std::string> metinler_;
    std::function<void(const std::string&)> onceki_;
};

}  // namespace

TEST(Durum, DosyaBicimiBaytBayt) {
    Durum d;
    d.Kiosk = false;
    d.Port = 47812;
    EXPECT_EQ(durumMetni(d), "{\n \"kiosk\": false,\n \"port\": 47812\n}");
    EXPECT_EQ(durumMetni(Durum{}), "{}");
    Durum tam{"2025-03-01T14:05:09+03:00", "2025-03-01T10:00:00Z", true, false, true, 8080, "6.2.0", "6.2.1"};
    EXPECT_EQ(durumMetni(tam),
              "{\n \"servis_bitis\": \"2025-03-01T14:05:09+03:00\",\n \"son_guncelleme_denetim\": \"2025-03-01T10:00:00Z\","
              "\n \"kiosk\": true,\n \"tam_ekran\": false,\n \"tam_ekran_baslat\": true,\n \"port\": 8080,"
              "\n \"son_surum\": \"6.2.0\",\n \"reddedilen_surum\": \"6.2.1\"\n}");
    EXPECT_EQ(durumCoz(durumMetni(tam)), tam);
}

TEST(Durum, HosgorulOkuma) {
    struct D { const char* metin; Durum beklenen; };
    Durum portsuz;
    portsuz.Kiosk = true;
    Durum yanlisKiosk;
    yanlisKiosk.Port = 5;
    Durum buyukHarfli;
    buyukHarfli.ServisBitis = "x";
    buyukHarfli.TamEkrBaslat = false;
    const D tablo[] = {
        {R"({"port": "abc", "kiosk": true})", portsuz},
        {R"({"kiosk": "true", "port": 5, "bilinmeyen": 1})", yanlisKiosk},
        {R"({"SERVIS_BITIS": "x", "Tam_Ekran_Baslat": false})", buyukHarfli},
        {R"({"kiosk": null})", Durum{}},
        {R"({"port": 1.5})", Durum{}},
        {"bozuk", Durum{}},
        {"[1,2]", Durum{}},
        {"", Durum{}},
    };
    for (const auto& d : tablo) EXPECT_EQ(durumCoz(d.metin), d.beklenen) << d.metin;
}

TEST(Durum, YazOkuVeKioskYanlisKorunur) {
    VeriKlasoru v;
    EXPECT_EQ(durumOku(), Durum{});  // no file
    Durum d;
    d.Kiosk = false;
    ASSERT_TRUE(durumYaz(d));
    EXPECT_EQ(durumOku().Kiosk, std::optional<bool>(false));
    EXPECT_FALSE(dosyaVar(durumDosyasi() + ".tmp"));
    // Damaged, the file gives the last record written (kept beside it at each write).
    yaz(durumDosyasi(), "{bozuk");
    EXPECT_EQ(durumOku().Kiosk, std::optional<bool>(false));
    ASSERT_TRUE(durumGuncelle([](Durum& x) { x.Port = 9; }));
    EXPECT_EQ(dosyaIcerigi(durumDosyasi()), "{\n \"kiosk\": false,\n \"port\": 9\n}");
}

// A damaged state file (cut off, emptied, written over) is kept aside under a name of its own
// and the last good record comes back from the copy kept at every write, the remembered port
// with it; without a good copy the settings fall back to their defaults. A wrong kind in one
// key is no damage. Both the reader and the updater mend it.
TEST(Durum, BozukDosyaSaklanirSonIyiKopyaDoner) {
    struct D {
        const char* ne;
        const char* bozuk;
        const char* yedek;  // null: the copy as written; "": no copy
        bool guncelleyerek;
    };
    const D tablo[] = {
        {"cut off", "{\n \"kiosk\": false,\n \"po", nullptr, false},
        {"emptied", "", nullptr, false},
        {"not an object", "[1,2]", nullptr, false},
        {"found by an update", "\x01\x02", nullptr, true},
        {"no copy", "{bozuk", "", false},
        {"the copy damaged too", "{bozuk", "{x", false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        VeriKlasoru v;
        Durum iyi;
        iyi.Kiosk = false;
        iyi.Port = 41015;
        ASSERT_TRUE(durumYaz(iyi));
        const std::string yedek = durumDosyasi() + ".yedek";
        ASSERT_EQ(dosyaIcerigi(yedek), durumMetni(iyi)) << "a copy is kept at each write";
        if (d.yedek && !*d.yedek) fs::remove(yol(yedek));
        else if (d.yedek) yaz(yedek, d.yedek);
        yaz(durumDosyasi(), d.bozuk);

        const bool doner = !d.yedek;
        Durum beklenen = doner ? iyi : Durum{};
        if (d.guncelleyerek) {
            ASSERT_TRUE(durumGuncelle([](Durum& x) { x.ServisBitis = "2027-01-01T00:00:00Z"; }));
            beklenen.ServisBitis = "2027-01-01T00:00:00Z";
        }
        EXPECT_EQ(durumOku(), beklenen);
        std::vector<std::string> kenar;
        for (const auto& e : fs::directory_iterator(yol(v.yol())))
            if (yolMetni(e.path().filename()).starts_with("durum.json.bozuk-")) kenar.push_back(yolMetni(e.path()));
        ASSERT_EQ(kenar.size(), 1u);
        EXPECT_EQ(dosyaIcerigi(kenar[0]), d.bozuk) << "the damaged file is kept as it was";
        const std::string g = v.gunlukMetni();
        EXPECT_NE(g.find("program ayarlarının dosyası bozuk bulundu, " + yolMetni(yol(kenar[0]).filename()) +
                         " olarak saklandı; " +
                         (doner ? "son iyi kopyasından geri yüklendi" : "iyi kopyası yok, ayarlar varsayılana döndü")),
                  std::string::npos)
            << g;
        if (doner) {
            EXPECT_EQ(durumCoz(dosyaIcerigi(durumDosyasi())), beklenen) << "the file holds the record again";
        }
        // Mended once: later reads find nothing to mend.
        EXPECT_EQ(durumOku(), beklenen);
        EXPECT_EQ(v.gunlukMetni(), g);
    }

    // Wrong kinds in single keys are read as the rules say, the file left alone.
    VeriKlasoru v;
    yaz(durumDosyasi(), R"({"port": "abc", "kiosk": true})");
    EXPECT_EQ(durumOku().Kiosk, std::optional<bool>(true));
    EXPECT_EQ(dosyaIcerigi(durumDosyasi()), R"({"port": "abc", "kiosk": true})");
    EXPECT_EQ(v.gunlukMetni().find("bozuk"), std::string::npos);

    // Of the damaged files kept, the newest five stay.
    for (int i = 0; i < 7; ++i) yaz(durumDosyasi() + ".bozuk-2020010" + std::to_string(i) + "-000000", "x");
    yaz(durumDosyasi(), "{bozuk");
    (void)durumOku();
    std::vector<std::string> kalan;
    for (const auto& e : fs::directory_iterator(yol(v.yol())))
        if (yolMetni(e.path().filename()).starts_with("durum.json.bozuk-")) kalan.push_back(yolMetni(e.path().filename()));
    std::sort(kalan.begin(), kalan.end());
    ASSERT_EQ(kalan.size(), 5u);
    EXPECT_EQ(kalan[0], "durum.json.bozuk-20200103-000000");
    EXPECT_FALSE(kalan[4].starts_with("durum.json.bozuk-2020")) << "the one just kept is among them";
}

// Another process may rewrite the file in place, to the same length, within the same clock
// tick: every read still gives what the file holds now. Each data folder has its own file.
TEST(Durum, DisaridanDegisiklikSonrakiOkumadaGorunur) {
    VeriKlasoru v;
    const std::string ilkDosya = durumDosyasi();
    const char* metinler[] = {
        R"({"servis_bitis": "2027-01-01T00:00:00Z"})",
        R"({"servis_bitis": "2027-01-02T00:00:00Z"})",
        R"({"servis_bitis": "2027-01-02T00:00:00Z", "kiosk": true})",
        "{bozuk",
        R"({"servis_bitis": "2027-01-01T00:00:00Z"})",
    };
    for (const char* m : metinler) {
        yaz(durumDosyasi(), m);
        EXPECT_EQ(durumOku(), durumCoz(m)) << m;
    }
    {
        VeriKlasoru baska("-veri-baska");
        EXPECT_EQ(durumOku(), Durum{});
        yaz(durumDosyasi(), R"({"port": 7})");
        EXPECT_EQ(durumOku().Port, 7);
    }
    ASSERT_EQ(durumDosyasi(), ilkDosya);
    EXPECT_EQ(durumOku().ServisBitis, "2027-01-01T00:00:00Z");
    fs::remove(yol(durumDosyasi()));
    EXPECT_EQ(durumOku(), Durum{});
}

TEST(Durum, YazmaHatasiDosyayaDokunmaz) {
    VeriKlasoru v;
    YazmaHatalari h;
    Durum d;
    d.Port = 1;
    ASSERT_TRUE(durumYaz(d));
    // A folder in the temporary file's place makes the write fail.
    fs::create_directories(yol(durumDosyasi() + ".tmp"));
    d.Port = 2;
    EXPECT_FALSE(durumYaz(d));
    EXPECT_EQ(durumOku().Port, 1);
    ASSERT_EQ(h.hepsi().size(), 1u);
    EXPECT_TRUE(h.hepsi()[0].starts_with("Program ayarları kaydedilemedi (")) << h.hepsi()[0];
}

// The temporary file of a write that failed at the replace step does not stay behind, and
// the user hears of it once however often it fails.
TEST(Durum, DegistirilemeyenDosyaGeciciBirakmazVeBirKezSoylenir) {
    VeriKlasoru v;
    YazmaHatalari h;
    // A folder with something in it where the state file should go cannot be replaced.
    fs::create_directories(yol(durumDosyasi() + "/icinde"));
    for (int i = 1; i <= 3; ++i) {
        Durum d;
        d.Port = i;
        EXPECT_FALSE(durumYaz(d));
        EXPECT_FALSE(durumGuncelle([](Durum& x) { x.Port += 1; }));
        EXPECT_FALSE(fs::exists(yol(durumDosyasi() + ".tmp"))) << i;
    }
    ASSERT_EQ(h.hepsi().size(), 1u);
    EXPECT_NE(h.hepsi()[0].find(durumDosyasi()), std::string::npos) << h.hepsi()[0];
    EXPECT_NE(h.hepsi()[0].find("Diskte yer açın"), std::string::npos) << h.hepsi()[0];
}

TEST(Durum, EszamanliGuncellemelerKaybolmaz) {
    VeriKlasoru v;
    constexpr int iplik = 8, tur = 40;
    std::vector<std::thread> t;
    for (int i = 0; i < iplik; ++i)
        t.emplace_back([&, i] {
            for (int k = 0; k < tur; ++k)
                (void)durumGuncelle([&](Durum& d) {
                    d.Port += 1;
                    if (i == 0) d.Kiosk = true;
                });
        });
    for (auto& x : t) x.join();
    Durum d = durumOku();
    EXPECT_EQ(d.Port, iplik * tur);
    EXPECT_EQ(d.Kiosk, std::optional<bool>(true));
}

// Readers side by side with writers: every write goes through (on Windows a reader's open file
// would make the replacing rename fail), and no reader sees the state go back or vanish.
TEST(Durum, OkurlarYazanlariEngellemez) {
    VeriKlasoru v;
    Durum ilk;
    ilk.Port = 1;
    ASSERT_TRUE(durumYaz(ilk));
    constexpr int yazan = 4, okuyan = 4, tur = 40;
    std::atomic<int> basarisiz{0}, geriGiden{0}, bitenYazan{0};
    std::vector<std::thread> t;
    for (int i = 0; i < yazan; ++i)
        t.emplace_back([&] {
            for (int k = 0; k < tur; ++k)
                if (!durumGuncelle([](Durum& d) { d.Port += 1; })) ++basarisiz;
            ++bitenYazan;
        });
    for (int i = 0; i < okuyan; ++i)
        t.emplace_back([&] {
            long long son = 1;
            while (bitenYazan.load() < yazan) {
                long long p = durumOku().Port;
                if (p < son) ++geriGiden;
                son = std::max(son, p);
            }
        });
    for (auto& x : t) x.join();
    EXPECT_EQ(basarisiz.load(), 0);
    EXPECT_EQ(geriGiden.load(), 0);
    EXPECT_EQ(durumOku().Port, 1 + yazan * tur);
}

TEST(Gunluk, SatirBicimiVeAyDonumu) {
    VeriKlasoru v;
    std::tm once{};
    once.tm_year = 2025 - 1900; once.tm_mon = 0; once.tm_mday = 31;
    once.tm_hour = 23; once.tm_min = 59; once.tm_sec = 59; once.tm_isdst = -1;
    std::tm sonra = once;
    sonra.tm_mon = 1; sonra.tm_mday = 1; sonra.tm_hour = 0; sonra.tm_min = 0; sonra.tm_sec = 0;
    auto t1 = std::chrono::system_clock::from_time_t(std::mktime(&once));
    auto t2 = std::chrono::system_clock::from_time_t(std::mktime(&sonra));
    gunlukYaz("ocak", t1);
    gunlukYaz("şubat\nikinci satır", t2);
    std::string ocak = yolBirlestir({v.yol(), "gunluk", "2025-01.log"});
    std::string subat = yolBirlestir({v.yol(), "gunluk", "2025-02.log"});
    EXPECT_EQ(dosyaIcerigi(ocak), "2025-01-31 23:59:59 ocak\n");
    EXPECT_EQ(dosyaIcerigi(subat), "2025-02-01 00:00:00 şubat\nikinci satır\n");
    EXPECT_EQ(sonGunluk(yolBirlestir({v.yol(), "gunluk"})), subat);
}

TEST(Gunluk, BicimFiilleri) {
    EXPECT_EQ(bicimle("%s %s başlatıldı (%s)", {"MEROX Masaüstü", "6.2.0", "Linux"}),
              "MEROX Masaüstü 6.2.0 başlatıldı (Linux)");
    EXPECT_EQ(bicimle("güncelleme var: %s (indirilebilir=%v)", {"6.3.0", false}),
              "güncelleme var: 6.3.0 (indirilebilir=false)");
    EXPECT_EQ(bicimle("%d. kez, %v, 100%%", {2, Hata{"bozuk"}}), "2. kez, bozuk, 100%");
}

// A log that cannot be written does not stop the program; the user hears of it once, with the
// cause.
TEST(Gunluk, YazilamayincaDuserVeBirKezSoylenir) {
    test::GeciciKlasor k;
    test::VeriKoru yok(yolBirlestir({k.yol(), "yok"}));
    YazmaHatalari h;
    gunluk("kaybolur %d", 1);
    gunluk("kaybolur %d", 2);
    EXPECT_FALSE(dosyaVar(test::etkinYerler().veri));
    ASSERT_EQ(h.hepsi().size(), 1u);
    EXPECT_TRUE(h.hepsi()[0].starts_with("Program günlüğü yazılamadı (")) << h.hepsi()[0];
    EXPECT_NE(h.hepsi()[0].find("dosya ya da klasör yok"), std::string::npos) << h.hepsi()[0];
}

TEST(Gunluk, KuyrukVeSonGunluk) {
    test::GeciciKlasor k;
    auto dosya = [&](const char* ad, int n, const char* son) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += "satır " + std::to_string(i) + "\n";
        s += son;
        std::string y = yolBirlestir({k.yol(), ad});
        yaz(y, s);
        return y;
    };
    std::string bes = dosya("a.txt", 500, "");
    std::string kuyruk500 = kuyruk(bes, 120);
    EXPECT_TRUE(basliyor(kuyruk500, "satır 381\n"));
    EXPECT_TRUE(bitiyor(kuyruk500, "\nsatır 500"));
    EXPECT_EQ(std::count(kuyruk500.begin(), kuyruk500.end(), '\n'), 119);
    std::string elli = dosya("b.txt", 50, "\n\n\n");
    std::string k50 = kuyruk(elli, 120);
    EXPECT_TRUE(basliyor(k50, "satır 1\n"));
    EXPECT_TRUE(bitiyor(k50, "\nsatır 50"));
    EXPECT_EQ(std::count(k50.begin(), k50.end(), '\n'), 49);
    EXPECT_EQ(kuyruk(dosya("c.txt", 0, ""), 5), "");
    EXPECT_EQ(kuyruk(dosya("d.txt", 0, "x\r\ny\r\n"), 1), "y\r");
    EXPECT_EQ(kuyruk("", 5), "");
    EXPECT_EQ(kuyruk(yolBirlestir({k.yol(), "yok.txt"}), 5), "");
    EXPECT_EQ(sonGunluk(k.yol()), "");
    dosya("2025-01.log", 1, "");
    dosya("2025-02.log", 1, "");
    EXPECT_EQ(sonGunluk(k.yol()), yolBirlestir({k.yol(), "2025-02.log"}));
    EXPECT_EQ(sonGunluk(yolBirlestir({k.yol(), "yok"})), "");
}

TEST(Klasorler, YolBirlestirmeVeTemizleme) {
    EXPECT_EQ(yolBirlestir({"a", "b"}), yolMetni(yol("a") / "b"));
    EXPECT_EQ(yolTemizle("a//b/"), yolMetni(yol("a") / "b"));
    EXPECT_EQ(yolBirlestir({"a/", "/b"}), yolMetni(yol("a") / "b"));
}

TEST(Klasorler, GomuluGorunumProfiliAdiylaTaninir) {
    // The diagnostics look for the runtime's crash reports by the name the window gives its profile.
    const Yerler y = Yerler::veriIle(yolBirlestir({"kok", "veri"}));
    for (const char* profil : {"uygulama", "sihirbaz"})
        EXPECT_TRUE(Yerler::webview2ProfiliAdiMi(yolMetni(yol(y.webview2Profili(profil)).filename()))) << profil;
    for (const std::string& baska : {y.webkitProfili("uygulama"), y.tarayiciProfili("uygulama"), y.cokmeKlasoru()})
        EXPECT_FALSE(Yerler::webview2ProfiliAdiMi(yolMetni(yol(baska).filename()))) << baska;
}

TEST(Klasorler, DosyaTamOkunurEksigiVeFazlasiAyriHata) {
    test::GeciciKlasor k;
    std::string ikili;
    for (int i = 0; i < 40000; ++i) ikili += static_cast<char>(i % 256);  // NULs and high bytes, past one read
    yaz(yolBirlestir({k.yol(), "ikili"}), ikili);
    yaz(yolBirlestir({k.yol(), "bos"}), "");
    yaz(yolBirlestir({k.yol(), "on"}), "0123456789");
    struct Vaka {
        const char* ad;
        std::size_t enFazla;
        std::optional<std::string> beklenen;  // nullopt: an error of kind `tur`
        std::optional<HataTuru> tur;
    } vakalar[] = {
        {"ikili", SIZE_MAX, ikili, {}},
        {"bos", SIZE_MAX, std::string(), {}},  // there and empty is not missing
        {"on", 10, "0123456789", {}},
        {"on", 9, std::nullopt, HataTuru::buyuk},
        {"yok", SIZE_MAX, std::nullopt, HataTuru::dosyaAcma},
        {".", SIZE_MAX, std::nullopt, std::nullopt},  // a folder: an error of either kind
    };
    for (const auto& v : vakalar) {
        auto r = dosyaTamOku(yolBirlestir({k.yol(), v.ad}), v.enFazla);
        if (v.beklenen) {
            ASSERT_TRUE(r) << v.ad << ": " << r.error().metin;
            EXPECT_EQ(*r, *v.beklenen) << v.ad;
        } else {
            ASSERT_FALSE(r) << v.ad << " " << v.enFazla;
            EXPECT_FALSE(r.error().metin.empty());
            if (v.tur) {
                EXPECT_EQ(r.error().tur, *v.tur) << v.ad << " " << v.enFazla;
            }
        }
    }
}

namespace {

std::chrono::system_clock::time_point ayinOnBesi(int yil, int ay) {
    std::tm t{};
    t.tm_year = yil - 1900;
    t.tm_mon = ay - 1;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

int satirSayisi(const std::string& metin, const std::string& parca) {
    int n = 0;
    for (auto& s : bol(metin, '\n'))
        if (s.find(parca) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST(Gunluk, OnIkiAydanEskiAylarSilinir) {
    VeriKlasoru v;
    const std::string k = yolBirlestir({v.yol(), "gunluk"});
    struct Dosya {
        const char* ad;
        bool kalir;
    };
    // "Now" is December 2026: the month itself and the twelve before it stay.
    const Dosya tablo[] = {
        {"2026-12.log", true},  {"2026-01.log", true},  {"2025-12.log", true},
        {"2025-11.log", false}, {"2024-06.log", false}, {"1999-01.log", false},
        {"2027-01.log", true},  // a clock set back leaves a later month alone
        {"notlar.txt", true},   {"2025-11.log.yedek", true}, {"2025-13.log", true},
        {"abcd-ef.log", true},  {"2025-1.log", true},
    };
    for (const auto& d : tablo) yaz(yolBirlestir({k, d.ad}), "x\n");
    eskiGunlukleriSil(k, ayinOnBesi(2026, 12));
    for (const auto& d : tablo) EXPECT_EQ(fs::exists(yol(yolBirlestir({k, d.ad}))), d.kalir) << d.ad;
}

TEST(Gunluk, BaslangictaEskiAylarSilinir) {
    test::GeciciKlasor k("-veri");
    std::optional<test::OrtamKoru> ortam(std::in_place, "KAVLEN_VERI", k.yol());
    fs::create_directories(yol(yolBirlestir({k.yol(), "gunluk"})));
    auto simdi = std::chrono::system_clock::now();
    std::string eski = gunlukDosyasi(simdi - std::chrono::hours(24 * 400));
    std::string bu = gunlukDosyasi(simdi);
    eski = yolBirlestir({k.yol(), "gunluk", yolMetni(yol(eski).filename())});
    bu = yolBirlestir({k.yol(), "gunluk", yolMetni(yol(bu).filename())});
    yaz(eski, "eski\n");
    yaz(bu, "bu\n");
    auto r = klasorleriHazirla();
    ortam.reset();
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(r->veri, k.yol());
    EXPECT_FALSE(fs::exists(yol(eski)));
    EXPECT_TRUE(fs::exists(yol(bu)));
}

TEST(Gunluk, AyniHataSerisiBirKezSayisiylaYazilir) {
    VeriKlasoru v;
    {
        GunlukSerisi seri(std::chrono::minutes(1));
        for (int i = 0; i < 500; ++i) seri.yaz("PHP sunucusu başlatılamadı: %s", "yok");
        std::string g = dosyaIcerigi(gunlukDosyasi(std::chrono::system_clock::now()));
        EXPECT_EQ(satirSayisi(g, "PHP sunucusu başlatılamadı: yok"), 1) << g;
        // Another failure ends the streak with its count and begins its own.
        seri.yaz("yerel sunucu portu 5 kullanılamıyor");
        seri.yaz("yerel sunucu portu 5 kullanılamıyor");
        g = dosyaIcerigi(gunlukDosyasi(std::chrono::system_clock::now()));
        EXPECT_EQ(satirSayisi(g, "art arda 500 kez: PHP sunucusu başlatılamadı: yok"), 1) << g;
        EXPECT_EQ(satirSayisi(g, "portu 5 kullanılamıyor"), 1) << g;
    }
    // The end of its life ends the streak too.
    std::string g = dosyaIcerigi(gunlukDosyasi(std::chrono::system_clock::now()));
    EXPECT_EQ(satirSayisi(g, "art arda 2 kez: yerel sunucu portu 5 kullanılamıyor"), 1) << g;

    // A single failure has no count line; a quiet period ends a streak.
    GunlukSerisi kisa(std::chrono::milliseconds(30));
    kisa.yaz("tek");
    kisa.bitir();
    kisa.yaz("iki");
    kisa.yaz("iki");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    kisa.yokla();
    kisa.yaz("iki");
    g = dosyaIcerigi(gunlukDosyasi(std::chrono::system_clock::now()));
    EXPECT_EQ(satirSayisi(g, "kez: tek"), 0) << g;
    EXPECT_EQ(satirSayisi(g, "art arda 2 kez: iki"), 1) << g;
    EXPECT_EQ(satirSayisi(g, " iki"), 3) << g;  // two streaks, one count
}

TEST(Durum, KapsamIcindeDosyaBirKezOkunur) {
    VeriKlasoru v;
    Durum ilk;
    ilk.Kiosk = true;
    ASSERT_TRUE(durumYaz(ilk));
    {
        DurumOkumaKapsami kapsam;
        EXPECT_EQ(durumOku().Kiosk, true);
        // A change from outside (the service panel) during one request is seen by the next.
        yaz(durumDosyasi(), "{\"kiosk\": false}");
        EXPECT_EQ(durumOku().Kiosk, true);
        // Our own write is seen at once.
        ASSERT_TRUE(durumGuncelle([](Durum& d) { d.Port = 7; }));
        EXPECT_EQ(durumOku().Port, 7);
        EXPECT_EQ(durumOku().Kiosk, false);
        std::optional<bool> baskaIs;
        std::thread([&] { baskaIs = durumOku().Kiosk; }).join();
        EXPECT_EQ(baskaIs, false);
    }
    yaz(durumDosyasi(), "{\"kiosk\": true}");
    EXPECT_EQ(durumOku().Kiosk, true);
}
