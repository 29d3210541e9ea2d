// The window core's decisions over a recording platform: the same rules hold on every
// platform, so they are checked once here; the real windows are driven in the platform tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/yerlesik.hpp"
#include "core/urun.hpp"
#include "pencere_ortak.hpp"
#include "window/test_kancalari.hpp"
#include "window/yerlesik.hpp"

namespace kavlen {
namespace {

const std::string uygulama = "http://127.0.0.1:47999/";

// Records each primitive as one line.
struct KayitPenceresi final : yerlesikPencere {
    using yerlesikPencere::yerlesikPencere;
    std::vector<std::string> kayit;
    std::string adres = uygulama;
    bool tepsiOlur = true, tepsiUlasilir = true;

    const char* motor() const override { return "kayıt"; }
    void* tutamak() const override { return nullptr; }
    void uyandir() override { kayit.push_back("uyandır"); }
    void kapatIste() override { kayit.push_back("kapat"); }
    void ilkGosterim() override { kayit.push_back("ilk"); }
    void buyut() override { kayit.push_back("büyüt"); }
    void gizle() override { kayit.push_back("gizle"); }
    void goster() override { kayit.push_back("göster"); }
    void oneAl() override { kayit.push_back("öne"); }
    void gorunumuAc() override { kayit.push_back("görünüm"); }
    void tamEkranYerlesimi(bool ac) override { kayit.push_back(ac ? "tam" : "pencereli"); }
    void baslikYaz(const std::string& m) override { kayit.push_back("başlık " + m); }
    void yukle(const std::string& a) override {
        adres = a;
        kayit.push_back("yükle " + a);
    }
    // The bridge's registration completes when the test says so, unless kopruHemen.
    bool kopruHemen = true;
    std::function<void()> kopruSonrasi;
    void kopruKur(std::function<void()> sonra) override {
        // The bridge is for the application's own origin, known by now.
        const std::string b = yalnizcaUygulamada("");
        kayit.push_back("köprü " + b.substr(b.find('"') + 1, b.find('"', b.find('"') + 1) - b.find('"') - 1));
        if (kopruHemen) sonra();
        else kopruSonrasi = std::move(sonra);
    }
    void yenile() override { kayit.push_back("yenile"); }
    std::string simdikiAdres() override { return adres; }
    void betikYurut(const std::string& b) override { kayit.push_back("betik " + b); }
    bool tepsiKur() override {
        kayit.push_back("tepsi " + tepsiMetni());
        return tepsiOlur;
    }
    void tepsiSil() override { kayit.push_back("tepsi sil"); }
    void tepsiGuncelle() override { kayit.push_back("tepsi " + tepsiMetni()); }
    bool tepsiGorunur() override { return tepside && tepsiUlasilir; }
    void balonGoster(const std::string& b, const std::string&) override { kayit.push_back("balon " + b); }
    bool bekle = true;  // the answer to the hang question
    bool yanitsizSor() override {
        kayit.push_back("sor");
        return bekle;
    }
};

class Cekirdek : public ::testing::Test {
protected:
    test::VeriKlasoru veri;
    std::vector<std::string> acilanlar;
    void SetUp() override {
        test::kabukAcKancasi.ayarla([this](const std::string& a) { acilanlar.push_back(a); });
    }
    void TearDown() override {
        test::kabukAcKancasi.ayarla(nullptr);
        test::tepsiUrunuKancasi.ayarla(nullptr);
    }
    static std::shared_ptr<KayitPenceresi> pencere(std::string profil = "uygulama", bool kiosk = false) {
        return std::make_shared<KayitPenceresi>(test::pencereAyari(uygulama, std::move(profil), false, kiosk));
    }
    static void tepsiUrunu(bool v) {
        test::tepsiUrunuKancasi.ayarla([v] { return v; });
    }
};

TEST_F(Cekirdek, KapatmaTepsiyeYaDaKapanisa) {
    struct D {
        const char* ad;
        bool tepsiUrunu;
        const char* profil;
        bool cikis, tepsiUlasilir, gizlenir;
    };
    const D tablo[] = {
        {"tray product hides", true, "uygulama", false, true, true},
        {"a real close closes", true, "uygulama", true, true, false},
        {"the wizard closes", true, "sihirbaz", false, true, false},
        {"no tray product closes", false, "uygulama", false, true, false},
        {"a tray nobody can reach", true, "uygulama", false, false, false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        tepsiUrunu(d.tepsiUrunu);
        auto p = pencere(d.profil);
        p->cikis = d.cikis;
        p->tepsiUlasilir = d.tepsiUlasilir;
        EXPECT_EQ(p->kapatmaIstegi(), d.gizlenir);
        auto gizle = std::count(p->kayit.begin(), p->kayit.end(), "gizle");
        EXPECT_EQ(gizle, d.gizlenir ? 1 : 0);
    }
    // The balloon that says the product goes on comes with the first hiding only.
    tepsiUrunu(true);
    auto p = pencere();
    ASSERT_TRUE(p->kapatmaIstegi());
    ASSERT_TRUE(p->kapatmaIstegi());
    const std::string balon = "balon " + etkinUrun().Ad + " çalışmaya devam ediyor";
    EXPECT_EQ(std::count(p->kayit.begin(), p->kayit.end(), balon), 1);
    EXPECT_EQ(std::count(p->kayit.begin(), p->kayit.end(), "tepsi " + etkinUrun().Ad), 1) << "one icon";
    p->tepsiSecildi(TepsiSecimi::cikis);
    EXPECT_TRUE(p->cikis);
    EXPECT_FALSE(p->kapatmaIstegi()) << "after Çıkış the window closes";
}

TEST_F(Cekirdek, OkunmamisBaslikVeTepside) {
    tepsiUrunu(false);
    auto p = pencere();
    const std::string ad = etkinUrun().Ad;
    p->okunmamis(3);
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"başlık " + ad + " — 3 okunmamış ileti"}))
        << "the count alone never brings the icon";
    p->kayit.clear();
    p->balon("Yeni ileti", "");
    p->okunmamis(-2);
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"tepsi " + ad + " — 3 okunmamış ileti", "balon Yeni ileti",
                                                  "başlık " + ad, "tepsi " + ad}));
}

