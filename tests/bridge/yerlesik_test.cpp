// The page message dispatcher, the port table and readers, and the script text.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "bridge/bekleyen_uyari.hpp"
#include "bridge/yerlesik.hpp"
#include "core/esz.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "fakes/sahte_seri/sahte_seri.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using kavlen::test::SahteSeri;

namespace {

constexpr auto beklemeSuresi = std::chrono::seconds(5);
const std::string onEk = "window.__kavlenAl && window.__kavlenAl(";

// Everything the page would have received, in order.
class Sayfa {
public:
    void al(const std::string& betik) {
        std::lock_guard<std::mutex> k(m_);
        metinler_.push_back(betik);
        cv_.notify_all();
    }
    std::vector<std::string> metinler() {
        std::lock_guard<std::mutex> k(m_);
        return metinler_;
    }
    std::vector<json> iletiler() {
        std::vector<json> o;
        for (const auto& s : metinler()) {
            EXPECT_TRUE(basliyor(s, onEk) && bitiyor(s, ")")) << s;
            auto j = jsonCoz(std::string_view(s).substr(onEk.size(), s.size() - onEk.size() - 1));
            EXPECT_TRUE(j) << s;
            if (j) o.push_back(*j);
        }
        return o;
    }
    std::vector<json> olaylar(const std::string& ad) {
        std::vector<json> o;
        for (auto& j : iletiler())
            if (j.value("olay", "") == ad) o.push_back(j);
        return o;
    }
    // Waits until `kosul` holds over the received messages.
    template <class F>
    bool bekle(F kosul) {
        auto son = std::chrono::steady_clock::now() + beklemeSuresi;
        std::unique_lock<std::mutex> k(m_);
        while (true) {
            std::size_t gorulen = metinler_.size();
            k.unlock();
            bool tamam = kosul();
            k.lock();
            if (tamam) return true;
            // Wake on anything that arrived since the check, also while it ran.
            if (!cv_.wait_until(k, son, [&] { return metinler_.size() != gorulen; })) {
                k.unlock();
                return kosul();
            }
        }
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> metinler_;
};

struct AcmaIstegi {
    std::string ad;
    int baud, veriBit, durBit;
    std::string parite;
};

class Kopru : public ::testing::Test {
protected:
    void SetUp() override {
        betikCalistiriciAyarla([this](const std::string& s) { sayfa.al(s); });
        seriPortlariKancasi.ayarla([this]() -> Sonuc<std::vector<SeriBilgi>> { return liste; });
        seriAcKancasi.ayarla([this](const std::string& ad, int baud, int vb, int db,
                                    const std::string& p) -> Sonuc<std::shared_ptr<SeriPort>> {
            std::lock_guard<std::mutex> l(m);
            acmalar.push_back({ad, baud, vb, db, p});
            if (!acmaHatasi.empty()) return hata(acmaHatasi);
            auto port = std::make_shared<SahteSeri>();
            portlar.push_back(port);
            return port;
        });
    }
    void TearDown() override {
        seriHepsiniKapat();
        seriPortlariKancasi.ayarla(nullptr);
        seriAcKancasi.ayarla(nullptr);
        betikCalistiriciAyarla(nullptr);
        sayfaTamEkran = false;
        sayfaKiosk = false;
    }

