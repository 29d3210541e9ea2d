#include <gtest/gtest.h>

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "server/sunucu.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

using kavlen::test::ortamKoy;

std::string sahte(const std::string& ad) {
    return std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/" + ad + (windowsMu ? ".exe" : "");
}

// A listener of "another program" on a port, bound as servers usually are (connections
// still closing on the port do not stop it on POSIX).
std::unique_ptr<tcp::acceptor> tut(asio::io_context& io, int port) {
    try {
        return std::make_unique<tcp::acceptor>(
            io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), !windowsMu);
    } catch (...) {
        return nullptr;
    }
}

// The same, waiting while another program (the release-package checks run the installed product
// on its fixed port beside these tests) still holds the port.
std::unique_ptr<tcp::acceptor> tutBekle(asio::io_context& io, int port, std::chrono::milliseconds sure) {
    std::unique_ptr<tcp::acceptor> a;
    test::bekleKadar([&] { return (a = tut(io, port)) != nullptr; }, sure);
    return a;
}

bool baglanabilir(int port) {
    asio::io_context io;
    tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

// GET on the loopback server; the body.
std::string getir(int port, const std::string& yol) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        std::string istek = "GET " + yol + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        asio::write(s, asio::buffer(istek));
        std::string yanit;
        boost::system::error_code ec;
        asio::read(s, asio::dynamic_buffer(yanit), ec);
        auto b = yanit.find("\r\n\r\n");
        return b == std::string::npos ? std::string() : yanit.substr(b + 4);
    } catch (...) {
        return {};
    }
}

int portu(const std::string& adres) {
    const std::string onek = "http://127.0.0.1:";
    if (!basliyor(adres, onek)) return 0;
    return std::atoi(adres.c_str() + onek.size());
}

using kavlen::test::bekleKadar;

void portuKaydet(long long p) {
    ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = p; }).has_value());
}

class SunucuTest : public ::testing::Test {
protected:
    void SetUp() override {
        veri = std::make_unique<test::VeriKlasoru>("-veri ğü", std::initializer_list<const char*>{"depo"});
        uygulama = std::make_unique<test::GeciciKlasor>("-uygulama şç");
        fs::copy(yol(std::string(KAVLEN_KAYNAK_KLASORU) + "/tests/server/uygulama"), yol(uygulama->yol()),
                 fs::copy_options::recursive);
        yer = veri->yerler();
        yer.uygulama = uygulama->yol();
        yerelSunucu.yerleriAyarla(yer);
        if (windowsMu) {
            fs::create_directories(yol(veri->yol() + "/php"));
            fs::copy_file(yol(std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/php/php.exe"),
                          yol(veri->yol() + "/php/php.exe"));
        }
        ASSERT_FALSE(yer.phpYolu().empty()) << "php bulunamadı";
        // A taken port is tried again for a moment only here: the program waits longer.
        portBeklemesiAyarla(200ms);
    }
    void TearDown() override {
        yerelSunucu.durdur();
        servisAcikKancasi.ayarla(nullptr);
        donanimKimligiKancasi.ayarla(nullptr);
        adresDegistiKancasi.ayarla(nullptr);
        cliSiniriAyarla(15min);
        portBeklemesiAyarla(2s);
    }
    // Start on a free port of its own, so the test leaves the fixed port alone.
    int kendiPortundaBaslat() {
        int p = bosPort();
        portuKaydet(p);
        auto r = yerelSunucu.baslat(false);
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().metin);
        EXPECT_EQ(r.value_or(""), "http://127.0.0.1:" + std::to_string(p) + "/");
        return p;
    }
    std::unique_ptr<test::VeriKlasoru> veri;
    std::unique_ptr<test::GeciciKlasor> uygulama;
    Yerler yer;
};

// Tests that need the product's fixed port take turns, also across test processes.
class SabitPortSirasi {
public:
    SabitPortSirasi() : kilit_(yolMetni(fs::temp_directory_path() / "kavlen-test-sabit-port.kilit")) {}

private:
    DosyaKilidi kilit_;
};

}  // namespace

