/*
 * Runs the update client against a local HTTP server and checks what it returns, sends, writes to
 * disk and starts. The fixture holds one answer for the check and one for the download; a test
 * sets them, calls guncellemeDenetle or guncellemeUygula with `yer`, then looks at the error text,
 * the installer's path, the stored state and the recorded requests. guncellemeUygula makes its own
 * check first, so the check's answer must be set even where a test is about the download. The
 * service code, the pinned publisher and the pre-update hook belong to the process, so the fixture
 * resets them after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "server/test_sunucu.hpp"
#include "service_client/api.hpp"
#include "service_client/guncelle.hpp"
#include "test_ortak.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

using test::dosyaIcerigi;
using test::GovdeKipi;
using test::TestIstek;
using test::TestSunucu;
using test::TestYanit;

std::string sahteKurucu() {
    return dosyaIcerigi(std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/kurulum/kurulum" + (windowsMu ? ".exe" : ""));
}

TestYanit jsonYanit(int durum, const json& j) {
    TestYanit y = TestYanit::metin(durum, j.dump());
    y.basliklar.emplace_back("Content-Type", "application/json; charset=utf-8");
    return y;
}

// An empty `ozet` leaves the digest header out altogether instead of sending it with no value, so
// a test can tell "no header" from "wrong header".
TestYanit kurucuYanit(const std::string& govde, const std::string& ozet) {
    TestYanit y = TestYanit::metin(200, govde);
    y.basliklar.emplace_back("Content-Type", "application/octet-stream");
    if (!ozet.empty()) y.basliklar.emplace_back("X-Content-SHA256", ozet);
    return y;
}

// A vendor service whose answers each test sets; it records every request.
class GuncellemeTest : public ::testing::Test {
protected:
    // The address is filled in here because `yer` is built before the server member exists.
    void SetUp() override { yer.servis = servis.adres(""); }
    // These settings outlive the fixture object. Left in place, a pinned publisher or a failing
    // hook would make the next test's update fail for the wrong reason.
    void TearDown() override {
        servisKoduAyarla("");
        guncellemeImzacisi = eskiImzaci;
        guncellemeOncesiKancasi.ayarla(nullptr);
    }
    // Answers by exact path. The request is recorded before the path is looked at, so one that
    // ends in the 404 is kept too.
    TestYanit cevapla(const TestIstek& i) {
        std::lock_guard l(kilit);
        istekler.push_back(i);
        if (i.hedef == "/api/surum") return denetimYaniti;
        if (i.hedef == "/api/surum-indir") return indirmeYaniti;
        return TestYanit::metin(404, "yok");
    }
    // Copies the matching requests in order of arrival, under the same lock that cevapla holds
    // when it adds one. The whole path is compared, so "/api/surum" does not pick up
    // "/api/surum-indir".
    std::vector<TestIstek> gelenler(const std::string& hedef) {
        std::lock_guard l(kilit);
        std::vector<TestIstek> o;
        for (const auto& i : istekler)
            if (i.hedef == hedef) o.push_back(i);
        return o;
    }
    // Sets a check answer with status 200; a test that needs another status assigns denetimYaniti
    // itself.
    void denetim(const json& j) { denetimYaniti = jsonYanit(200, j); }
    std::string kurucuYolu(const std::string& surum) { return yer.guncellemeDosyasi(surum); }

    // A plain name: the stand-in installer opens its own path through the ANSI code page.
    test::VeriKlasoru veri{""};
    Yerler yer = veri.yerler();
    // Read when the fixture is built, before the test body can pin a publisher, so that TearDown
    // can put the old value back.
    std::string eskiImzaci = guncellemeImzacisi;
    std::mutex kilit;
    std::vector<TestIstek> istekler;
    // The default check succeeds without offering an update, and the default download fails, so a
    // test has to ask for an installer explicitly.
    TestYanit denetimYaniti = jsonYanit(200, {{"ok", true}});
    TestYanit indirmeYaniti = TestYanit::metin(500, "");
    // Keep this member last: its handler uses the lock, the list and the answers above, so they
    // must be built before the server and destroyed after it.
    TestSunucu servis{[this](const TestIstek& i) { return cevapla(i); }};
};

// A login counts as open only while its end lies ahead and no further off than a login can give: a
// minute under four hours passes, five minutes over does not. The update request must carry the
// service code in exactly the open cases.
TEST_F(GuncellemeTest, ServisOturumuBitisZamaninaGore) {
    auto simdi = std::chrono::system_clock::now();
    using std::chrono::hours;
    using std::chrono::minutes;
    // The same instant written at another offset, as after a change of the computer's zone.
    auto baskaBolgede = [](std::chrono::system_clock::time_point t, int dakika) {
        // Moving the UTC time by the offset and then printing that offset names the same instant.
        // With 330 minutes, 12:00 UTC becomes 17:30:00+05:30.
        std::tm u = utcZaman(t + minutes(dakika));
        char b[64];
        // The sign is printed on its own, so hours and minutes come from the absolute value: -660
        // gives "-11:00".
        std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday,
                      u.tm_hour, u.tm_min, u.tm_sec, dakika < 0 ? '-' : '+', std::abs(dakika) / 60, std::abs(dakika) % 60);
        return std::string(b);
    };
    // The offset cases are built to mislead a text comparison. At 12:00 UTC, half an hour ahead
    // written at -11:00 reads 01:30 of the same day, and half an hour ago written at +14:00 reads
    // 01:30 of the next day. Cutting a time to 19 characters removes its offset, and 30 February
    // is no date; both must count as closed.
    struct Vaka {
        std::string bitis;
        bool acik;
    } vakalar[] = {
        {"", false},
        {rfc3339(simdi + minutes(1)), true},
        {rfc3339(simdi - minutes(1)), false},
        {rfc3339(simdi + hours(4) - minutes(1)), true},
        // Written by hand: nothing a login gives.
        {"z", false},
        {"2999-01-01T00:00:00Z", false},
        {rfc3339(simdi + hours(4) + minutes(5)), false},
        {rfc3339(simdi + minutes(1)).substr(0, 19), false},
        {"2025-02-30T10:00:00+03:00", false},
        // Compared as times, not as text: ahead in time though behind as text, and the other way.
        {baskaBolgede(simdi + minutes(30), -11 * 60), true},
        {baskaBolgede(simdi - minutes(30), 14 * 60), false},
        {baskaBolgede(simdi + hours(2), 5 * 60 + 30), true},
    };
    // The code stays set through the whole loop, so the stored end time is the one thing that
    // decides each case.
    servisKoduAyarla("ABC-1");
    for (const auto& d : vakalar) {
        ASSERT_TRUE(durumGuncelle([&](Durum& x) { x.ServisBitis = d.bitis; }).has_value());
        EXPECT_EQ(servisAcik(), d.acik) << d.bitis;
        json i = guncellemeIstegi();
        EXPECT_EQ(i.contains("servis_kod"), d.acik) << d.bitis;
        if (d.acik) {
            EXPECT_EQ(i["servis_kod"], "ABC-1");
        }
        // The device and program fields are sent whether the login is open or not.
        for (const char* k : {"donanim", "cihaz_adi", "isletim", "surum", "urun"}) EXPECT_TRUE(i.contains(k)) << k;
    }
    // An open login without a code of this process sends none.
    ASSERT_TRUE(durumGuncelle([&](Durum& x) { x.ServisBitis = vakalar[1].bitis; }).has_value());
    // The login still counts as open with the code emptied, but the request needs both an open
    // login and a code.
    servisKoduAyarla("");
    EXPECT_TRUE(servisAcik());
    EXPECT_FALSE(guncellemeIstegi().contains("servis_kod"));
}

// A successful check fills the result from the answer and stamps the time of the check into the
// stored state without losing what was there.
TEST_F(GuncellemeTest, DenetimKaydiYanittanDolar) {
    Durum once;
    once.Kiosk = true;
    once.Port = 4321;
    // Kiosk and Port are set to recognisable values first, so that a check which wrote a fresh
    // state over the old one would show below.
    ASSERT_TRUE(durumYaz(once).has_value());
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true}});
    auto b = guncellemeDenetle(yer);
    ASSERT_TRUE(b.has_value()) << b.error().metin;
    EXPECT_TRUE(b->Var);
    EXPECT_TRUE(b->Indirilebilir);
    EXPECT_EQ(b->Surum, "6.3.0");
    // Members the answer leaves out become empty strings; joining the four checks them in one go.
    EXPECT_EQ(b->Baslik + b->Notlar + b->Mesaj + b->Sha256, "");
    EXPECT_FALSE(b->Zorunlu);
    Durum d = durumOku();
    EXPECT_FALSE(d.SonGuncelleme.empty());
    // Compared as text, which follows the order in time when both stamps are written in the same
    // form and offset.
    EXPECT_LE(d.SonGuncelleme, simdiRfc3339());
    // Other fields of the state survive the update.
    EXPECT_EQ(d.Kiosk, std::optional<bool>(true));
    EXPECT_EQ(d.Port, 4321);
    ASSERT_EQ(gelenler("/api/surum").size(), 1u);
    EXPECT_EQ(jsonCoz(gelenler("/api/surum")[0].govde).value()["donanim"], donanimKimligi());
}

// A member of the wrong type is treated as if it were missing, without conversion: neither the
// text "true" nor the number 1 counts as true, and 63 does not become a version.
TEST_F(GuncellemeTest, YanlisTurdekiUyelerBosSayilir) {
    json y = {{"ok", true},       {"guncelleme", "true"}, {"surum", 63},         {"baslik", json::array()},
              {"notlar", nullptr}, {"zorunlu", 1},         {"indirilebilir", "evet"}, {"mesaj", false},
              {"sha256", json::object()}};
    GuncellemeBilgisi b = guncellemeBilgisiCoz(y);
    EXPECT_FALSE(b.Var);
    EXPECT_FALSE(b.Zorunlu);
    EXPECT_FALSE(b.Indirilebilir);
    EXPECT_EQ(b.Surum + b.Baslik + b.Notlar + b.Mesaj + b.Sha256, "");

    // The same members with the right types all come through, and `guncelleme` is written back
    // under the name `var`.
    GuncellemeBilgisi tam = guncellemeBilgisiCoz({{"guncelleme", true}, {"surum", "7"}, {"baslik", "B"}, {"notlar", "N"},
                                                  {"zorunlu", true}, {"indirilebilir", false}, {"mesaj", "M"},
                                                  {"sha256", "ab"}});
    EXPECT_EQ(guncellemeJson(tam), (json{{"var", true}, {"surum", "7"}, {"baslik", "B"}, {"notlar", "N"},
                                         {"zorunlu", true}, {"indirilebilir", false}, {"mesaj", "M"}, {"sha256", "ab"}}));
    // Empty texts and a false `zorunlu` are left out of the output, while `var` and
    // `indirilebilir` are written even when false.
    EXPECT_EQ(guncellemeJson(GuncellemeBilgisi{}), (json{{"var", false}, {"indirilebilir", false}}));
}

// A refused check passes on the server's own `mesaj`. A missing `ok` counts as a refusal with an
// empty text, and a 503 gives the maintenance text even though its body says ok.
TEST_F(GuncellemeTest, DenetimHatalari) {
    struct Vaka {
        const char* ad;
        TestYanit yanit;
        std::string hata;
    } vakalar[] = {
        {"ok false", jsonYanit(200, {{"ok", false}, {"mesaj", "Lisans bulunamadı"}}), "Lisans bulunamadı"},
        {"ok yok", jsonYanit(200, {{"guncelleme", true}}), ""},
        {"bakım", jsonYanit(503, {{"ok", true}}), "Sunucu bakımda; program çevrimdışı çalışmaya devam eder."},
    };
    for (auto& d : vakalar) {
        denetimYaniti = d.yanit;
        auto b = guncellemeDenetle(yer);
        ASSERT_FALSE(b.has_value()) << d.ad;
        EXPECT_EQ(b.error().metin, d.hata) << d.ad;
    }
    // A failed check must not leave a time behind, or the state would claim a check that never
    // succeeded.
    EXPECT_EQ(durumOku().SonGuncelleme, "");
}

// These refusals are decided from the check's answer alone, before a download is requested. The
// version becomes part of the installer's file name, so separators, a drive prefix, forbidden
// characters and an empty value are turned down.
TEST_F(GuncellemeTest, IndirmedenOnceRedler) {
    struct Vaka {
        const char* ad;
        json denetim;
        // Left empty for the invalid versions, whose message is compared by its beginning only.
        std::string hata;
    } vakalar[] = {
        {"güncel", {{"ok", true}}, "Program güncel."},
        {"indirilemez", {{"ok", true}, {"guncelleme", true}, {"surum", "7.0.0"}, {"mesaj", "Yarın açılacak"}},
         "Yarın açılacak"},
        {"yol ayracı", {{"ok", true}, {"guncelleme", true}, {"surum", "../../x"}, {"indirilebilir", true}}, ""},
        {"ters ayraç", {{"ok", true}, {"guncelleme", true}, {"surum", "..\\..\\x"}, {"indirilebilir", true}}, ""},
        {"sürücü", {{"ok", true}, {"guncelleme", true}, {"surum", "C:x"}, {"indirilebilir", true}}, ""},
        {"yasak karakter", {{"ok", true}, {"guncelleme", true}, {"surum", "7?"}, {"indirilebilir", true}}, ""},
        {"boş", {{"ok", true}, {"guncelleme", true}, {"surum", ""}, {"indirilebilir", true}}, ""},
    };
    for (auto& d : vakalar) {
        denetim(d.denetim);
        auto r = guncellemeUygula(yer);
        ASSERT_FALSE(r.has_value()) << d.ad;
        if (!d.hata.empty()) EXPECT_EQ(r.error().metin, d.hata) << d.ad;
        else EXPECT_TRUE(r.error().metin.starts_with("Güncelleme sürümü geçersiz")) << d.ad << ": " << r.error().metin;
    }
    EXPECT_TRUE(gelenler("/api/surum-indir").empty());
    // Letters, digits, dots, hyphens and underscores remain allowed, so the check does not shut
    // out pre-release names.
    EXPECT_TRUE(guncellemeDosyasi(yer, "6.3.0-beta_1").has_value());
    EXPECT_EQ(guncellemeDosyasi(yer, "6.3.0").value(), yolBirlestir({veri.yol(), "guncelleme-6.3.0.exe"}));
}

// Each failed download must give a readable reason and leave no installer. The server's `mesaj` is
// appended when the answer is JSON that has one; a plain-text 404 leaves nothing after the colon.
TEST_F(GuncellemeTest, IndirmeReddiVeBaglantiYok) {
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true},
             {"sha256", std::string(64, '0')}});
    int kapaliPort;
    {
        // Starting a server and letting it go at the end of the block yields a port on which this
        // test no longer has a listener, used for the "no connection" case.
        TestSunucu s([](const TestIstek&) { return TestYanit::metin(200, ""); });
        kapaliPort = s.port();
    }
    // This server would hand out an installer with a matching digest header, and it is there to
    // count whether a request reaches it at all.
    TestSunucu baska([](const TestIstek&) { return kurucuYanit("MZ", sha256Hex("MZ")); });
    struct Vaka {
        const char* ad;
        TestYanit yanit;
        std::string hata;
    } vakalar[] = {
        {"200 JSON", jsonYanit(200, {{"ok", false}, {"mesaj", "Sürüm geri çekildi"}}),
         "Güncelleme indirilemedi: Sürüm geri çekildi"},
        {"403 JSON", jsonYanit(403, {{"mesaj", "Yetkisiz"}}), "Güncelleme indirilemedi: Yetkisiz"},
        {"404 metin", TestYanit::metin(404, "Not Found"), "Güncelleme indirilemedi: "},
        {"bağlantı yok", TestYanit::yonlendir(307, "http://127.0.0.1:" + std::to_string(kapaliPort) + "/"),
         "Güncelleme indirilemedi: bağlantı yok."},
        // The request carries the device's identity: never re-sent to a server the vendor names.
        {"başka sunucuya 307", TestYanit::yonlendir(307, baska.adres("/al")), "Güncelleme indirilemedi: bağlantı yok."},
        {"başka sunucuya 308", TestYanit::yonlendir(308, baska.adres("/al")), "Güncelleme indirilemedi: bağlantı yok."},
    };
    // The check keeps offering the same version, so only the download's answer changes between
    // cases.
    for (auto& d : vakalar) {
        indirmeYaniti = d.yanit;
        auto r = guncellemeUygula(yer);
        ASSERT_FALSE(r.has_value()) << d.ad;
        EXPECT_EQ(r.error().metin, d.hata) << d.ad;
        EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0"))) << d.ad;
    }
    // 307 and 308 ask a client to repeat the request with its method and body, so a followed
    // redirect would have shown up in this count.
    EXPECT_EQ(baska.istekSayisi(), 0) << "the request went on to another server";
}

// The digest from the check is required and must equal that of the received bytes in full. A
// digest header may be absent, but when present it has to match as well.
TEST_F(GuncellemeTest, OzetTutmazsaDosyaSilinir) {
    const std::string govde = "MZ sahte kurucu";
    const std::string ozet = sha256Hex(govde);
    // A well-formed digest of some other text, so that a case fails on the value and not on its
    // form.
    const std::string baska = sha256Hex("başka");
    // The digest a fault would take for the right one: the same first half.
    const std::string yarisiTutan = ozet.substr(0, 32) + baska.substr(32);
    struct Vaka {
        const char* ad;
        // The first goes into the check's answer, the second into the download's header, where an
        // empty one means that no header is sent.
        std::string denetimOzeti, baslikOzeti;
    } vakalar[] = {
        {"hiç özet yok", "", ""},
        {"başlık yanlış, denetim doğru: başlık tutmalı", ozet, baska},
        {"denetim yanlış, başlık yok", baska, ""},
        // The download's own header cannot vouch for itself.
        {"denetim sıfır, başlık doğru", std::string(64, '0'), ozet},
        {"denetim yok, başlık doğru", "", ozet},
        {"denetim ilk yarısı tutan", yarisiTutan, ""},
        {"denetim doğru, başlık ilk yarısı tutan", ozet, yarisiTutan},
        {"denetim kısaltılmış", ozet.substr(0, 32), ""},
        {"denetim fazladan haneli", ozet + "0", ""},
    };
    for (const auto& d : vakalar) {
        denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true},
                 {"sha256", d.denetimOzeti}});
        indirmeYaniti = kurucuYanit(govde, d.baslikOzeti);
        auto r = guncellemeUygula(yer);
        ASSERT_FALSE(r.has_value()) << d.ad;
        // Every case ends in the same message, so a missing digest is reported just like a wrong
        // one.
        EXPECT_EQ(r.error().metin, "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).") << d.ad;
        EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0"))) << d.ad;
    }
}

// A download that breaks off, or runs past what may come, leaves no file behind.
TEST_F(GuncellemeTest, KesikVeyaFazlaIndirmeDosyaBirakmaz) {
    // The digest belongs to the full 5000 bytes, of which the server delivers only 1000.
    const std::string ozet = sha256Hex(std::string(5000, 'k'));
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true}, {"sha256", ozet}});
    struct Vaka {
        const char* ad;
        GovdeKipi kip;
        // Needs 64 bits: 3ll << 30 is 3,221,225,472, more than a 32-bit int can hold.
        long long bildirilen;  // kesik: the length announced
        // -1 in both cases, as neither uses the mode that generates bytes.
        long long uretilen;    // otherwise: bytes sent
        std::string hata;
    } vakalar[] = {
        {"cut short", GovdeKipi::kesik, 5000, -1, "Güncelleme indirme yarıda kesildi."},
        // 3 GiB announced: refused at the head, before a byte is written.
        {"announced past the limit", GovdeKipi::kesik, 3ll << 30, -1, "Güncelleme indirilemedi: dosya beklenenden büyük."},
    };
    for (const auto& v : vakalar) {
        // An older file already lies at the target path, so the check below also shows that a
        // failed download takes the stale installer away, even when it is refused before writing.
        ASSERT_TRUE(dosyaYaz(kurucuYolu("6.3.0"), "eski").has_value());
        TestYanit y = kurucuYanit(std::string(1000, 'k'), ozet);
        y.kip = v.kip;
        y.bildirilenBoy = v.bildirilen;
        y.uretilenBoy = v.uretilen;
        indirmeYaniti = y;
        auto r = guncellemeUygula(yer);
        ASSERT_FALSE(r.has_value()) << v.ad;
        EXPECT_EQ(r.error().metin, v.hata) << v.ad;
        EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0"))) << v.ad;
    }
}

// A pinned publisher: an installer that matches its digest but carries no signature of that
// publisher is refused before it starts and deleted.
TEST_F(GuncellemeTest, ImzaciTutmayanKurucuBaslatilmaz) {
    const std::string kurucu = sahteKurucu();
    ASSERT_GT(kurucu.size(), 1000u);
    // Set for this test only; TearDown restores the earlier value.
    guncellemeImzacisi = "Kavlen Yazılım A.Ş.";
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true},
             {"sha256", sha256Hex(kurucu)}});
    // No digest header here: the check's digest matches, which leaves the signature as the reason
    // for the refusal.
    indirmeYaniti = kurucuYanit(kurucu, "");

    auto r = guncellemeUygula(yer);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().metin, "Güncelleme doğrulanamadı (imza tutmadı)");
    EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0")));
    EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0") + ".args"));
    // The refusal must also appear among the last five lines of the log.
    EXPECT_NE(kuyruk(gunlukDosyasi(std::chrono::system_clock::now()), 5).find("güncelleme 6.3.0 reddedildi"),
              std::string::npos);
}

// The whole cycle with a real program as the installer: verified by the check's digest in
// capitals (the download's header agreeing), written over an older download, then started with
// the silent-update switches.
TEST_F(GuncellemeTest, DogrulananKurucuBaslatilir) {
    const std::string kurucu = sahteKurucu();
    ASSERT_GT(kurucu.size(), 1000u);
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true},
             {"sha256", buyukHarf(sha256Hex(kurucu))}});
    indirmeYaniti = kurucuYanit(kurucu, buyukHarf(sha256Hex(kurucu)));
    // The old file is three times as long as the new one. Writing over it without cutting it would
    // leave a tail of 'e' bytes, and the comparison of contents below would fail.
    ASSERT_TRUE(dosyaYaz(kurucuYolu("6.3.0"), std::string(3 * kurucu.size(), 'e')).has_value());
    // With a code and an end time an hour ahead the login is open, so the download request is
    // expected to carry the code.
    servisKoduAyarla("SRV-9");
    ASSERT_TRUE(durumGuncelle([](Durum& d) {
        d.ServisBitis = rfc3339(std::chrono::system_clock::now() + std::chrono::hours(1));
    }).has_value());

    auto r = guncellemeUygula(yer);
    ASSERT_TRUE(r.has_value()) << r.error().metin;
    EXPECT_EQ(dosyaIcerigi(kurucuYolu("6.3.0")), kurucu);

    std::string kayit = kurucuYolu("6.3.0") + ".args";
    // guncellemeUygula can return before the installer has written its arguments, so the test
    // polls every 50 ms and gives up after 30 seconds.
    auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!dosyaVar(kayit) && std::chrono::steady_clock::now() < son)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string argumanlar = dosyaIcerigi(kayit);
    // Carriage returns are dropped so that one expected text fits both kinds of line ending.
    std::erase(argumanlar, '\r');
    EXPECT_EQ(argumanlar, "/S\n/GUNCELLEME\n");

    auto indirme = gelenler("/api/surum-indir");
    ASSERT_EQ(indirme.size(), 1u);
    // A body that is not JSON turns into an empty value, and the expectations below then fail.
    json g = jsonCoz(indirme[0].govde).value_or(json());
    EXPECT_EQ(g["surum"], "6.3.0");
    EXPECT_EQ(g["servis_kod"], "SRV-9");
    EXPECT_EQ(g["donanim"], donanimKimligi());
    EXPECT_EQ(indirme[0].baslik("Content-Type"), "application/json");
    // Only the client's own defaults beside the content type: not the headers of vendor requests.
    EXPECT_NE(indirme[0].baslik("Accept"), "application/json");
    EXPECT_FALSE(indirme[0].baslik("User-Agent").starts_with("KAVLEN-")) << indirme[0].baslik("User-Agent");
    // The log holds the digest in the form sha256Hex gives, although the service sent it in
    // capitals.
    EXPECT_TRUE(kuyruk(gunlukDosyasi(std::chrono::system_clock::now()), 5)
                    .find("güncelleme indirildi 6.3.0 " + sha256Hex(kurucu)) != std::string::npos);
}

// Before the installer runs the data is copied; when that fails the installer is never started.
// A version that failed here and was undone is not tried again, a newer one is.
TEST_F(GuncellemeTest, VeriOnceKopyalanirReddedilenSurumKurulmaz) {
    const std::string kurucu = sahteKurucu();
    ASSERT_GT(kurucu.size(), 1000u);
    indirmeYaniti = kurucuYanit(kurucu, sha256Hex(kurucu));
    // Collects the versions the hook is called with. The hooks hold it by reference, and TearDown
    // clears them once the test body is over.
    std::vector<std::string> oncesi;
    guncellemeOncesiKancasi.ayarla([&](const Yerler&, const std::string& surum) -> Sonuc<void> {
        oncesi.push_back(surum);
        return hata("Güncelleme öncesi veri yedeği alınamadı: disk dolu");
    });
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.0"}, {"indirilebilir", true}, {"sha256", sha256Hex(kurucu)}});
    auto r = guncellemeUygula(yer);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().metin, "Güncelleme öncesi veri yedeği alınamadı: disk dolu");
    // The hook ran once and received the offered version; its error came back unchanged as the
    // result.
    EXPECT_EQ(oncesi, std::vector<std::string>{"6.3.0"});
    EXPECT_FALSE(dosyaVar(kurucuYolu("6.3.0") + ".args"));

    ASSERT_TRUE(durumGuncelle([](Durum& d) { d.ReddedilenSurum = "6.3.0"; }).has_value());
    oncesi.clear();
    r = guncellemeUygula(yer);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().metin,
              "Güncelleme 6.3.0 bu bilgisayarda başlatılamadı ve geri alındı; daha yeni bir sürüm bekleniyor.");
    // The rejected version is turned down before the hook and before the download: the list stays
    // empty, and the request count is still the one from the first round.
    EXPECT_TRUE(oncesi.empty());
    EXPECT_EQ(gelenler("/api/surum-indir").size(), 1u);

    // Same installer bytes under a higher version, so only the version number explains why this
    // round succeeds.
    denetim({{"ok", true}, {"guncelleme", true}, {"surum", "6.3.1"}, {"indirilebilir", true}, {"sha256", sha256Hex(kurucu)}});
    guncellemeOncesiKancasi.ayarla([&](const Yerler&, const std::string& surum) -> Sonuc<void> {
        oncesi.push_back(surum);
        return {};
    });
    r = guncellemeUygula(yer);
    ASSERT_TRUE(r.has_value()) << r.error().metin;
    EXPECT_EQ(oncesi, std::vector<std::string>{"6.3.1"});
}

}  // namespace
}  // namespace kavlen