    // Handles one message and returns the replies it produced (events left out).
    std::vector<json> iste(const std::string& metin, std::function<void()> tam = {}, std::function<void()> kapat = {}) {
        std::size_t once = sayfa.metinler().size();
        sayfaIletisi(metin, pencere(std::move(tam), std::move(kapat)));
        auto hepsi = sayfa.iletiler();
        std::vector<json> o;
        for (std::size_t i = once; i < hepsi.size(); ++i)
            if (!hepsi[i].contains("olay")) o.push_back(hepsi[i]);
        return o;
    }
    // The window the messages come from, its services recording here.
    SayfaPenceresi pencere(std::function<void()> tam = {}, std::function<void()> kapat = {}, std::uint64_t belge = 0) {
        return {.tamEkranAc = std::move(tam),
                .kapatAc = std::move(kapat),
                .veriKlasoru = test::etkinYerler().veri,
                .belge = belge,
                .sistemdeAc = [this](const std::string& a) {
                    std::lock_guard<std::mutex> l(m);
                    acilanlar.push_back(a);
                },
                .bildirim = [this](const std::string& b, const std::string& g) {
                    std::lock_guard<std::mutex> l(m);
                    bildirimler.emplace_back(b, g);
                },
                .okunmamis = [this](int n) {
                    std::lock_guard<std::mutex> l(m);
                    sayilar.push_back(n);
                }};
    }
    json tekCevap(const std::string& metin) {
        auto c = iste(metin);
        EXPECT_EQ(c.size(), 1u) << metin;
        return c.empty() ? json() : c.front();
    }
    long long ac(const std::string& port = "COM1") {
        json c = tekCevap(R"({"t":"seri.ac","n":1,"port":")" + port + R"("})");
        EXPECT_EQ(c.value("ok", false), true) << c.dump();
        return c.value("veri", 0LL);
    }
    std::shared_ptr<SahteSeri> sonPort() {
        std::lock_guard<std::mutex> l(m);
        return portlar.empty() ? nullptr : portlar.back();
    }
    std::string gunlukMetni() {
        std::ifstream f(yol(gunlukDosyasi(std::chrono::system_clock::now())), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    test::VeriKlasoru klasor{"kopru-ğü"};
    Sayfa sayfa;
    std::mutex m;
    std::vector<std::string> acilanlar;
    std::vector<std::pair<std::string, std::string>> bildirimler;
    std::vector<int> sayilar;
    std::vector<SeriBilgi> liste;
    std::vector<AcmaIstegi> acmalar;
    std::string acmaHatasi;
    std::vector<std::shared_ptr<SahteSeri>> portlar;
};

TEST_F(Kopru, IstekNumarasiAyniSayiOlarakDoner) {
    Urun u = etkinUrun();
    json surum{{"urun", u.Kod}, {"ad", u.Ad}, {"surum", masaustuSurum}};
    struct D { std::string metin, nMetni; };
    const D tablo[] = {
        {R"({"t":"surum","n":7})", "7"},
        {R"("{\"t\":\"surum\",\"n\":7}")", "7"},  // a string holding the object
        {R"({"t":"surum","n":2.5})", "2.5"},
        {R"({"t":"surum"})", "0"},
        {R"({"t":"surum","n":"7"})", "0"},
        {R"({"t":"surum","n":null})", "0"},
    };
    for (const auto& d : tablo) {
        std::size_t once = sayfa.metinler().size();
        sayfaIletisi(d.metin, {});
        auto metinler = sayfa.metinler();
        ASSERT_EQ(metinler.size(), once + 1) << d.metin;
        // The page gets the exact text, the number written as the page sent it.
        EXPECT_EQ(metinler.back(), onEk + R"({"n":)" + d.nMetni + R"(,"ok":true,"veri":)" + jsonYaz(surum) + "})")
            << d.metin;
    }
}

TEST_F(Kopru, GorevliIletiHemenDoner) {
    // The window thread must not wait for a slow request: the call returns while the action
    // still runs, and the reply follows once it is done.
    auto birak = std::make_shared<Sinyal>();
    sayfaIletisiGorev(R"({"t":"pencere.tamekran","n":11})", {[birak] { birak->bekle(beklemeSuresi); }, {}, {}});
    EXPECT_TRUE(sayfa.metinler().empty());
    birak->ates();
    ASSERT_TRUE(sayfa.bekle([&] { return !sayfa.metinler().empty(); }));
    EXPECT_EQ(sayfa.iletiler(), (std::vector<json>{{{"n", 11}, {"ok", true}, {"veri", true}}}));
}

TEST_F(Kopru, YanitsizVeGecersizIletiler) {
    bool kapandi = false;
    const std::string tablo[] = {
        "",
        "{",
        "[1,2]",
        "42",
        R"("[1]")",
        R"("not json")",
        R"({"n":3})",
        R"({"t":5,"n":3})",
        R"({"t":"bilinmeyen","n":3})",
        R"({"t":"SURUM","n":3})",
        R"({"t":"okunmamis","n":3})",
        R"({"t":"pencere.kapat","n":4})",
    };
    for (const auto& metin : tablo)
        EXPECT_TRUE(iste(metin, {}, [&] { kapandi = true; }).empty()) << metin;
    EXPECT_TRUE(kapandi);
    EXPECT_EQ(sayilar, std::vector<int>{3});
}

TEST_F(Kopru, DisAdresYalnizcaBilinenSemalarlaAcilir) {
    struct D { std::string url; bool acilir; };
    const D tablo[] = {
        {"http://ornek.test/a", true},
        {"https://ornek.test/a?b=1", true},
        {"mailto:satis@ornek.test", true},
        {"ftp://ornek.test/dosya", false},
        {"HTTP://ornek.test/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& d : tablo) {
        json c = tekCevap(json{{"t", "dis"}, {"n", 5}, {"url", d.url}}.dump());
        EXPECT_EQ(c, (json{{"n", 5}, {"ok", true}, {"veri", true}})) << d.url;
    }
    std::vector<std::string> beklenen;
    for (const auto& d : tablo)
        if (d.acilir) beklenen.push_back(d.url);
    EXPECT_EQ(acilanlar, beklenen);
    // A url of the wrong kind counts as empty.
    EXPECT_EQ(tekCevap(R"({"t":"dis","n":6,"url":["http://x.test"]})").value("ok", false), true);
    EXPECT_EQ(acilanlar.size(), beklenen.size());
}

TEST_F(Kopru, BildirimVeOkunmamisSayisi) {
    EXPECT_EQ(tekCevap(R"({"t":"bildirim","n":1,"baslik":"Yeni ileti","govde":"Ayşe: merhaba"})")["veri"], true);
    EXPECT_EQ(tekCevap(R"({"t":"bildirim","n":2,"baslik":3})")["veri"], true);
    using B = std::pair<std::string, std::string>;
    EXPECT_EQ(bildirimler, (std::vector<B>{{"Yeni ileti", "Ayşe: merhaba"}, {"", ""}}));

    for (const char* m : {R"({"t":"okunmamis","n":4.9})", R"({"t":"okunmamis"})", R"({"t":"okunmamis","n":"3"})",
                          R"({"t":"okunmamis","n":-2})", R"({"t":"okunmamis","n":1e30})"})
        EXPECT_TRUE(iste(m).empty()) << m;
    EXPECT_EQ(sayilar, (std::vector<int>{4, 0, 0, -2, std::numeric_limits<int>::max()}));
}

TEST_F(Kopru, PencereIstekleri) {
    int tam = 0;
    EXPECT_EQ(iste(R"({"t":"pencere.tamekran","n":8})", [&] { ++tam; }),
              (std::vector<json>{{{"n", 8}, {"ok", true}, {"veri", true}}}));
    EXPECT_EQ(tam, 1);
    // Without a window action the page still gets its answer.
    EXPECT_EQ(tekCevap(R"({"t":"pencere.tamekran","n":9})")["ok"], true);
}

TEST_F(Kopru, AyarOkuVeYaz) {
    Urun u = etkinUrun();
    sayfaTamEkran = true;
    sayfaKiosk = false;
    json c = tekCevap(R"({"t":"ayar.oku","n":1})");
    EXPECT_EQ(c["veri"], (json{{"tamEkranBaslat", u.TamEkran}, {"tamEkran", true}, {"kiosk", false},
                               {"ad", u.Ad}, {"surum", masaustuSurum}, {"veri", klasor.yol()}}));

    // Only a real bool is stored; the reply is success either way.
    for (const char* m : {R"({"t":"ayar.yaz","n":2,"tamEkranBaslat":"evet"})", R"({"t":"ayar.yaz","n":2})"}) {
        EXPECT_EQ(tekCevap(m)["veri"], true);
        EXPECT_FALSE(durumOku().TamEkrBaslat.has_value()) << m;
    }
    bool yeni = !u.TamEkran;
    EXPECT_EQ(tekCevap(json{{"t", "ayar.yaz"}, {"n", 3}, {"tamEkranBaslat", yeni}}.dump())["veri"], true);
    EXPECT_EQ(durumOku().TamEkrBaslat, std::optional<bool>(yeni));
    EXPECT_NE(gunlukMetni().find(std::string("ayar: tam ekranda başlat = ") + (yeni ? "true" : "false")),
              std::string::npos);
    sayfaKiosk = true;
    c = tekCevap(R"({"t":"ayar.oku","n":4})");
    EXPECT_EQ(c["veri"]["tamEkranBaslat"], yeni);
    EXPECT_EQ(c["veri"]["kiosk"], true);
}

// A notice of the start goes with the settings of every document until the page closes it;
// closing an older notice leaves a newer one up.
TEST_F(Kopru, BekleyenUyariKapatilanaKadarHerBelgeyeGider) {
    auto uyarisi = [&](int n) {
        json c = tekCevap(R"({"t":"ayar.oku","n":)" + std::to_string(n) + "}");
        return c["veri"].contains("uyari") ? c["veri"]["uyari"] : json();
    };
    EXPECT_EQ(uyarisi(1), json());
    uyariBirak("Programın adresi değişti");
    const json ilk = uyarisi(2);
    ASSERT_TRUE(ilk.is_object());
    EXPECT_EQ(ilk["metin"], "Programın adresi değişti");
    EXPECT_EQ(uyarisi(3), ilk) << "a second document gets it too";
    uyariBirak("Yenisi");
    const json yeni = uyarisi(4);
    EXPECT_EQ(yeni["metin"], "Yenisi");
    EXPECT_TRUE(iste(json{{"t", "uyari.kapat"}, {"no", ilk["no"]}}.dump()).empty()) << "no reply";
    EXPECT_EQ(uyarisi(5), yeni) << "closing the older one leaves the newer";
    (void)iste(json{{"t", "uyari.kapat"}, {"no", yeni["no"]}}.dump());
    EXPECT_EQ(uyarisi(6), json());
}

TEST_F(Kopru, SeriListeSirasiKorunur) {
    EXPECT_EQ(tekCevap(R"({"t":"seri.liste","n":1})")["veri"], json::array());
    liste = {{"COM3", "USB-seri dönüştürücü (terazi olabilir)"}, {"COM1", ""}, {"USB-TERAZI-1", "<b>Terazi</b>"}};
    EXPECT_EQ(tekCevap(R"({"t":"seri.liste","n":2})")["veri"],
              (json{{{"ad", "COM3"}, {"aciklama", "USB-seri dönüştürücü (terazi olabilir)"}},
                    {{"ad", "COM1"}, {"aciklama", ""}},
                    {{"ad", "USB-TERAZI-1"}, {"aciklama", "<b>Terazi</b>"}}}));
}

TEST_F(Kopru, SeriAcAyarlariVeVarsayilanlar) {
    struct D { std::string alanlar; AcmaIstegi beklenen; };
    const D tablo[] = {
        {R"("port":"COM4")", {"COM4", 9600, 8, 1, ""}},
        {R"("port":"COM4","baud":19200.9,"veri":7,"dur":2,"parite":"even")", {"COM4", 19200, 7, 2, "even"}},
        {R"("port":"com5","baud":"115200","veri":null,"dur":true,"parite":1)", {"com5", 9600, 8, 1, ""}},
        {R"("baud":1e300)", {"", std::numeric_limits<int>::max(), 8, 1, ""}},
    };
    for (const auto& d : tablo) {
        json c = tekCevap(R"({"t":"seri.ac","n":3,)" + d.alanlar + "}");
        EXPECT_TRUE(c["veri"].is_number_integer()) << c.dump();
        std::lock_guard<std::mutex> l(m);
        ASSERT_FALSE(acmalar.empty());
        const auto& a = acmalar.back();
        EXPECT_EQ(a.ad, d.beklenen.ad);
        EXPECT_EQ(a.baud, d.beklenen.baud) << d.alanlar;
        EXPECT_EQ(a.veriBit, d.beklenen.veriBit) << d.alanlar;
        EXPECT_EQ(a.durBit, d.beklenen.durBit) << d.alanlar;
        EXPECT_EQ(a.parite, d.beklenen.parite) << d.alanlar;
    }
    EXPECT_NE(gunlukMetni().find("seri port açıldı COM4"), std::string::npos);
}

TEST_F(Kopru, SeriAcHatasi) {
    acmaHatasi = "Erişim engellendi.";
    json c = tekCevap(R"({"t":"seri.ac","n":4,"port":"COM9"})");
    EXPECT_EQ(c, (json{{"n", 4}, {"ok", false}, {"hata", "Failed to open serial port: Erişim engellendi."}}));
    EXPECT_NE(gunlukMetni().find("seri port açılamadı COM9: Erişim engellendi."), std::string::npos);
}

TEST_F(Kopru, AnahtarlarArtarVeTekrarKullanilmaz) {
    long long a = ac("COM1");
    long long b = ac("COM2");
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(tekCevap(json{{"t", "seri.kapat"}, {"n", 5}, {"k", a}}.dump())["veri"], true);
    EXPECT_EQ(ac("COM1"), a + 2);
}

TEST_F(Kopru, EsZamanliAcmalarFarkliAnahtarAlir) {
    constexpr int kac = 16;
    std::vector<std::thread> is;
    for (int i = 0; i < kac; ++i)
        is.emplace_back([i] { sayfaIletisi(json{{"t", "seri.ac"}, {"n", i + 1}, {"port", "COM1"}}.dump(), {}); });
    for (auto& t : is) t.join();
    std::set<long long> anahtarlar;
    std::set<double> numaralar;
    for (const auto& j : sayfa.iletiler()) {
        ASSERT_EQ(j.value("ok", false), true) << j.dump();
        anahtarlar.insert(j["veri"].get<long long>());
        numaralar.insert(j["n"].get<double>());
    }
    EXPECT_EQ(anahtarlar.size(), static_cast<std::size_t>(kac));
    EXPECT_EQ(*anahtarlar.rbegin() - *anahtarlar.begin(), kac - 1);
    EXPECT_EQ(numaralar.size(), static_cast<std::size_t>(kac));
}

TEST_F(Kopru, AcmaYanitiIlkVeridenOnceGelir) {
    // A device that has bytes ready the moment it opens: the page can only take them once
    // it knows the key, so the reply must reach it first.
    seriAcKancasi.ayarla([this](const std::string&, int, int, int, const std::string&) -> Sonuc<std::shared_ptr<SeriPort>> {
        auto port = std::make_shared<SahteSeri>();
        port->ver("hazır");
        std::lock_guard<std::mutex> l(m);
        portlar.push_back(port);
        return port;
    });
    constexpr int tur = 40;
    for (int i = 0; i < tur; ++i) sayfaIletisi(json{{"t", "seri.ac"}, {"n", 100 + i}, {"port", "COM1"}}.dump(), {});
    ASSERT_TRUE(sayfa.bekle([&] { return sayfa.olaylar("seri.veri").size() == static_cast<std::size_t>(tur); }));
    std::set<long long> bilinen;
    for (const auto& j : sayfa.iletiler()) {
        if (j.contains("olay"))
            EXPECT_TRUE(bilinen.count(j["k"].get<long long>())) << "key " << j["k"] << " before its reply";
        else
            bilinen.insert(j["veri"].get<long long>());
    }
}

TEST_F(Kopru, SeriYaz) {
    long long k = ac();
    auto port = sonPort();
    std::string ham("\x00\xff\r\nAB", 6);
    EXPECT_EQ(tekCevap(json{{"t", "seri.yaz"}, {"n", 1}, {"k", k}, {"b64", base64(ham)}}.dump()),
              (json{{"n", 1}, {"ok", true}, {"veri", true}}));
    EXPECT_EQ(port->yazilanlar(), std::vector<std::string>{ham});

    // Not valid padded standard base64: the decoder's text, and nothing written.
    for (const char* b : {"QQ", "Q===", "AB$D", "QQ==QQ==", "QUJD-w==", "QUJD_w==", "QQ=A", "QUI"}) {
        json c = tekCevap(json{{"t", "seri.yaz"}, {"n", 2}, {"k", k}, {"b64", b}}.dump());
        EXPECT_EQ(c["ok"], false) << b;
        EXPECT_TRUE(basliyor(c.value("hata", ""), "geçersiz base64")) << b << " " << c.dump();
    }
    EXPECT_EQ(port->yazilanlar().size(), 1u);

    EXPECT_EQ(tekCevap(json{{"t", "seri.yaz"}, {"n", 3}, {"k", k + 1000}, {"b64", "QQ=="}}.dump()),
              (json{{"n", 3}, {"ok", false}, {"hata", "InvalidStateError: port kapalı"}}));
    EXPECT_EQ(tekCevap(R"({"t":"seri.yaz","n":3,"b64":"QQ=="})")["hata"], "InvalidStateError: port kapalı");

    port->yazmaHatasi("Aygıt yanıt vermiyor.");
    EXPECT_EQ(tekCevap(json{{"t", "seri.yaz"}, {"n", 4}, {"k", k}, {"b64", "QQ=="}}.dump()),
              (json{{"n", 4}, {"ok", false}, {"hata", "Aygıt yanıt vermiyor."}}));
}

TEST_F(Kopru, OkuyucuVeriyiSirayaGonderir) {
    long long k = ac();
    auto port = sonPort();
    std::string uzun(1300, 'x');  // more than one reader buffer
    port->ver("ST,GS,+  1.250kg\r\n");
    port->ver(uzun);
    ASSERT_TRUE(sayfa.bekle([&] {
        std::string hepsi;
        for (auto& o : sayfa.olaylar("seri.veri")) {
            std::string c;
            EXPECT_EQ(o["k"], k);
            EXPECT_TRUE(o["k"].is_number_integer());
            EXPECT_TRUE(base64Coz(o["b64"].get<std::string>(), c));
            hepsi += c;
        }
        return hepsi == "ST,GS,+  1.250kg\r\n" + uzun;
    }));
    for (auto& o : sayfa.olaylar("seri.veri")) {
        std::string c;
        base64Coz(o["b64"].get<std::string>(), c);
        EXPECT_LE(c.size(), 512u);
    }
}

TEST_F(Kopru, KapatilanPortKopmaGondermez) {
    long long k = ac();
    auto port = sonPort();
    EXPECT_EQ(tekCevap(json{{"t", "seri.kapat"}, {"n", 2}, {"k", k}}.dump()), (json{{"n", 2}, {"ok", true}, {"veri", true}}));
    EXPECT_EQ(port->kapanma(), 1);
    // Closing again, or a key never given, still succeeds and closes nothing more.
    EXPECT_EQ(tekCevap(json{{"t", "seri.kapat"}, {"n", 3}, {"k", k}}.dump())["ok"], true);
    EXPECT_EQ(tekCevap(R"({"t":"seri.kapat","n":4})")["ok"], true);
    EXPECT_EQ(port->kapanma(), 1);

    // The reader ends on the closed port; a lost-device event would arrive within its read time-out.
    std::this_thread::sleep_for(SahteSeri::okumaSuresi * 2);
    EXPECT_TRUE(sayfa.olaylar("seri.kopma").empty());
    EXPECT_EQ(gunlukMetni().find("seri port koptu"), std::string::npos);
}

TEST_F(Kopru, KopanAygitBirKezBildirilir) {
    long long k = ac();
    auto port = sonPort();
    port->ver("son");
    port->kop("Aygıt bağlantısı kesildi.");
    ASSERT_TRUE(sayfa.bekle([&] { return !sayfa.olaylar("seri.kopma").empty(); }));
    auto iletiler = sayfa.iletiler();
    ASSERT_GE(iletiler.size(), 2u);
    // The bytes of the last read come before the event.
    EXPECT_EQ(iletiler[iletiler.size() - 2], (json{{"olay", "seri.veri"}, {"k", k}, {"b64", base64("son")}}));
    EXPECT_EQ(iletiler.back(), (json{{"olay", "seri.kopma"}, {"k", k}}));
    EXPECT_EQ(port->kapanma(), 1);
    EXPECT_NE(gunlukMetni().find("seri port koptu: Aygıt bağlantısı kesildi."), std::string::npos);
    EXPECT_EQ(tekCevap(json{{"t", "seri.yaz"}, {"n", 9}, {"k", k}, {"b64", "QQ=="}}.dump())["hata"],
              "InvalidStateError: port kapalı");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sayfa.olaylar("seri.kopma").size(), 1u);
}

TEST_F(Kopru, HepsiniKapatSessizBitirir) {
    long long a = ac("COM1");
    auto pa = sonPort();
    long long b = ac("COM2");
    auto pb = sonPort();
    seriHepsiniKapat();
    EXPECT_EQ(pa->kapanma(), 1);
    EXPECT_EQ(pb->kapanma(), 1);
    for (long long k : {a, b})
        EXPECT_EQ(tekCevap(json{{"t", "seri.yaz"}, {"n", 1}, {"k", k}, {"b64", "QQ=="}}.dump())["hata"],
                  "InvalidStateError: port kapalı");
    std::this_thread::sleep_for(SahteSeri::okumaSuresi * 2);
    EXPECT_TRUE(sayfa.olaylar("seri.kopma").empty());
}

// A port belongs to the document that opened it. A new document (a reload, another page)
// closes it without a lost-device event, and nothing meant for the old document reaches the
// new one: not the port's data, not a late reply, not a port opened late for it.
TEST_F(Kopru, PortYalnizcaAcanBelgeye) {
    auto gonder = [&](const json& m, std::uint64_t belge) {
        sayfaIletisi(m.dump(), pencere({}, {}, belge));
    };
    const std::uint64_t eski = belgeNo();
    gonder({{"t", "seri.ac"}, {"n", 1}, {"port", "COM1"}}, eski);
    auto ilk = sayfa.iletiler();
    ASSERT_EQ(ilk.size(), 1u);
    const long long k = ilk[0].value("veri", 0LL);
    auto port = sonPort();
    port->ver("A");
    ASSERT_TRUE(sayfa.bekle([&] { return sayfa.olaylar("seri.veri").size() == 1; }));

    yeniBelge();
    const std::uint64_t yeni = belgeNo();
    EXPECT_NE(yeni, eski);
    EXPECT_EQ(port->kapanma(), 1);
    EXPECT_NE(gunlukMetni().find("sayfa değişti, açtığı 1 seri port kapatıldı"), std::string::npos) << gunlukMetni();
    const std::size_t once = sayfa.metinler().size();
    port->ver("B");
    sayfayaGonder(json{{"olay", "seri.veri"}, {"k", k}, {"b64", base64("C")}}, eski);
    gonder({{"t", "surum"}, {"n", 2}}, eski);
    gonder({{"t", "seri.ac"}, {"n", 3}, {"port", "COM2"}}, eski);
    EXPECT_EQ(sonPort()->kapanma(), 1) << "a port opened for a page that is gone stays open";
    // The new document cannot reach the old one's key; its own requests are answered.
    gonder({{"t", "seri.yaz"}, {"n", 4}, {"k", k}, {"b64", "QQ=="}}, yeni);
    gonder({{"t", "surum"}, {"n", 2}}, yeni);
    std::this_thread::sleep_for(SahteSeri::okumaSuresi * 2);
    auto hepsi = sayfa.iletiler();
    std::vector<json> sonra(hepsi.begin() + static_cast<std::ptrdiff_t>(once), hepsi.end());
    ASSERT_EQ(sonra.size(), 2u) << json(sonra).dump();
    EXPECT_EQ(sonra[0], (json{{"n", 4}, {"ok", false}, {"hata", "InvalidStateError: port kapalı"}}));
    EXPECT_EQ(sonra[1]["n"], 2);
    EXPECT_EQ(sonra[1]["ok"], true);
    EXPECT_EQ(gunlukMetni().find("seri port koptu"), std::string::npos);
}

TEST_F(Kopru, CalistiriciYokkenIletilerDuser) {
    betikCalistiriciAyarla(nullptr);
    sayfayaGonder(json{{"olay", "ayarlar"}});
    sayfaIletisi(R"({"t":"surum","n":1})", {});
    betikCalistir("1");
    betikCalistiriciAyarla([this](const std::string& s) { sayfa.al(s); });
    EXPECT_TRUE(sayfa.metinler().empty());
    sayfayaGonder(json{{"v", true}, {"olay", "tamekran"}, {"kiosk", false}});
    betikCalistir("window.x=1");
    EXPECT_EQ(sayfa.metinler(), (std::vector<std::string>{
                                    onEk + R"({"kiosk":false,"olay":"tamekran","v":true}))", "window.x=1"}));
}

TEST(BetikMetni, UrunNesnesiVeKokKurali) {
    Urun u = etkinUrun();
    struct D { const char* ortam; std::string kok; };
    const D tablo[] = {
        {nullptr, u.BulutAdres},
        {"", u.BulutAdres},
        {"https://deneme.ornek.test:8443/uygulama/giris?x=1#y", "https://deneme.ornek.test:8443/"},
        {"http://kullanici:sifre@yerel.test/a", "http://yerel.test/"},
        {"yalnızca metin", u.BulutAdres},
        {"http://", u.BulutAdres},
    };
    for (const auto& d : tablo) {
        test::ortamKoy("KAVLEN_BULUT_ADRES", d.ortam);
        std::string s = kopruBetigiUret();
        const std::string bas = "window.__kavlenUrun=";
        ASSERT_TRUE(basliyor(s, bas));
        auto satir = s.find(";\n");
        ASSERT_NE(satir, std::string::npos);
        std::string nesne = s.substr(bas.size(), satir - bas.size());
        json beklenen{{"ad", u.Ad}, {"baslangic", u.Baslangic}, {"kip", u.Kip},
                      {"kod", u.Kod}, {"kok", d.kok}, {"surum", masaustuSurum}};
        // Members in alphabetical order, exactly as written.
        EXPECT_EQ(nesne, jsonYaz(beklenen)) << (d.ortam ? d.ortam : "(yok)");
        // The script follows unchanged: the same source that is kept in the tree.
        std::ifstream f(std::string(KAVLEN_KAYNAK_KLASORU) + "/bridge/kopru.js", std::ios::binary);
        std::stringstream kaynak;
        kaynak << f.rdbuf();
        EXPECT_EQ(s.substr(satir + 2), kaynak.str());
    }
    test::ortamKoy("KAVLEN_BULUT_ADRES", nullptr);
}

TEST(TamEkranTercihi, DurumaYazilir) {
    test::VeriKlasoru k;
    EXPECT_FALSE(durumOku().TamEkrBaslat.has_value());
    tamEkranKaydet(false);
    EXPECT_EQ(durumOku().TamEkrBaslat, std::optional<bool>(false));
    tamEkranKaydet(true);
    EXPECT_EQ(durumOku().TamEkrBaslat, std::optional<bool>(true));
}

}  // namespace