TEST_F(SunucuTest, IlkBaslatmaSabitPorttaVeHicbirSeyKaydetmez) {
    SabitPortSirasi sira;
    const int sabit = urunSabitPortu(etkinUrun().Kod);
    if (sabit == 0) GTEST_SKIP() << "barındırılan ürünün yerel sunucu portu yok";
    if (urunKodu == "merox") {
        ASSERT_EQ(sabit, 47812);
    }
    {
        asio::io_context io;
        if (!tutBekle(io, sabit, 30s)) GTEST_SKIP() << sabit << " başka bir programda";
    }
    auto r = yerelSunucu.baslat(false);
    ASSERT_TRUE(r) << r.error().metin;
    if (*r != "http://127.0.0.1:" + std::to_string(sabit) + "/" && baglanabilir(sabit))
        GTEST_SKIP() << sabit << " bu arada başka bir programa geçti";
    EXPECT_EQ(*r, "http://127.0.0.1:" + std::to_string(sabit) + "/");
    EXPECT_FALSE(dosyaVar(durumDosyasi()));
    EXPECT_TRUE(yerelSunucu.calisiyor());
    EXPECT_TRUE(fs::is_directory(yol(veri->yol() + "/depo/logs")));

    // The answer comes from our router, with our environment.
    auto j = jsonCoz(getir(sabit, "/"));
    ASSERT_TRUE(j);
    EXPECT_EQ(metinUye(*j, "kok"), "kavlen-test");
    EXPECT_EQ((*j)["ortam"]["MEROX_URUN"], etkinUrun().Kod);
    EXPECT_EQ((*j)["ortam"]["MEROX_MASAUSTU_SURUM"], masaustuSurum);

    yerelSunucu.durdur();
    EXPECT_FALSE(yerelSunucu.calisiyor());
    EXPECT_TRUE(bekleKadar([&] { return !baglanabilir(sabit); }, 5s));
    EXPECT_EQ(yerelSunucu.port(), sabit);  // kept after the stop
}

TEST_F(SunucuTest, SabitPortDoluysaSistemPortuKaydedilirVeSonraOncelenir) {
    SabitPortSirasi sira;
    const int sabit = urunSabitPortu(etkinUrun().Kod);
    asio::io_context io;
    // Held by us, not by a program that may let it go while the server looks.
    auto baskasi = tutBekle(io, sabit, 30s);
    if (!baskasi) GTEST_SKIP() << sabit << " başka bir programda";

    auto r = yerelSunucu.baslat(false);
    ASSERT_TRUE(r) << r.error().metin;
    int p = portu(*r);
    EXPECT_GT(p, 0);
    EXPECT_NE(p, sabit);
    EXPECT_EQ(durumOku().Port, p);
    EXPECT_TRUE(yerelSunucu.calisiyor());

    // Next start: the stored port first, also once the fixed one is free again.
    baskasi.reset();
    yerelSunucu.durdur();
    auto r2 = yerelSunucu.baslat(false);
    ASSERT_TRUE(r2) << r2.error().metin;
    EXPECT_EQ(portu(*r2), p);
}

