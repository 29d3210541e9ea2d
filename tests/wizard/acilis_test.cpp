// One wizard opening with a stand-in window: the window settings and address, the close
// watcher, the early return of a window call and the time limits.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "core/giris.hpp"
#include "core/urun.hpp"
#include "sihirbaz_ortak.hpp"

using namespace kavlen;
using namespace kavlen::test;
using namespace std::chrono_literals;

namespace {

struct Pencere {
    std::mutex m;
    std::vector<PencereAyar> acilan;
    std::vector<std::pair<std::string, std::string>> mesajlar;
    std::vector<std::string> adresler;  // the page each box offered to open
    Sinyal kapatildi;
    std::atomic<int> kapatma{0};
};

// The port of the window's address, which carries a one-time key; 0 for any other form.
int adresPortu(const std::string& adres) {
    std::smatch m;
    static const std::regex r("^http://127\\.0\\.0\\.1:([0-9]+)/(servis)?\\?giris=[A-Za-z0-9_-]{24}$");
    return std::regex_match(adres, m, r) ? std::stoi(m[1].str()) : 0;
}

class AcilisTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dosyaYaz(test::etkinYerler().kurulumDosyasi(), "<?php\n")); }

    // Stand-ins with `pencere` as the window; closing is recorded.
    SihirbazKaynaklari kaynaklar(std::function<Sonuc<void>(const PencereAyar&)> pencere) {
        auto k = sahteKaynaklar(std::make_shared<Kayit>(), std::make_shared<std::atomic<bool>>(false));
        auto p = p_;
        k.pencere = [p, pencere](const PencereAyar& a) {
            {
                std::lock_guard l(p->m);
                p->acilan.push_back(a);
            }
            return pencere(a);
        };
        k.pencereKapat = [p] {
            ++p->kapatma;
            p->kapatildi.ates();
        };
        k.mesaj = [p](const MesajIcerigi& i) {
            const std::string& b = i.baslik;
            const std::string& m = i.metin;
            std::lock_guard l(p->m);
            p->mesajlar.emplace_back(b, m);
            p->adresler.push_back(i.adres);
        };
        return k;
    }

    // The start as the page sends it; the page fetched here unless it has been already.
    static json baslatGonder(const std::string& adres, const HamYanit* alinan = nullptr) {
        int port = adresPortu(adres);
        HamYanit sayfa = alinan ? *alinan : adresiAc(adres);
        std::string jeton = sayfadakiJeton(sayfa.govde);
        auto y = jsonCoz(islemGonder(port, jeton, "baslat").govde);
        return y ? *y : json();
    }

    test::VeriKlasoru klasor_{"-acilis", {}};
    std::shared_ptr<Pencere> p_ = std::make_shared<Pencere>();
};

}  // namespace

TEST_F(AcilisTest, BaslatPencereyiKapatirVeSonucDoguru) {
    auto p = p_;
    auto adres = std::make_shared<std::string>();
    auto k = kaynaklar([p, adres](const PencereAyar& a) -> Sonuc<void> {
        *adres = a.Adres;
        HamYanit sayfa = adresiAc(a.Adres);
        EXPECT_NE(sayfa.govde.find("KIP = \"kurulum\""), std::string::npos);
        EXPECT_EQ(baslatGonder(a.Adres, &sayfa), (json{{"ok", true}}));
        // The window stays until the wizard closes it.
        EXPECT_TRUE(p->kapatildi.bekle(10s));
        return {};
    });
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::baslat);
    ASSERT_EQ(p->acilan.size(), 1u);
    const PencereAyar& a = p->acilan[0];
    EXPECT_NE(adresPortu(a.Adres), 0) << a.Adres;
    EXPECT_EQ(a.Adres.find("servis"), std::string::npos);
    EXPECT_EQ(a.Profil, "sihirbaz");
    EXPECT_EQ(a.Baslik, "");
    EXPECT_FALSE(a.TamEkr);
    EXPECT_FALSE(a.Kiosk);
    EXPECT_EQ(a.Genislik, 1100);
    EXPECT_EQ(a.Yukseklik, 760);
    EXPECT_EQ(p->kapatma, 1);
    // The server went with the wizard.
    EXPECT_EQ(istekGonder(adresPortu(*adres), {}).durum, 0);
}

