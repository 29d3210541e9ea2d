#include "server/hazirlik_test_ortak.hpp"

namespace kavlen {
namespace {

constexpr const char* paketAdi = "php-8.3.99-nts-Win32-vs16-x64.zip";

class IndirmeTest : public HazirlikTest {
protected:
    // A release listing naming our package, and the package itself (or what `paketYaniti` says).
    void sitedeYayinla(std::string govde, std::string ozet) {
        paketGovdesi = std::move(govde);
        listeOzeti = std::move(ozet);
        yanitla = [this](const TestIstek& i) {
            if (i.hedef == "/downloads/releases/releases.json") {
                json liste = {{"8.3", {{"nts-vs16-x64", {{"zip", {{"path", paketAdi}, {"sha256", listeOzeti}}}}}}}};
                return TestYanit::metin(200, liste.dump());
            }
            if (i.hedef == std::string("/downloads/releases/") + paketAdi) {
                if (paketYaniti) return paketYaniti(paketGovdesi);
                return TestYanit::metin(200, paketGovdesi);
            }
            return TestYanit::metin(404, "");
        };
    }
    std::string indirilen() { return veri.yol() + "/php-indirilen.zip"; }
    std::string paketGovdesi, listeOzeti;
    std::function<TestYanit(const std::string&)> paketYaniti;
};

TEST_F(IndirmeTest, IndirilenPaketKurulurVeSonraSilinir) {
    std::string p = paket("8.3.99");
    sitedeYayinla(p, buyukHarf(sha256Hex(p)));
    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    ASSERT_EQ(g.hata, "");
    EXPECT_EQ(g.adim, "Bileşenler hazır");
    EXPECT_EQ(dosyaIcerigi(veriPhp("surum.txt")), "8.3.99");
    EXPECT_NE(dosyaIcerigi(veriPhp("php.ini")).find("extension=pdo_sqlite\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(yol(indirilen())));
    EXPECT_NE(logMetni().find("PHP hazır: 8.3.99 sqlite\n"), std::string::npos);

    ASSERT_GE(raporlar.size(), 4u);
    EXPECT_EQ(raporlar.front(), (Rapor{"PHP sürümü denetleniyor", 2}));
    EXPECT_EQ(raporlar[raporlar.size() - 2], (Rapor{"PHP açılıyor", 85}));
    EXPECT_EQ(raporlar.back(), (Rapor{"PHP denetleniyor", 95}));
    int onceki = 5;
    for (std::size_t i = 1; i + 2 < raporlar.size(); ++i) {
        EXPECT_TRUE(basliyor(raporlar[i].adim, "PHP indiriliyor (0 / 0 MB)")) << raporlar[i];
        EXPECT_GE(raporlar[i].yuzde, onceki);
        onceki = raporlar[i].yuzde;
    }
    EXPECT_EQ(onceki, 80);
}

TEST_F(IndirmeTest, BasarisizCalismalardaPaketKalmaz) {
    const std::string iyi = paket("8.3.99");
    struct Vaka {
        const char* ne;
        std::string govde;
        std::string ozet;
        const char* cikti;
        std::string hata;
        bool paketKalir;
    } vakalar[] = {
        {"test run", iyi, sha256Hex(iyi), "8.3.99 SQLITE-YOK", "PHP çalıştırılamadı: 8.3.99 SQLITE-YOK", false},
        {"damaged archive", test::zipYap({{.ad = "php.exe", .veri = "x", .crcBoz = true}}), "", "", "CRC-32", false},
        {"digest", iyi, sha256Hex("başka"), "", "PHP indiriliyor: dosya doğrulanamadı (SHA-256 tutmadı)", false},
        {"cut short", iyi, "", "", "PHP indiriliyor: indirme yarıda kesildi", true},
    };
    for (const auto& v : vakalar) {
        fs::remove_all(yol(veriPhp()));
        fs::remove(yol(indirilen()));
        sitedeYayinla(v.govde, v.ozet);
        paketYaniti = nullptr;
        if (v.paketKalir)
            paketYaniti = [](const std::string& g) {
                TestYanit y = TestYanit::metin(200, g.substr(0, g.size() / 2));
                y.kip = test::GovdeKipi::kesik;
                y.bildirilenBoy = static_cast<long long>(g.size());
                return y;
            };
        test::ortamKoy("KAVLEN_SAHTE_PHP_CIKTI", v.cikti);
        auto r = phpKur(yer);
        ASSERT_FALSE(r) << v.ne;
        EXPECT_NE(r.error().metin.find(v.hata), std::string::npos) << v.ne << ": " << r.error().metin;
        EXPECT_EQ(fs::exists(yol(indirilen())), v.paketKalir) << v.ne;
    }
}

class VcTest : public HazirlikTest {
protected:
    void SetUp() override {
        HazirlikTest::SetUp();
        eskiKok_ = ortamDegiskeni("SystemRoot");
        // A system folder without the runtime, so the installer is fetched and started.
        test::ortamKoy("SystemRoot", sistem.yol());
        test::ortamKoy("KAVLEN_VCREDIST", site.adres("/vs/17/release/vc_redist.x64.exe"));
        // Our stand-in installer is unsigned; the signature test itself is checked below.
        eskiDenetleyici_ = vcImzaDenetleyici.ayarla([this](const std::string& y) {
            denetlenen = y;
            return true;
        });
        const std::string kurulum = sahtePhp();
        yanitla = [kurulum](const TestIstek& i) {
            if (i.hedef == "/vs/17/release/vc_redist.x64.exe") return TestYanit::metin(200, kurulum);
            return TestYanit::metin(404, "");
        };
    }
    void TearDown() override {
        vcImzaDenetleyici.ayarla(eskiDenetleyici_);
        test::ortamKoy("SystemRoot", eskiKok_);
        test::ortamKoy("KAVLEN_VCREDIST", "");
        test::ortamKoy("KAVLEN_SAHTE_KURULUM_KOD", "");
        HazirlikTest::TearDown();
    }
    GeciciKlasor sistem;
    std::string denetlenen;
    std::function<bool(const std::string&)> eskiDenetleyici_;

private:
    std::string eskiKok_;
};

TEST_F(VcTest, EksikseIndirilipKurulur) {
    auto r = vcRuntimeDenetle();
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_TRUE(bitiyor(denetlenen, "vc_redist.x64.exe")) << denetlenen;
    ASSERT_GE(raporlar.size(), 3u);
    EXPECT_EQ(raporlar.front(), (Rapor{"Visual C++ çalışma zamanı indiriliyor", 2}));
    EXPECT_EQ(raporlar.back(), (Rapor{"Visual C++ kuruluyor (yönetici izni istenebilir)", 16}));
    for (std::size_t i = 1; i + 1 < raporlar.size(); ++i) {
        EXPECT_TRUE(basliyor(raporlar[i].adim, "Visual C++ indiriliyor (0 / ")) << raporlar[i];
        EXPECT_GE(raporlar[i].yuzde, 2);
        EXPECT_LE(raporlar[i].yuzde, 15);
    }
}

TEST_F(VcTest, KurulumVeIndirmeHatalari) {
    test::ortamKoy("KAVLEN_SAHTE_KURULUM_KOD", "1603");
    auto r = vcRuntimeDenetle();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.");
    test::ortamKoy("KAVLEN_VCREDIST", site.adres("/yok"));
    r = vcRuntimeDenetle();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Visual C++ indiriliyor: sunucu 404 döndürdü");
}

// A whole run on a machine without the runtime: its steps reach 16, then the listing reports 2.
TEST_F(VcTest, TamCalismadaYuzdeGeriDuser) {
    const std::string kurulum = sahtePhp();
    const std::string p = paket("8.3.99");
    yanitla = [&](const TestIstek& i) {
        if (i.hedef == "/vs/17/release/vc_redist.x64.exe") return TestYanit::metin(200, kurulum);
        if (i.hedef == "/downloads/releases/releases.json")
            return TestYanit::metin(200, json{{"8.3", {{"nts-vs16-x64", {{"zip", {{"path", paketAdi}}}}}}}}.dump());
        if (i.hedef == std::string("/downloads/releases/") + paketAdi) return TestYanit::metin(200, p);
        return TestYanit::metin(404, "");
    };
    bilesenHazirla(yer);
    auto g = hazirlikGorunumu();
    ASSERT_EQ(g.hata, "");
    EXPECT_EQ(g.yuzde, 100);
    std::vector<Rapor> adimlar;
    for (const auto& r : raporlar)
        if (!basliyor(r.adim, "Visual C++ indiriliyor (") && !basliyor(r.adim, "PHP indiriliyor (")) adimlar.push_back(r);
    EXPECT_EQ(adimlar, (std::vector<Rapor>{{"Visual C++ çalışma zamanı indiriliyor", 2},
                                           {"Visual C++ kuruluyor (yönetici izni istenebilir)", 16},
                                           {"PHP sürümü denetleniyor", 2},
                                           {"PHP açılıyor", 85},
                                           {"PHP denetleniyor", 95}}));
}

// The real check: an unsigned installer is removed and never started (it would succeed if run).
TEST_F(VcTest, ImzasizKurulumCalistirilmaz) {
    vcImzaDenetleyici.ayarla(eskiDenetleyici_);
    auto r = vcRuntimeDenetle();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Visual C++ indiriliyor: dosya doğrulanamadı (Microsoft imzası yok)");
    EXPECT_NE(raporlar.back().adim, "Visual C++ kuruluyor (yönetici izni istenebilir)");
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "vc_redist.x64.exe"));
}

TEST_F(VcTest, CalismaZamaniVarsaDokunulmaz) {
    dosyaKoy(sistem.yol() + "/System32/vcruntime140.dll", "");
    test::ortamKoy("KAVLEN_VCREDIST", site.adres("/yok"));
    EXPECT_TRUE(vcRuntimeDenetle());
    EXPECT_TRUE(raporlar.empty());
    EXPECT_EQ(site.istekSayisi(), 0);
}

}  // namespace
}  // namespace kavlen
