/*
 * Tests the operations of the service panel: login and logout, kiosk, logs, backup, data import
 * and the diagnostic file. Most login cases set the vendor's answer first, call the operation, and
 * then compare the reply with what the server received, the stored state and the program log.
 * Operations are mostly called directly, after girisAc where a login is wanted; two tests go
 * through a Sihirbaz instead, so that its login gate is part of what is tested. Refused calls are
 * also checked for what they must leave untouched.
 */
#include "servis_test.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <filesystem>

#include "core/acilis.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "service_client/api.hpp"
#include "service_client/guncelle.hpp"
#include "wizard/sihirbaz.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

using test::TestIstek;
using test::TestYanit;

TEST_F(ServisTest, GirisKoduKirpilipBuyukHarfleGider) {
    vendorYaniti = jsonYanit(200, {{"ok", true}, {"mesaj", "Hoş geldiniz"}, {"teknisyen", "Ali"}});
    // The times before and after the call enclose the moment of login, so the stored end has to
    // lie four hours after some point between them, with one second of slack at the lower bound.
    // The ends are compared as texts, which works because one function writes them all in the same
    // form.
    auto once = std::chrono::system_clock::now();
    json y = servisGirisIslemi(yer, json{{"kod", "  abc-i "}});
    auto sonra = std::chrono::system_clock::now();

    EXPECT_EQ(y, (json{{"ok", true}, {"mesaj", "Hoş geldiniz"}, {"teknisyen", "Ali"}}));
    ASSERT_EQ(gelenler().size(), 1u);
    EXPECT_EQ(gelenler()[0].hedef, "/api/servis-dogrula");
    // The code is trimmed and put into capitals before it leaves, with a plain "I" for "i". The
    // body is compared whole, so nothing but the code and the hardware identifier may be sent.
    EXPECT_EQ(jsonCoz(gelenler()[0].govde), (json{{"kod", "ABC-I"}, {"donanim", donanimKimligi()}}));
    EXPECT_EQ(servisKodu(), "ABC-I");
    std::string bitis = durumOku().ServisBitis;
    EXPECT_GE(bitis, rfc3339(once + std::chrono::hours(4) - std::chrono::seconds(1)));
    EXPECT_LE(bitis, rfc3339(sonra + std::chrono::hours(4)));
    EXPECT_TRUE(servisAcik());
    EXPECT_NE(programGunlugu().find("SERVİS girişi açıldı"), std::string::npos);
}

TEST_F(ServisTest, ReddedilenGirisOturumAcmazGunlugeGecer) {
    const std::string bakim = "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.";
    struct Vaka {
        const char* ad;
        TestYanit yanit;
        json cevap;
    } vakalar[] = {
        {"ok false", jsonYanit(200, {{"ok", false}, {"mesaj", "Kod geçersiz"}}), {{"ok", false}, {"mesaj", "Kod geçersiz"}}},
        {"400", jsonYanit(400, {{"ok", false}, {"mesaj", "Süresi geçmiş"}}), {{"ok", false}, {"mesaj", "Süresi geçmiş"}}},
        {"ok metin", jsonYanit(200, {{"ok", "true"}}), {{"ok", "true"}}},
        {"bakım", jsonYanit(503, {{"ok", true}}), {{"ok", false}, {"mesaj", bakim}}},
    };
    // A login opens on the JSON value true alone: the text "true" comes back to the panel as it
    // was but opens nothing. A 503 is refused even though its body says true, and its reply is the
    // maintenance text instead of the body.
    for (auto& v : vakalar) {
        vendorYaniti = v.yanit;
        EXPECT_EQ(servisGirisIslemi(yer, json{{"kod", "gizli-kod-7"}}), v.cevap) << v.ad;
        EXPECT_EQ(servisKodu(), "") << v.ad;
        EXPECT_EQ(durumOku().ServisBitis, "") << v.ad;
    }
    // Each attempt is in the log with its outcome, the code never.
    const std::string g = programGunlugu();
    for (const char* satir : {"SERVİS girişi reddedildi: Kod geçersiz\n", "SERVİS girişi reddedildi: Süresi geçmiş\n",
                              "SERVİS girişi reddedildi: (sunucu neden bildirmedi)\n",
                              "SERVİS girişi yapılamadı: Sunucu bakımda"})
        EXPECT_NE(g.find(satir), std::string::npos) << satir << "\n" << g;
    EXPECT_EQ(g.find("SERVİS girişi açıldı"), std::string::npos) << g;
    // The log is put into capitals before the search, which finds the code both as typed and in
    // the form sent to the server.
    EXPECT_EQ(buyukHarf(g).find("GIZLI-KOD-7"), std::string::npos) << g;
}