TEST_F(AcilisTest, ServisKipiServisAdresindeAcilir) {
    auto k = kaynaklar([](const PencereAyar& a) -> Sonuc<void> {
        EXPECT_NE(adresPortu(a.Adres), 0) << a.Adres;
        EXPECT_NE(a.Adres.find("/servis?giris="), std::string::npos) << a.Adres;
        EXPECT_NE(adresiAc(a.Adres).govde.find("KIP = \"servis\""), std::string::npos);
        return {};
    });
    SihirbazSureleri s;
    s.ilkSinyal = 0ms;  // the window's return counts as the user's
    EXPECT_EQ(sihirbazCalistir("servis", jetonOrnegi, k, s), SihirbazSonu::kapatildi);
    EXPECT_EQ(p_->acilan.size(), 1u);
}

TEST_F(AcilisTest, ErkenDonenPencereBaslatiBekler) {
    auto adres = std::make_shared<std::promise<std::string>>();
    auto k = kaynaklar([adres](const PencereAyar& a) -> Sonuc<void> {
        adres->set_value(a.Adres);
        return {};  // handed to a browser that was already open
    });
    auto f = adres->get_future();
    auto baslatan = std::async(std::launch::async, [&] {
        std::string a = f.get();
        std::this_thread::sleep_for(300ms);
        return baslatGonder(a);
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::baslat);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);
    EXPECT_EQ(baslatan.get(), (json{{"ok", true}}));
}

TEST_F(AcilisTest, ErkenDonenPencereSuresiDolunca) {
    auto k = kaynaklar([](const PencereAyar&) -> Sonuc<void> { return {}; });
    SihirbazSureleri s;
    s.enUzun = 400ms;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, s), SihirbazSonu::kapatildi);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 400ms);
    EXPECT_EQ(p_->kapatma, 0);
}

TEST_F(AcilisTest, KullaniciKapatirsaYanlisVeBeklemez) {
    auto k = kaynaklar([](const PencereAyar&) -> Sonuc<void> {
        std::this_thread::sleep_for(300ms);
        return {};
    });
    SihirbazSureleri s;
    s.ilkSinyal = 150ms;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, s), SihirbazSonu::kapatildi);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
}

TEST_F(AcilisTest, SureDolduktanSonraBaslatPencereyiKapatmaz) {
    auto p = p_;
    auto k = kaynaklar([p](const PencereAyar& a) -> Sonuc<void> {
        std::this_thread::sleep_for(500ms);
        // The watcher has ended: the start is accepted but nothing closes the window.
        EXPECT_EQ(baslatGonder(a.Adres), (json{{"ok", true}}));
        EXPECT_FALSE(p->kapatildi.bekle(300ms));
        return {};
    });
    SihirbazSureleri s;
    s.enUzun = 200ms;
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, s), SihirbazSonu::kapatildi);
    EXPECT_EQ(p_->kapatma, 0);
}

TEST_F(AcilisTest, PencereAcilamazsaMesajVeYanlis) {
    auto k = kaynaklar([](const PencereAyar&) -> Sonuc<void> { return hata("Pencere bileşeni bulunamadı."); });
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::hata);
    ASSERT_EQ(p_->mesajlar.size(), 1u);
    EXPECT_EQ(p_->mesajlar[0], std::make_pair(etkinUrun().Ad, std::string("Pencere bileşeni bulunamadı.")));
    EXPECT_EQ(p_->adresler[0], "") << "only a missing window component offers a page";
}

