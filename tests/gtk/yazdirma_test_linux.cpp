// Page printing from the real WebKitGTK window to a real CUPS daemon of the test's own: the
// page's requests and window.print() arrive as PDF jobs of the asked paper, with no dialog.
#include "bridge/cups_deneme.hpp"
#include "core/urun.hpp"
#include "gtk_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;

namespace {

constexpr auto isSuresi = std::chrono::seconds(60);
const std::string turkce = "Mutfak_Yazıcısı";

// Width and height of a PDF's first page in millimetres, read by pdfinfo.
std::pair<double, double> sayfaMm(const std::string& pdf) {
    for (const auto& s : bol(komut("pdfinfo " + tirnak(pdf) + " 2>&1"), '\n')) {
        double g = 0, y = 0;
        if (std::sscanf(s.c_str(), "Page size: %lf x %lf pts", &g, &y) == 2) return {g / 72 * 25.4, y / 72 * 25.4};
    }
    return {0, 0};
}

std::string dosyayaYaz(const GeciciKlasor& k, const std::string& ad, const std::string& icerik) {
    std::string y = k.yol() + "/" + ad;
    dosyaKoy(y, icerik);
    return y;
}

// Every visible named window on the display: the application's window and nothing else.
std::vector<std::string> gorunenPencereler() {
    std::vector<std::string> r;
    for (auto& id : pencereler(".")) r.push_back(kirp(komut("xdotool getwindowname " + id + " 2>/dev/null")));
    return r;
}

}  // namespace

class Yazdirma : public EkranTesti {
protected:
    VeriKlasoru veri;
    GeciciKlasor isler{"-isler"};
};

TEST_F(Yazdirma, SayfaRuloVeAdliYaziciyaDiyalogsuzYazdirilirHatalarTurkce) {
    CupsDeneme cups({{"Fis_80", true, false, true}, {turkce, true}, {"Durgun", true, true}});
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    Uygulama u(json{{"istekler", json::array({
                                          {{"genislikMm", 80}, {"kenarMm", 3}, {"arkaPlan", true}},
                                          {{"yazici", turkce}, {"genislikMm", 58}, {"yukseklikMm", 100}},
                                          {{"yazici", "Durgun"}},
                                          {{"yazici", "Salon_Yazicisi"}},
                                      })}},
               "/fis");
    ASSERT_TRUE(u.hazir());
    std::optional<json> sonuc, liste;
    std::vector<std::string> pencereler;
    pencereyleCalis(u.adres(), [&] {
        sonuc = rapor(u.raporDosyasi, "yazdir", isSuresi);
        liste = rapor(u.raporDosyasi, "yazicilar");
        cups.dinleyici("Fis_80").bekle(1, isSuresi);
        cups.dinleyici(turkce).bekle(1, isSuresi);
        pencereler = gorunenPencereler();
        ekranGoruntusu("yazdirma-pencere");
    });
    ASSERT_TRUE(sonuc) << veri.gunlukMetni();
    EXPECT_EQ(*sonuc, json::parse(R"([{"ok":true},{"ok":true},
        {"ok":false,"hata":"Yazıcı duraklatılmış: Durgun","ad":"NetworkError"},
        {"ok":false,"hata":"Yazıcı bulunamadı: Salon_Yazicisi","ad":"NetworkError"}])"))
        << veri.gunlukMetni();
    ASSERT_TRUE(liste);
    EXPECT_EQ(liste->size(), 3u) << liste->dump();
    // No print dialog came up beside the window.
    EXPECT_EQ(pencereler, std::vector<std::string>{etkinUrun().Ad});

    auto fis = cups.dinleyici("Fis_80").isler();
    auto mutfak = cups.dinleyici(turkce).isler();
    ASSERT_EQ(fis.size(), 1u) << cups.hataGunlugu();
    ASSERT_EQ(mutfak.size(), 1u) << cups.hataGunlugu();
    std::string fisPdf = dosyayaYaz(isler, "fis.pdf", fis[0]);
    auto [g, y] = sayfaMm(fisPdf);
    EXPECT_NEAR(g, 80, 0.5);
    // A roll page is as long as the receipt (a few centimetres), never a sheet.
    EXPECT_GT(y, 40);
    EXPECT_LT(y, 200);
    // All of it on that one page: the last line is not pushed onto a second one.
    EXPECT_NE(komut("pdfinfo " + tirnak(fisPdf)).find("Pages:           1\n"), std::string::npos);
    auto [mg, my] = sayfaMm(dosyayaYaz(isler, "mutfak.pdf", mutfak[0]));
    EXPECT_NEAR(mg, 58, 0.5);
    EXPECT_NEAR(my, 100, 0.5);
    EXPECT_TRUE(cups.dinleyici("Durgun").isler().empty());
    // The receipt as printed, for a person to look at.
    std::string ekran = derlemeKlasoru + "/ekran";
    std::filesystem::create_directories(ekran);
    (void)komut("pdftoppm -png -r 150 -singlefile " + tirnak(fisPdf) + " " + tirnak(ekran + "/fis-80mm"));
    EXPECT_TRUE(std::filesystem::exists(ekran + "/fis-80mm.png"));
}

TEST_F(Yazdirma, KioskteWindowPrintVarsayilanYaziciyaSessizGider) {
    CupsDeneme cups({{"Fis_80", true, false, true}, {turkce, true}});
    ASSERT_TRUE(cups.hazir()) << cups.hataGunlugu();
    Uygulama u(json{{"pencereYazdir", true}}, "/fis");
    ASSERT_TRUE(u.hazir());
    std::vector<std::string> pencereler;
    bool geldi = false;
    pencereyleCalis(pencereAyari(u.adres(), "uygulama", true, true), [&] {
        geldi = cups.dinleyici("Fis_80").bekle(1, isSuresi);
        pencereler = gorunenPencereler();
    });
    ASSERT_TRUE(geldi) << veri.gunlukMetni() << cups.hataGunlugu();
    EXPECT_EQ(pencereler, std::vector<std::string>{etkinUrun().Ad});
    EXPECT_TRUE(cups.dinleyici(turkce).isler().empty());
    auto [g, y] = sayfaMm(dosyayaYaz(isler, "print.pdf", cups.dinleyici("Fis_80").isler().at(0)));
    EXPECT_GT(g, 0);  // the printer's own paper: the daemon's default, A4 here
    EXPECT_NEAR(g, 210, 1);
}