TEST_F(ServisTest, BosKodSunucuyaSorulmaz) {
    // Blanks only, no member at all, and a member of another kind all count as no code.
    for (const json& istek : {json{{"kod", "   "}}, json::object(), json{{"kod", 5}}}) {
        EXPECT_EQ(servisGirisIslemi(yer, istek), (json{{"ok", false}, {"mesaj", "Günlük servis kodunu yazın."}})) << istek;
    }
    EXPECT_TRUE(gelenler().empty());
    EXPECT_NE(programGunlugu().find("SERVİS girişi denendi: kod boş, sunucuya sorulmadı"), std::string::npos);
    EXPECT_FALSE(servisAcik());
}

// The technician offline, against loopback stand-ins: the cause and the address tried reach
// the panel, and the log has each attempt without the code.
TEST_F(ServisTest, CevrimdisiGirisNedenleri) {
    namespace ip = boost::asio::ip;
    boost::asio::io_context io;
    // Listens but never accepts. The system still completes the connection, so the client gets
    // through and then waits for a reply that does not come. Port 0 lets the system choose a free
    // one.
    ip::tcp::acceptor sessiz(io, ip::tcp::endpoint(ip::make_address("127.0.0.1"), 0));
    int kapali;
    {
        // The server lives only inside this block. Its port was in use a moment ago and has no
        // listener afterwards, so a connection to it is refused.
        test::TestSunucu s([](const TestIstek&) { return TestYanit::metin(200, "{}"); });
        kapali = s.port();
    }
    // Plays the sign-in page of a guest network, which answers any address with status 200 and
    // HTML. Success by status alone must not pass for an answer of the vendor.
    test::TestSunucu portal([](const TestIstek&) {
        auto y = TestYanit::metin(200, "<html><body>Misafir ağına hoş geldiniz</body></html>");
        y.basliklar.emplace_back("Content-Type", "text/html");
        return y;
    });
    // Shortened so that the silent server costs 700 ms and not the full wait. The setting outlasts
    // this test, so it is put back after the loop; the loop uses only EXPECT checks, which do not
    // leave the test early.
    apiSuresiAyarla(std::chrono::milliseconds(700));
    struct Vaka {
        const char* ad;
        std::string adres;
        std::string neden;
    } vakalar[] = {
        {"reddedildi", "http://127.0.0.1:" + std::to_string(kapali), "bağlantı kurulamadı"},
        {"yanıt yok", "http://127.0.0.1:" + std::to_string(sessiz.local_endpoint().port()), "zaman aşımı"},
        {"oturum sayfası", portal.adres(""), "Sunucudan beklenmeyen yanıt (HTTP 200): yanıt KAVLEN sunucusundan gelmiyor"},
    };
    for (const auto& v : vakalar) {
        yer.servis = v.adres;
        json y = servisGirisIslemi(yer, json{{"kod", "gizli-kod-7"}});
        EXPECT_EQ(y["ok"], false) << v.ad;
        const std::string m = metinUye(y, "mesaj");
        EXPECT_NE(m.find(v.neden), std::string::npos) << v.ad << ": " << m;
        EXPECT_NE(m.find(v.adres + "/api/servis-dogrula"), std::string::npos) << v.ad << ": " << m;
        // The log has to repeat the panel's message in full, so the cause and the address tried
        // can be read there later.
        EXPECT_NE(programGunlugu().find("SERVİS girişi yapılamadı: " + m), std::string::npos) << v.ad;
        EXPECT_FALSE(servisAcik()) << v.ad;
    }
    apiSuresiAyarla(std::chrono::seconds(25));
    EXPECT_EQ(buyukHarf(programGunlugu()).find("GIZLI-KOD-7"), std::string::npos);
}

TEST_F(ServisTest, CikisOturumuKapatir) {
    girisAc();
    json y = servisCikisIslemi(json::object());
    EXPECT_EQ(y, (json{{"ok", true}, {"mesaj", "Servis oturumu kapatıldı."}}));
    EXPECT_EQ(servisKodu(), "");
    EXPECT_EQ(durumOku().ServisBitis, "");
    EXPECT_FALSE(servisAcik());
    EXPECT_NE(programGunlugu().find("SERVİS oturumu kapatıldı"), std::string::npos);
}