// Without any window component the box offers Microsoft's download of the runtime on Windows;
// Linux takes its browser from the system's packages.
TEST_F(AcilisTest, PencereBileseniYoksaIndirmeSayfasiSunulur) {
    auto k = kaynaklar([](const PencereAyar&) -> Sonuc<void> { return hata(HataTuru::bilesenYok, tarayiciYokMetni); });
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::hata);
    ASSERT_EQ(p_->mesajlar.size(), 1u);
    EXPECT_EQ(p_->mesajlar[0].second, tarayiciYokMetni);
    EXPECT_EQ(p_->adresler[0], windowsMu ? webView2IndirmeAdresi : "");
    if (windowsMu) EXPECT_NE(p_->mesajlar[0].second.find(webView2IndirmeAdresi), std::string::npos) << "the text names the page too";
}

// An update that was started closes the wizard the way it closes the application window; the
// opening does not count as a start.
TEST_F(AcilisTest, KapatmaIstegiPencereyiKapatirVeYanlis) {
    while (kapatIstegi.dene()) {
    }
    auto p = p_;
    auto k = kaynaklar([p](const PencereAyar&) -> Sonuc<void> {
        std::this_thread::sleep_for(200ms);
        kapatIstegi.gonder(true);
        EXPECT_TRUE(p->kapatildi.bekle(5s)) << "the close request did not close the window";
        return {};
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::kapatildi);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
    EXPECT_GE(p_->kapatma, 1);
    EXPECT_FALSE(kapatIstegi.dene()) << "the request was left for a run that will not come";

    // A window handed to a browser already open: the wizard waits, and the request ends the wait.
    auto k2 = kaynaklar([](const PencereAyar&) -> Sonuc<void> { return {}; });
    auto gonderen = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(300ms);
        kapatIstegi.gonder(true);
    });
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k2), SihirbazSonu::kapatildi);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
}

// A request that comes once the wizard has started the application belongs to the run.
TEST_F(AcilisTest, BaslattiktanSonrakiKapatmaIstegiKaybolmaz) {
    while (kapatIstegi.dene()) {
    }
    auto p = p_;
    auto k = kaynaklar([p](const PencereAyar& a) -> Sonuc<void> {
        EXPECT_EQ(baslatGonder(a.Adres), (json{{"ok", true}}));
        EXPECT_TRUE(p->kapatildi.bekle(10s));
        return {};
    });
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::baslat);
    kapatIstegi.gonder(true);
    std::this_thread::sleep_for(300ms);  // the wizard's watcher winds down meanwhile
    EXPECT_TRUE(kapatIstegi.al(1s));
}

namespace {

// Sends the page's sign of life the way the page script does.
void canliGonder(int port, const json& govde) { (void)islemGonder(port, jetonOrnegi, "canli", jsonYaz(govde)); }

SihirbazSureleri kisaSureler() {
    SihirbazSureleri s;
    s.sessizGorunur = 600ms;
    s.sessizGizli = 2s;
    s.sessizKapanan = 150ms;
    s.ilkSinyal = 800ms;
    return s;
}

}  // namespace

// A window closed by the user a few seconds after it opened: no sign of the page after the
// process ends, so the wizard ends soon after, whatever the time the window was open.
TEST_F(AcilisTest, KisaAcikKalanPencereKapaninca) {
    struct Vaka {
        const char* ad;
        std::chrono::milliseconds acik;
        bool vedaEder;  // the page says goodbye as it goes
        std::chrono::milliseconds enCok;
    } vakalar[] = {
        {"sessiz", 300ms, false, 2500ms},
        {"veda", 300ms, true, 1200ms},
        {"uzun", 1500ms, true, 2500ms},
    };
    for (const auto& v : vakalar) {
        auto k = kaynaklar([v](const PencereAyar& a) -> Sonuc<void> {
            const int port = adresPortu(a.Adres);
            canliGonder(port, {{"gizli", false}});
            std::this_thread::sleep_for(v.acik);
            if (v.vedaEder) canliGonder(port, {{"kapandi", true}});
            return {};
        });
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, kisaSureler()), SihirbazSonu::kapatildi) << v.ad;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, v.acik + v.enCok) << v.ad;
    }
}