// The remembered port held by another program: the log names it; freed within the short
// wait, the port stays (and with it the page's origin); held on, a free port is taken, stored
// and told once, so the person learns why the page's settings may be missing.
TEST_F(SunucuTest, DoluPortSahibiyleYazilirBeklenirGerekirseTasinir) {
    struct D {
        const char* ne;
        bool bosalir;
    };
    fs::create_directories(yol(veri->yol() + "/gunluk"));
    for (const D d : {D{"freed during the wait", true}, D{"held on", false}}) {
        SCOPED_TRACE(d.ne);
        yerelSunucu.durdur();
        const int eski = bosPort();
        portuKaydet(eski);
        SurecAyar a;
        a.program = sahte("kavlen_surec_yardimci");
        a.argumanlar = {"dinle", std::to_string(eski)};
        a.ciktiYakala = true;
        auto sahip = surecBaslat(a);
        ASSERT_TRUE(sahip) << sahip.error().metin;
        ASSERT_TRUE(bekleKadar([&] { return (*sahip)->cikti() == std::to_string(eski) + "\n"; }, 20s)) << (*sahip)->cikti();
        std::vector<AdresDegisimi> soylenen;
        adresDegistiKancasi.ayarla([&](const AdresDegisimi& x) { soylenen.push_back(x); });
        std::thread birakan;
        if (d.bosalir) {
            portBeklemesiAyarla(5s);
            birakan = std::thread([&] {
                std::this_thread::sleep_for(300ms);
                (*sahip)->sonlandir();
            });
        }

        auto r = yerelSunucu.baslat(false);
        if (birakan.joinable()) birakan.join();
        (*sahip)->sonlandir();
        portBeklemesiAyarla(200ms);
        ASSERT_TRUE(r) << r.error().metin;
        const std::string g = veri->gunlukMetni();
        const std::string surec = "(süreç " + std::to_string((*sahip)->kimlik()) + ")";
        const std::string ad = windowsMu ? "kavlen_surec_yardimci.exe" : "kavlen_surec_ya";  // Linux keeps 15 letters
        // Wine's TCP table names no owner process: there the log says it was not learnt.
        const std::string kim = test::wineAltinda() ? "kullanan program öğrenilemedi" : ad + " " + surec;
        EXPECT_NE(g.find("uygulama portu " + std::to_string(eski) + " kullanımda (" + kim + "), kısa süre yeniden deneniyor"),
                  std::string::npos)
            << g;
        if (d.bosalir) {
            EXPECT_EQ(portu(*r), eski);
            EXPECT_EQ(durumOku().Port, eski);
            EXPECT_NE(g.find("uygulama portu " + std::to_string(eski) + " boşaldı"), std::string::npos) << g;
            EXPECT_TRUE(soylenen.empty());
        } else {
            const int yeni = portu(*r);
            EXPECT_NE(yeni, eski);
            EXPECT_EQ(durumOku().Port, yeni) << "the new port is kept for the next start";
            ASSERT_EQ(soylenen.size(), 1u);
            EXPECT_EQ(soylenen[0].eskiPort, eski);
            EXPECT_EQ(soylenen[0].yeniPort, yeni);
            EXPECT_EQ(soylenen[0].sahip, kim);
            EXPECT_NE(g.find("uygulama adresi değişti: " + std::to_string(eski) + " portu yerine " +
                             std::to_string(yeni) + " kullanılıyor"),
                      std::string::npos)
                << g;
        }
    }
}

TEST_F(SunucuTest, KayitliBosPortSabitPortaTercihEdilir) {
    int p = kendiPortundaBaslat();
    EXPECT_NE(p, urunSabitPortu(etkinUrun().Kod));
    EXPECT_TRUE(yerelSunucu.calisiyor());
    EXPECT_EQ(durumOku().Port, p);
}

TEST_F(SunucuTest, PortuKoruDosyaDegisseDePortuTutar) {
    int p1 = kendiPortundaBaslat();
    int p2 = bosPort();
    ASSERT_NE(p1, p2);
    portuKaydet(p2);

    auto r = yerelSunucu.baslat(true);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(portu(*r), p1);
    EXPECT_TRUE(yerelSunucu.calisiyor());

    // Without portuKoru the port is chosen anew, from the file.
    auto r2 = yerelSunucu.baslat(false);
    ASSERT_TRUE(r2) << r2.error().metin;
    EXPECT_EQ(portu(*r2), p2);
    EXPECT_FALSE(baglanabilir(p1));  // the restart ended the old server
}

TEST_F(SunucuTest, DisaridanBitenSunucuCalismiyorVeAyniPortaDoner) {
    int p = kendiPortundaBaslat();
    ASSERT_TRUE(yerelSunucu.calisiyor());
    (void)getir(p, "/olum");
    ASSERT_TRUE(bekleKadar([&] { return !baglanabilir(p); }, 10s));
    // A dying process closes its sockets a moment before its end can be collected.
    std::this_thread::sleep_for(500ms);

    // Someone else answers on the port now: only a check that never connects says false.
    asio::io_context io;
    std::unique_ptr<tcp::acceptor> baskasi;
    ASSERT_TRUE(bekleKadar([&] { return (baskasi = tut(io, p)) != nullptr; }, 10s));
    EXPECT_FALSE(yerelSunucu.calisiyor());

    // A start onto a port another program holds fails rather than taking its answers for ours.
    auto r = yerelSunucu.baslat(true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "Yerel sunucu başlatılamadı");
    EXPECT_FALSE(yerelSunucu.calisiyor());

    baskasi.reset();
    auto r2 = yerelSunucu.baslat(true);
    ASSERT_TRUE(r2) << r2.error().metin;
    EXPECT_EQ(portu(*r2), p);
    EXPECT_TRUE(yerelSunucu.calisiyor());
}