TEST_F(ServisTest, GirisGerektirenIslemlerOturumsuzYapilmaz) {
    kurulumYap();
    // The length is given because the header holds a zero byte, at which a plain C string would
    // end: 15 characters, the zero and "eski" make 20.
    yaz(veritabani(), "SQLite format 3\0eski", 20);
    yaz(yolBirlestir({veri.yol(), "eski.sqlite"}), "SQLite format 3\0yeni", 20);
    const json gerekli = {{"ok", false}, {"mesaj", "Bu işlem için servis girişi gerekli."}};
    test::OrtamKoru ayarlar("XDG_CONFIG_HOME", veri.yol());
    // The panel's operations behind the wizard's gate, wired as the program wires them.
    SihirbazKaynaklari k;
    k.servisAcik = servisAcik;
    k.servisIslemleri = servisIslemleri(yer);
    Sihirbaz s("servis", "AbCdEfGhIjKlMnOpQrStUv-_", std::move(k));
    // Two ways of having no login: none was ever opened, and one that ended a minute ago. The gate
    // has to treat the second like the first although an end is stored.
    for (const std::string& bitis :
         {std::string(), rfc3339(std::chrono::system_clock::now() - std::chrono::minutes(1))}) {
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.ServisBitis = bitis; }).has_value());
        EXPECT_EQ(s.islem("kiosk", json{{"acik", true}}), gerekli);
        EXPECT_EQ(s.islem("gunlukler", json::object()), gerekli);
        EXPECT_EQ(s.islem("vt-denetle", json::object()), gerekli);
        EXPECT_EQ(s.islem("veri-aktar", json{{"yol", yolBirlestir({veri.yol(), "eski.sqlite"})}}), gerekli);
        EXPECT_EQ(s.islem("acilis", json{{"acik", true}}), gerekli);
    }
    // The Windows Run key is the Wine prefix's, which another case switches: only here.
    if (!windowsMu) {
        EXPECT_FALSE(acilistaBasliyor());
    }
    // After the refused calls nothing may have changed: no kiosk choice is stored, not even false,
    // the database still has its old bytes, and the backup folder is empty.
    EXPECT_FALSE(durumOku().Kiosk.has_value());
    EXPECT_EQ(dosyaIcerigi(veritabani()), std::string("SQLite format 3\0eski", 20));
    EXPECT_TRUE(fs::is_empty(yol(yolBirlestir({veri.yol(), "yedekler"}))));
}

// Whoever stands at the machine writes the diagnostic file, without a service login; the reply
// names the file.
TEST_F(ServisTest, TaniDosyasiGirissizYazilir) {
    // Home points to a temporary folder, so a file the operation puts there does not land among
    // the user's own.
    test::GeciciKlasor ev;
    test::OrtamKoru h("HOME", ev.yol());
    test::OrtamKoru x("XDG_CONFIG_HOME", "");
    SihirbazKaynaklari k;
    k.servisAcik = servisAcik;
    k.servisIslemleri = servisIslemleri(yer);
    Sihirbaz s("servis", "AbCdEfGhIjKlMnOpQrStUv-_", std::move(k));
    json y = s.islem("tani", json::object());
    ASSERT_EQ(y["ok"], true) << y.dump();
    const std::string dosya = y["yol"];
    EXPECT_EQ(y["mesaj"], "Tanı dosyası oluşturuldu: " + dosya);
    EXPECT_TRUE(dosyaVar(dosya));
    EXPECT_NE(programGunlugu().find("tanı dosyası yazıldı: " + dosya), std::string::npos);
    std::error_code ec;
    // The path comes from the reply and may lie outside the test's folders, so the file is removed
    // by hand; a failure to do so is ignored.
    fs::remove(yol(dosya), ec);
}

TEST_F(ServisTest, KioskYalnizcaJsonTrueIleAcilir) {
    girisAc();
    struct Vaka {
        const char* ad;
        json istek;
        bool acik;
    } vakalar[] = {
        {"true", {{"acik", true}}, true},
        {"metin true", {{"acik", "true"}}, false},
        {"sayı", {{"acik", 1}}, false},
        {"yok", json::object(), false},
        {"false", {{"acik", false}}, false},
        {"nesne değil", json::array({true}), false},
    };
    // Only the JSON value true opens the kiosk. The text "true", the number 1, a missing member
    // and even an array are taken as "close", and the reply is still a success.
    for (const auto& v : vakalar) {
        // Turns the stored choice round before each case; with none stored it becomes true. From
        // the third case on this makes the false left behind into true, so an operation that wrote
        // nothing would be caught.
        ASSERT_TRUE(durumGuncelle([](Durum& d) { d.Kiosk = !d.Kiosk.value_or(false); }).has_value());
        json y = kioskIslemi(v.istek);
        EXPECT_EQ(y, (json{{"ok", true}, {"mesaj", v.acik ? "Tam ekran (kiosk) açıldı." : "Tam ekran kapatıldı."}}))
            << v.ad;
        EXPECT_EQ(durumOku().Kiosk, std::optional<bool>(v.acik)) << v.ad;
    }
}