// The embedded window hands nothing on: once it is closed the wizard ends at once, though
// the page spoke just before.
TEST_F(AcilisTest, GomuluPencereKapanincaHemenBiter) {
    auto k = kaynaklar([](const PencereAyar& a) -> Sonuc<void> {
        canliGonder(adresPortu(a.Adres), {{"gizli", false}});
        return {};
    });
    k.pencereTarayicidaydi = [] { return false; };
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k), SihirbazSonu::kapatildi);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

// A browser that was already running took the page over: the window call is back at once,
// and the wizard lives while the page speaks, then ends when it stops.
TEST_F(AcilisTest, DevredilenSayfaKonustukcaYasar) {
    auto port = std::make_shared<std::promise<int>>();
    auto k = kaynaklar([port](const PencereAyar& a) -> Sonuc<void> {
        port->set_value(adresPortu(a.Adres));
        return {};
    });
    auto f = port->get_future();
    std::atomic<bool> konus{true};
    auto sayfa = std::async(std::launch::async, [&] {
        int p = f.get();
        // Hidden for a while: slower signs than the visible limit allows are enough.
        for (int i = 0; i < 3; ++i) {
            canliGonder(p, {{"gizli", true}});
            std::this_thread::sleep_for(900ms);
        }
        for (int i = 0; i < 6 && konus; ++i) {
            canliGonder(p, {{"gizli", false}});
            std::this_thread::sleep_for(200ms);
        }
        return p;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, kisaSureler()), SihirbazSonu::kapatildi);
    auto gecen = std::chrono::steady_clock::now() - t0;
    int p = sayfa.get();
    EXPECT_GE(gecen, 3500ms);  // 2.7 s hidden and 1.2 s visible, and then some silence
    EXPECT_LT(gecen, 6s);
    // The server went with the wizard.
    EXPECT_EQ(istekGonder(p, {}).durum, 0);
}

// A second start of the program while the wizard waits on a handed-over page opens the page
// again; once the wizard has ended, the previous bring-to-front function is back.
TEST_F(AcilisTest, IkinciAcilisSayfayiYenidenAcar) {
    std::atomic<int> oncekiCagri{0};
    auto onceki = oneGetirKancasi.ayarla([&] { ++oncekiCagri; });
    auto acilis = std::make_shared<std::atomic<int>>(0);
    auto k = kaynaklar([acilis](const PencereAyar& a) -> Sonuc<void> {
        const int port = adresPortu(a.Adres);
        if (++*acilis == 1) {
            std::thread([port] {
                canliGonder(port, {{"gizli", false}});
                std::this_thread::sleep_for(200ms);
                // The user starts the program again.
                oneGetirKancasi();
            }).detach();
        } else {
            // The page opened again, and the user starts the program from it.
            std::thread([a] { (void)baslatGonder(a.Adres); }).detach();
        }
        return {};
    });
    EXPECT_EQ(sihirbazCalistir("kurulum", jetonOrnegi, k, kisaSureler()), SihirbazSonu::baslat);
    EXPECT_EQ(acilis->load(), 2);
    ASSERT_EQ(p_->acilan.size(), 2u);
    // The same page, each opening with a key of its own.
    auto yolu = [](const std::string& a) { return a.substr(0, a.find('?')); };
    EXPECT_EQ(yolu(p_->acilan[1].Adres), yolu(p_->acilan[0].Adres));
    EXPECT_NE(p_->acilan[1].Adres, p_->acilan[0].Adres);
    auto geri = oneGetirKancasi.ayarla(onceki);
    ASSERT_TRUE(geri);
    geri();
    EXPECT_EQ(oncekiCagri, 1);
}