TEST_F(Cekirdek, TamEkranVeKiosk) {
    for (bool kiosk : {false, true}) {
        SCOPED_TRACE(kiosk ? "kiosk" : "window");
        auto p = pencere("uygulama", kiosk);
        p->tamEkranUygula(true);
        p->f11(false);
        p->f11(true);
        p->tamEkranDegistir();
        std::vector<std::string> beklenen = kiosk ? std::vector<std::string>{"tam"}
                                                  : std::vector<std::string>{"tam", "pencereli", "tam"};
        EXPECT_EQ(p->kayit, beklenen) << "a held F11 counts once; kiosk mode stays full screen";
        EXPECT_EQ(sayfaKiosk.load(), kiosk);
        EXPECT_TRUE(sayfaTamEkran.load());
    }
    // Bringing a full-screen window back keeps it full screen.
    auto p = pencere();
    p->tamEkranUygula(true);
    p->kayit.clear();
    p->one();
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"göster", "tam", "öne"}));
}

TEST_F(Cekirdek, KokenKapisiYalnizcaUygulamayaAcik) {
    auto p = pencere();
    struct D {
        const char* gonderen;
        bool kabul;
    };
    const D tablo[] = {
        {"http://127.0.0.1:47999/satis?x=1", true},
        {"http://127.0.0.1:47999", true},
        {"http://127.0.0.1:48000/", false},
        {"http://localhost:47999/", false},
        {"https://127.0.0.1:47999/", false},
        {"https://kotu.example/", false},
        {"about:blank", false},
        {"", false},
        {"http://127.0.0.1.:47999/", false},
        {"http://0x7f000001:47999/", false},
        {"http://127.0.0.1:47999@kotu.example/", false},
        {"file:///C:/app/index.html", false},
    };
    for (const auto& d : tablo) EXPECT_EQ(p->iletiKabul(d.gonderen), d.kabul) << d.gonderen;
    for (int i = 0; i < 3; ++i) (void)p->iletiKabul("https://kotu.example/a?gizli=1");
    const std::string g = veri.gunlukMetni();
    const std::string satir = "başka kökenden sayfa iletisi yok sayıldı: https://kotu.example\n";
    EXPECT_EQ(g.find(satir), g.rfind(satir)) << "one line per foreign origin";
    EXPECT_NE(g.find(satir), std::string::npos) << g;
    EXPECT_EQ(g.find("gizli"), std::string::npos) << "no query in the log";
}

