// Folders, program log and the state file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

std::string oku(const std::string& y) {
    std::ifstream f(yol(y), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void yaz(const std::string& y, const std::string& icerik) {
    std::ofstream f(yol(y), std::ios::binary);
    f << icerik;
}

using VeriKlasoru = test::VeriKlasoru;

}  // namespace

TEST(Durum, DosyaBicimiBaytBayt) {
    Durum d;
    d.Kiosk = false;
    d.Port = 47812;
    EXPECT_EQ(durumMetni(d), "{\n \"kiosk\": false,\n \"port\": 47812\n}");
    EXPECT_EQ(durumMetni(Durum{}), "{}");
    Durum tam{"2025-03-01T14:05:09+03:00", "2025-03-01T10:00:00Z", true, false, true, 8080};
    EXPECT_EQ(durumMetni(tam),
              "{\n \"servis_bitis\": \"2025-03-01T14:05:09+03:00\",\n \"son_guncelleme_denetim\": \"2025-03-01T10:00:00Z\","
              "\n \"kiosk\": true,\n \"tam_ekran\": false,\n \"tam_ekran_baslat\": true,\n \"port\": 8080\n}");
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
    yaz(durumDosyasi(), "{bozuk");
    EXPECT_EQ(durumOku(), Durum{});
    ASSERT_TRUE(durumGuncelle([](Durum& x) { x.Port = 9; }));
    EXPECT_EQ(oku(durumDosyasi()), "{\n \"port\": 9\n}");
}

TEST(Durum, YazmaHatasiDosyayaDokunmaz) {
    VeriKlasoru v;
    Durum d;
    d.Port = 1;
    ASSERT_TRUE(durumYaz(d));
    // A folder in the temporary file's place makes the write fail.
    fs::create_directories(yol(durumDosyasi() + ".tmp"));
    d.Port = 2;
    EXPECT_FALSE(durumYaz(d));
    EXPECT_EQ(durumOku().Port, 1);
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
    EXPECT_EQ(oku(ocak), "2025-01-31 23:59:59 ocak\n");
    EXPECT_EQ(oku(subat), "2025-02-01 00:00:00 şubat\nikinci satır\n");
    EXPECT_EQ(sonGunluk(yolBirlestir({v.yol(), "gunluk"})), subat);
}

TEST(Gunluk, BicimFiilleri) {
    EXPECT_EQ(bicimle("%s %s başlatıldı (%s)", {"MEROX Masaüstü", "6.2.0", "Linux"}),
              "MEROX Masaüstü 6.2.0 başlatıldı (Linux)");
    EXPECT_EQ(bicimle("güncelleme var: %s (indirilebilir=%v)", {"6.3.0", false}),
              "güncelleme var: 6.3.0 (indirilebilir=false)");
    EXPECT_EQ(bicimle("%d. kez, %v, 100%%", {2, Hata{"bozuk"}}), "2. kez, bozuk, 100%");
}

TEST(Gunluk, KlasorYokkenSessizceDuser) {
    test::GeciciKlasor k;
    test::VeriKoru yok(yolBirlestir({k.yol(), "yok"}));
    gunluk("kaybolur %d", 1);
    EXPECT_FALSE(dosyaVar(veriKlasoru));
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