TEST_F(SunucuTest, PhpYoksa) {
    std::string eskiPath = ortamDegiskeni("PATH");
    if (windowsMu) fs::remove(yol(veri->yol() + "/php/php.exe"));
    else ortamKoy("PATH", veri->yol());
    auto r = yerelSunucu.baslat(false);
    json c = yerelSunucu.cli("yanki", json::object());
    ortamKoy("PATH", eskiPath);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "PHP hazır değil");
    EXPECT_EQ(c, (json{{"ok", false}, {"mesaj", "PHP hazır değil."}}));
}

TEST_F(SunucuTest, KomutSonSatirKurallari) {
    struct D {
        const char* komut;
        json beklenen;
    };
    const D durumlar[] = {
        {"bos-satir", {{"ok", true}, {"mesaj", "tamam"}}},
        {"gunluklu", {{"ok", true}, {"mesaj", "tamam"}}},
        {"cik1", {{"ok", false}, {"mesaj", "kendi mesajı"}}},
        {"jsonsuz", {{"ok", false}, {"mesaj", "İşlem başarısız"}}},
        {"jsonsuz-hata", {{"ok", false}, {"mesaj", "İşlem başarısız: çıkış kodu 3"}}},
        {"dizi", {{"ok", false}, {"mesaj", "İşlem başarısız"}}},
    };
    for (const auto& d : durumlar) EXPECT_EQ(yerelSunucu.cli(d.komut, json::object()), d.beklenen) << d.komut;
}

TEST_F(SunucuTest, KomutGirdisiStandartGirdidenOrtamVeAyarlarla) {
    const std::string parola = "Gizli-Parola-7Q";
    json girdi = {{"kip", "masaustu"}, {"urun", "merox"}, {"firma", "Gülşen Ltd. \"A&B\""}, {"parola", parola}};
    donanimKimligiKancasi.ayarla([] { return std::string("LNX-") + std::string(60, 'a'); });
    ortamKoy("MEROX_SERVIS", "1");  // inherited: must not reach PHP while no login is open
    ortamKoy("MEROX_URUN", "tolvex");

    json y = yerelSunucu.cli("kur-yanki-degil", girdi);  // an unknown command prints nothing
    EXPECT_EQ(y, (json{{"ok", false}, {"mesaj", "İşlem başarısız"}}));

    y = yerelSunucu.cli("yanki", girdi);
    ortamKoy("MEROX_SERVIS", "");
    ortamKoy("MEROX_URUN", "");
    ASSERT_TRUE(bayrakUye(y, "ok")) << y.dump();
    EXPECT_EQ(kirp(metinUye(y, "girdi")), jsonYaz(girdi));
    EXPECT_EQ(y["argv"].size(), 2u);
    EXPECT_EQ(y["argv"][1], "yanki");
    EXPECT_TRUE(bitiyor(y["argv"][0].get<std::string>(), "masaustu.php"));
    EXPECT_EQ(metinUye(y, "komut_satiri").find(parola), std::string::npos) << metinUye(y, "komut_satiri");
    EXPECT_NE(metinUye(y, "komut_satiri").find("masaustu.php"), std::string::npos);
    for (const auto& a : y["argv"]) EXPECT_EQ(a.get<std::string>().find(parola), std::string::npos);
    EXPECT_TRUE(fs::equivalent(yol(metinUye(y, "klasor")), yol(uygulama->yol())));

    const json& o = y["ortam"];
    EXPECT_EQ(o["MEROX_CONFIG"], yolBirlestir({veri->yol(), "config.php"}));
    EXPECT_EQ(o["MEROX_DEPO"], yolBirlestir({veri->yol(), "depo"}));
    EXPECT_EQ(o["MEROX_URUN"], etkinUrun().Kod);
    EXPECT_EQ(o["MEROX_DONANIM"], "LNX-" + std::string(60, 'a'));
    EXPECT_EQ(o["MEROX_MASAUSTU_SURUM"], masaustuSurum);
    EXPECT_TRUE(o["MEROX_SERVIS"].is_null());
    EXPECT_EQ(y["ini"], (json{"0", "1", yolBirlestir({veri->yol(), "depo", "logs", "php-hata.log"})}));

    servisAcikKancasi.ayarla([] { return true; });
    y = yerelSunucu.cli("yanki", json::object());
    EXPECT_EQ(y["ortam"]["MEROX_SERVIS"], "1");
    EXPECT_EQ(kirp(metinUye(y, "girdi")), "{}");
}