// The navigation rule over where a navigation happens and what started it: only the user's
// action in the window's own document reaches the system's handler; frames of other sites
// stay in their frames; nothing is opened inside the runtime's event.
TEST_F(Cekirdek, GezinmeKurali) {
    auto saat = std::chrono::steady_clock::time_point{};
    test::sayfaSaatiKancasi.ayarla([&] { return saat; });
    auto p = pencere();
    using K = GezinmeKarari;
    struct D {
        const char* adres;
        bool anaCerceve, kullanici;
        K karar;
    };
    const D tablo[] = {
        {"http://127.0.0.1:47999/rapor", true, false, K::gec},
        {"http://127.0.0.1:48000/", true, true, K::gec},
        {"about:blank", true, false, K::gec},
        {"https://www.ornek.com.tr/fiyat", true, true, K::disarida},
        {"MAILTO:satis@ornek.com.tr", true, true, K::disarida},
        // A script alone opens nothing, in the window's document or in a frame.
        {"https://reklam.example/yonlendir", true, false, K::engelle},
        {"mailto:x@kotu.example", true, false, K::engelle},
        {"https://harita.example/gomulu", false, false, K::gec},
        {"https://harita.example/tikla", false, true, K::gec},
        {"mailto:x@kotu.example", false, true, K::engelle},
        {"http://127.0.0.1:47999/cerceve", false, false, K::gec},
    };
    for (const auto& d : tablo) {
        saat += std::chrono::seconds(5);  // each row its own user action
        EXPECT_EQ(p->gezinmeKarari(d.adres, {d.anaCerceve, d.kullanici}), d.karar)
            << d.adres << (d.anaCerceve ? " top" : " frame") << (d.kullanici ? " user" : " script");
    }
    EXPECT_TRUE(acilanlar.empty()) << "the shell is called after the runtime's event, not inside it";
    p->kuyruguCalistir();
    EXPECT_EQ(acilanlar, (std::vector<std::string>{"https://www.ornek.com.tr/fiyat", "MAILTO:satis@ornek.com.tr"}));

    // Thirty frames of another site loading with the page: not one browser.
    acilanlar.clear();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(p->gezinmeKarari("https://reklam.example/cerceve/" + std::to_string(i), {false, false}), K::gec);
    // One click that asks three times (a double click, a handler that navigates again): one start.
    saat += std::chrono::seconds(5);
    for (const char* a : {"https://ornek.com.tr/a", "https://ornek.com.tr/b", "https://ornek.com.tr/c"}) {
        (void)p->gezinmeKarari(a, {true, true});
        saat += std::chrono::milliseconds(200);
    }
    // The next action, later, opens again.
    saat += std::chrono::seconds(2);
    EXPECT_EQ(p->gezinmeKarari("https://ornek.com.tr/sonra", {true, true}), K::disarida);
    p->kuyruguCalistir();
    test::sayfaSaatiKancasi.ayarla(nullptr);
    EXPECT_EQ(acilanlar, (std::vector<std::string>{"https://ornek.com.tr/a", "https://ornek.com.tr/sonra"}));
    const std::string g = veri.gunlukMetni();
    const std::string satir = "dış adres açılmadı (kullanıcı eylemi yok): https://reklam.example\n";
    EXPECT_NE(g.find(satir), std::string::npos) << g;
    EXPECT_EQ(g.find(satir), g.rfind(satir)) << "one line per origin";
    EXPECT_NE(g.find("dış adres açılmadı (çerçeveden): mailto:"), std::string::npos) << g;
    EXPECT_NE(g.find("dış adres açılmadı (aynı eylemde bir kez açıldı): https://ornek.com.tr"), std::string::npos) << g;
    EXPECT_EQ(g.find("x@kotu"), std::string::npos) << "no mail address in the log";
}