TEST_F(ServisTest, GunluklerEnYeniDosyalardan) {
    girisAc();
    // Without any log files the three members are still there, as empty texts.
    EXPECT_EQ(gunluklerIslemi(yer, json::object()),
              (json{{"ok", true}, {"program", ""}, {"php", ""}, {"uygulama", ""}}));

    std::string uzun;
    for (int i = 1; i <= 150; ++i) uzun += "satır " + std::to_string(i) + "\n";
    std::string son120;
    // The expected text is the last 120 of the 150 lines, 31 to 150, joined by line breaks and
    // without one at the end.
    for (int i = 31; i <= 150; ++i) son120 += (i > 31 ? "\n" : "") + ("satır " + std::to_string(i));
    std::string logs = yolBirlestir({veri.yol(), "depo", "logs"});
    yaz(yolBirlestir({veri.yol(), "gunluk", "2025-01.log"}), "ocak\n");
    // The file for February is the newest by its name and hides the one for January completely;
    // the two are not joined.
    yaz(yolBirlestir({veri.yol(), "gunluk", "2025-02.log"}), uzun);
    yaz(yolBirlestir({logs, "2025-03.log"}), "uygulama\n");
    yaz(yolBirlestir({logs, "php-hata.log"}), "PHP Warning: x\n");
    json y = gunluklerIslemi(yer, json::object());
    EXPECT_EQ(y["program"], son120);
    EXPECT_EQ(y["php"], "PHP Warning: x");
    // php-hata.log competes with the application's own logs and wins by name here.
    EXPECT_EQ(y["uygulama"], "PHP Warning: x");
    // The name decides again: "uygulama.log" sorts after "php-hata.log", and that one after
    // "2025-03.log", since digits come before letters.
    yaz(yolBirlestir({logs, "uygulama.log"}), "son kayıt\n");
    EXPECT_EQ(gunluklerIslemi(yer, json::object())["uygulama"], "son kayıt");
}

TEST_F(ServisTest, YedekKurulumOlmadanYapilmaz) {
    EXPECT_EQ(yedekIslemi(yer, json::object()), (json{{"ok", false}, {"mesaj", "Kurulum yok."}}));
    EXPECT_TRUE(fs::is_empty(yol(yolBirlestir({veri.yol(), "yedekler"}))));
}

TEST_F(ServisTest, DosyaKopyalaHedefiTamYaDaHicDegistirir) {
    std::string kaynak = yolBirlestir({veri.yol(), "kaynak.bin"});
    std::string hedef = yolBirlestir({veri.yol(), "hedef.bin"});
    std::string buyuk(300000, '\0');
    // The pattern runs through all 256 byte values, zero among them, because 7 shares no factor
    // with 256. A copy that treated the content as text or lost a part would show.
    for (std::size_t i = 0; i < buyuk.size(); ++i) buyuk[i] = static_cast<char>(i * 7);
    yaz(kaynak, buyuk);
    yaz(hedef, "eski");
    ASSERT_TRUE(dosyaKopyala(kaynak, hedef).has_value());
    EXPECT_EQ(dosyaIcerigi(hedef), buyuk);
    // The copy is built under this name beside the target, so it must be gone after success and
    // after failure alike.
    EXPECT_FALSE(dosyaVar(hedef + ".kopya"));

    yaz(hedef, "eski");
    auto r = dosyaKopyala(yolBirlestir({veri.yol(), "olmayan.bin"}), hedef);
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(dosyaIcerigi(hedef), "eski");
    EXPECT_FALSE(dosyaVar(hedef + ".kopya"));

    // A temporary file that cannot be created leaves the target as it was.
    auto r2 = dosyaKopyala(kaynak, yolBirlestir({veri.yol(), "olmayan-klasor", "hedef.bin"}));
    EXPECT_FALSE(r2.has_value());
}