TEST_F(SunucuTest, KomutSinirdaSonlandirilir) {
    cliSiniriAyarla(500ms);
    auto bas = std::chrono::steady_clock::now();
    EXPECT_EQ(yerelSunucu.cli("uyu", json::object()),
              (json{{"ok", false}, {"mesaj", "İşlem başarısız: zaman aşımı"}}));
    EXPECT_LT(std::chrono::steady_clock::now() - bas, 30s);
}

TEST_F(SunucuTest, KomutSunucuCalisirkenDeCalisir) {
    kendiPortundaBaslat();
    std::vector<std::thread> isler;
    std::vector<json> yanitlar(3);
    for (std::size_t i = 0; i < yanitlar.size(); ++i)
        isler.emplace_back([&, i] { yanitlar[i] = yerelSunucu.cli("bos-satir", json::object()); });
    for (auto& t : isler) t.join();
    for (const auto& y : yanitlar) EXPECT_TRUE(bayrakUye(y, "ok")) << y.dump();
    EXPECT_TRUE(yerelSunucu.calisiyor());
}

// The host dies without any chance to clean up; its PHP server must go with it.
TEST_F(SunucuTest, SahibiOldurulunceSunucuKalmaz) {
    int p = bosPort();
    portuKaydet(p);
    SurecAyar a;
    a.program = sahte("kavlen_sunucu_sahibi");
    a.ortamEk = {{"KAVLEN_VERI", veri->yol()}, {"KAVLEN_UYGULAMA", uygulama->yol()}};
    a.ciktiYakala = true;
    a.hataYakala = true;
    a.sahibiyleOlsun = false;  // the stand-in host must not be tied to the test itself
    auto sahip = surecBaslat(a);
    ASSERT_TRUE(sahip) << sahip.error().metin;
    struct Bitir {
        std::shared_ptr<Surec> s;
        ~Bitir() { s->sonlandir(); }
    } bitir{*sahip};
    ASSERT_TRUE(bekleKadar([&] { return (*sahip)->cikti().find('\n') != std::string::npos; }, 30s));
    ASSERT_EQ(kirp((*sahip)->cikti()), "http://127.0.0.1:" + std::to_string(p) + "/");
    ASSERT_TRUE(baglanabilir(p));

    (*sahip)->sonlandir();
    ASSERT_TRUE((*sahip)->bekle(30s).has_value());
    EXPECT_TRUE(bekleKadar([&] { return !baglanabilir(p); }, 15s));
}

TEST_F(SunucuTest, BuyukPhpHataGunluguBaslangictaDondurulur) {
    fs::create_directories(yol(veri->yol() + "/depo/logs"));
    const std::string g = yer.phpHataGunlugu();
    EXPECT_EQ(g, yolBirlestir({veri->yol(), "depo", "logs", "php-hata.log"}));
    auto koy = [](const std::string& y, std::size_t boy, char c) {
        std::ofstream f(yol(y), std::ios::binary);
        f << std::string(boy, c);
    };
    // A small log stays as it is.
    koy(g, 1000, 'a');
    phpHataGunluguDondur(yer, 4096);
    EXPECT_EQ(fs::file_size(yol(g)), 1000u);
    EXPECT_FALSE(fs::exists(yol(g + ".1")));
    // A large one replaces the previous rotation; PHP starts a new file.
    koy(g + ".1", 10, 'o');
    koy(g, 5000, 'b');
    phpHataGunluguDondur(yer, 4096);
    EXPECT_FALSE(fs::exists(yol(g)));
    ASSERT_TRUE(fs::exists(yol(g + ".1")));
    EXPECT_EQ(fs::file_size(yol(g + ".1")), 5000u);
    // Nothing there: nothing to do.
    phpHataGunluguDondur(yer, 4096);
    EXPECT_EQ(fs::file_size(yol(g + ".1")), 5000u);
}