// A new window the page asks for: never a bare view; the same window, the system's handler (for
// the user's action) or nothing.
TEST_F(Cekirdek, YeniPencereKuralin) {
    auto p = pencere();
    for (const char* a : {"https://kotu.example/x", "http://127.0.0.1:47999/rapor?id=3", "http://127.0.0.1:48000/",
                          "http://localhost:47999/", "about:blank", "file:///etc/passwd", ""})
        p->yeniPencereIstegi(a, true);
    p->yeniPencereIstegi("https://acilir.example/reklam", false);
    p->kuyruguCalistir();
    EXPECT_EQ(acilanlar, std::vector<std::string>{"https://kotu.example/x"});
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"uyandır", "yükle http://127.0.0.1:47999/rapor?id=3"}));
    const std::string g = veri.gunlukMetni();
    for (const char* r : {"http://127.0.0.1:48000", "http://localhost:47999", "about:blank", "file:///etc/passwd"})
        EXPECT_NE(g.find(std::string("yeni pencere isteği reddedildi: ") + r), std::string::npos) << r;
    EXPECT_NE(g.find("dış adres açılmadı (kullanıcı eylemi yok): https://acilir.example"), std::string::npos) << g;
}

TEST_F(Cekirdek, OlenSayfaGeriGelir) {
    auto p = pencere();
    p->sayfaSureciBitti(SayfaSureciSonu::coktu);
    p->adres = "https://baska.example/";
    p->sayfaSureciBitti(SayfaSureciSonu::bellekAsti);
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"yenile", "yükle " + uygulama}))
        << "the application's page is reloaded; elsewhere the window goes back to the application";
    const std::string g = veri.gunlukMetni();
    EXPECT_NE(g.find("yerleşik pencerenin sayfa süreci çöktü (1. kez), sayfa yeniden yükleniyor"), std::string::npos);
    EXPECT_NE(g.find("yerleşik pencerenin sayfa süreci bellek sınırını aştı (2. kez)"), std::string::npos);
}

// A page that keeps dying is not reloaded without end: three times within five minutes, then
// an error page with a button back to the application.
TEST_F(Cekirdek, OlenSayfaSinirliGeriGelirSonraHataSayfasi) {
    auto saat = std::chrono::steady_clock::time_point{};
    test::sayfaSaatiKancasi.ayarla([&] { return saat; });
    auto p = pencere();
    for (int i = 0; i < 4; ++i) {
        p->sayfaSureciBitti(SayfaSureciSonu::coktu);
        saat += std::chrono::seconds(30);
    }
    test::sayfaSaatiKancasi.ayarla(nullptr);
    ASSERT_EQ(p->kayit.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(p->kayit.begin(), p->kayit.begin() + 3),
              (std::vector<std::string>{"yenile", "yenile", "yenile"}));
    EXPECT_TRUE(p->kayit[3].rfind("yükle data:text/html", 0) == 0) << p->kayit[3];
    EXPECT_NE(p->kayit[3].find("Yeniden%20yükle"), std::string::npos) << "a reload button in Turkish";
    EXPECT_NE(p->kayit[3].find(uygulama), std::string::npos) << "the button leads back to the application";
    EXPECT_NE(veri.gunlukMetni().find("5 dakikada 4 kez kapandı, hata sayfası gösteriliyor"), std::string::npos)
        << veri.gunlukMetni();
}