TEST_F(ServisTest, VeriAktarGirdiDenetimleri) {
    girisAc();
    std::string kisa = yolBirlestir({veri.yol(), "kisa.sqlite"});
    std::string baska = yolBirlestir({veri.yol(), "baska.sqlite"});
    std::string baslikli = yolBirlestir({veri.yol(), "baslikli.sqlite"});
    // Three files around the header check: one ends before the "3", one has the right length but
    // another version, and one has the 15 characters followed by "X" and is let through.
    yaz(kisa, "SQLite format");
    yaz(baska, "SQLite format 2 and more bytes");
    yaz(baslikli, "SQLite format 3X and whatever");

    const std::string bosYol = "Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\merox.sqlite).";
    // Quotes and blanks around the path are taken off, as a path pasted from a file manager may
    // have them. Here nothing is left, which counts as no path.
    EXPECT_EQ(metinUye(veriAktarIslemi(yer, json{{"yol", "  \"\"  "}}), "mesaj"), bosYol);
    EXPECT_EQ(metinUye(veriAktarIslemi(yer, json{{"yol", 5}}), "mesaj"), bosYol);
    // The file given is no database either, yet the missing installation is what gets reported, so
    // that check comes first.
    EXPECT_EQ(metinUye(veriAktarIslemi(yer, json{{"yol", kisa}}), "mesaj"),
              "Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");

    kurulumYap();
    struct Vaka {
        std::string yol, mesajBasi;
    } vakalar[] = {
        {yolBirlestir({veri.yol(), "olmayan.sqlite"}), "Dosya açılamadı: "},
        {kisa, "Seçilen dosya bir SQLite veritabanı değil."},
        {baska, "Seçilen dosya bir SQLite veritabanı değil."},
        // The header passes whatever follows it; with no database yet the backup step refuses.
        {"  \"" + baslikli + "\" ", "Mevcut veri yedeklenemedi: "},
    };
    // The order of the checks shows in the messages: opening the file, then its header, then the
    // backup of the present data. Each step has to stop the import before the next one begins.
    for (const auto& v : vakalar) {
        json y = veriAktarIslemi(yer, json{{"yol", v.yol}});
        EXPECT_EQ(y["ok"], false) << v.yol;
        EXPECT_TRUE(metinUye(y, "mesaj").starts_with(v.mesajBasi)) << v.yol << ": " << metinUye(y, "mesaj");
    }
    EXPECT_FALSE(dosyaVar(veritabani()));
    EXPECT_FALSE(dosyaVar(veritabani() + ".kopya"));
}

// The import replaces the database and its companions whatever the check then says; without a
// real database (or without PHP) the check's failure only shows on the second line.
TEST_F(ServisTest, VeriAktarVeritabaniniDegistirir) {
    girisAc();
    kurulumYap();
    // Sixteen bytes of header with its zero and nine of text make 25. Both contents have the same
    // length, so a comparison by size alone could not tell old from new.
    const std::string eski("SQLite format 3\0eski veri", 25);
    const std::string yeni("SQLite format 3\0yeni veri", 25);
    yaz(veritabani(), eski);
    // SQLite keeps recent writes and shared state in these two files beside the database. Those of
    // the old database do not belong to the new one and have to go with it.
    yaz(veritabani() + "-wal", "wal");
    yaz(veritabani() + "-shm", "shm");
    // The folder name has a blank in it, and the path is passed in quotes below.
    std::string kaynak = yolBirlestir({veri.yol(), "eski kurulum", "merox.sqlite"});
    yaz(kaynak, yeni);

    json y = veriAktarIslemi(yer, json{{"yol", " \"" + kaynak + "\""}});
    EXPECT_EQ(dosyaIcerigi(veritabani()), yeni);
    EXPECT_FALSE(dosyaVar(veritabani() + "-wal"));
    EXPECT_FALSE(dosyaVar(veritabani() + "-shm"));
    EXPECT_FALSE(dosyaVar(veritabani() + ".kopya"));
    std::vector<std::string> yedekler = klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}));
    // There must be exactly one backup, and it has to hold the old bytes: that shows it was taken
    // before the database was replaced.
    ASSERT_EQ(yedekler.size(), 1u);
    EXPECT_TRUE(yedekler[0].starts_with("aktarim-oncesi-")) << yedekler[0];
    std::string yedek = yolBirlestir({veri.yol(), "yedekler", yedekler[0]});
    EXPECT_EQ(dosyaIcerigi(yedek), eski);

    auto satirlar = bol(metinUye(y, "mesaj"), '\n');
    ASSERT_EQ(satirlar.size(), 2u) << y.dump();
    EXPECT_EQ(satirlar[0], "Eski veri aktarıldı. Önceki veri yedeklendi: " + yedek);
    EXPECT_FALSE(satirlar[1].empty());
    // The reply is a failure because the check did not pass, although the data has been replaced;
    // the first line of the message still tells where the old data went.
    EXPECT_EQ(y["ok"], false);
    EXPECT_NE(programGunlugu().find("SERVİS eski veri aktardı: " + kaynak + " (önceki yedek " + yedek + ")"),
              std::string::npos);
}

}  // namespace
}  // namespace kavlen