// A page that only hangs keeps its state: no reload on the repeated reports; after 30 s the
// user is asked, outside the runtime's event, and the answer is followed.
TEST_F(Cekirdek, YanitsizSayfaKorunurSureUzayincaSorulur) {
    auto saat = std::chrono::steady_clock::time_point{};
    test::sayfaSaatiKancasi.ayarla([&] { return saat; });
    struct D {
        const char* ne;
        bool bekle;
        std::vector<std::string> sonra;  // after the question
    };
    const D tablo[] = {
        {"wait", true, {"sor"}},
        {"reload", false, {"sor", "yenile"}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        auto p = pencere();
        p->bekle = d.bekle;
        for (int i = 0; i <= 5; ++i) {
            p->sayfaSureciBitti(SayfaSureciSonu::yanitsiz);
            saat += std::chrono::seconds(5);
        }
        EXPECT_TRUE(p->kayit.empty()) << "nothing happens during the first 30 s";
        p->sayfaYanitsiz();  // 30 s after the first report
        EXPECT_EQ(p->kayit, std::vector<std::string>{"uyandır"}) << "the question waits for the queue";
        p->kayit.clear();
        p->kuyruguCalistir();
        EXPECT_EQ(p->kayit, d.sonra);
        saat += std::chrono::minutes(10);
    }
    test::sayfaSaatiKancasi.ayarla(nullptr);
}

TEST_F(Cekirdek, AcilisSirasi) {
    tepsiUrunu(true);
    auto p = pencere();
    p->ac();
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"ilk", "pencereli", "büyüt", "öne", "tepsi " + etkinUrun().Ad}))
        << "shown at once, the page only once the view is there";
    p->kayit.clear();
    p->gorunumHazir();
    EXPECT_EQ(p->kayit, (std::vector<std::string>{"köprü http://127.0.0.1:47999", "görünüm", "yükle " + uygulama}));
    auto s = pencere("sihirbaz");
    s->ac();
    EXPECT_EQ(std::count(s->kayit.begin(), s->kayit.end(), "tepsi " + etkinUrun().Ad), 0) << "no tray for the wizard";
}

// A window opened while its server starts: the page comes once the view, the address and the
// bridge for that address's origin are all there, in whatever order the first two come; a start
// that gives up closes the window without a page. Until the address, no page is the
// application's.
TEST_F(Cekirdek, AdresGelinceIlkSayfa) {
    const std::string adres = "http://127.0.0.1:41234/";
    const std::vector<std::string> sayfa = {"köprü http://127.0.0.1:41234", "görünüm", "yükle " + adres};
    struct D {
        const char* ad;
        bool adresOnce;  // the address is known before the view
        bool vazgecilir;
    };
    const D tablo[] = {
        {"view first", false, false},
        {"address first", true, false},
        {"the start gives up", false, true},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        auto ayar = test::pencereAyari("", "uygulama");
        ayar.Acilis = std::make_shared<AcilisAdresi>();
        auto p = std::make_shared<KayitPenceresi>(ayar);
        auto ver = [&] {
            if (d.vazgecilir) p->ayar.Acilis->vazgec();
            else p->ayar.Acilis->ver(adres);
        };
        if (d.adresOnce) ver();
        p->ac();
        p->gorunumHazir();
        EXPECT_FALSE(p->iletiKabul(adres)) << "a page before the address is not the application's";
        if (!d.adresOnce) {
            p->kuyruguCalistir();
            EXPECT_EQ(std::count(p->kayit.begin(), p->kayit.end(), "yükle " + adres), 0) << "a page before the address";
            ver();
        }
        p->kayit.clear();
        p->kuyruguCalistir();  // the address reaches the window through its queue
        if (d.vazgecilir) {
            EXPECT_EQ(p->kayit, (std::vector<std::string>{"kapat"}));
            EXPECT_TRUE(p->cikis.load()) << "a window with nothing to show does not hide into the tray";
            continue;
        }
        EXPECT_EQ(p->kayit, sayfa);
        EXPECT_TRUE(p->iletiKabul(adres));
    }

    // The page waits for the bridge's registration.
    auto ayar = test::pencereAyari("", "uygulama");
    ayar.Acilis = std::make_shared<AcilisAdresi>();
    auto p = std::make_shared<KayitPenceresi>(ayar);
    p->kopruHemen = false;
    p->ac();
    p->ayar.Acilis->ver(adres);
    p->kuyruguCalistir();
    p->kayit.clear();
    p->gorunumHazir();
    EXPECT_EQ(p->kayit, std::vector<std::string>{sayfa[0]});
    ASSERT_TRUE(p->kopruSonrasi);
    p->kopruSonrasi();
    EXPECT_EQ(p->kayit, sayfa);
}

}  // namespace
}  // namespace kavlen
