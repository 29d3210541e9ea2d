// The operation dispatcher, the service-login gate and the setup operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/cokme.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/yol.hpp"
#include "core/zaman.hpp"
#include "test_ortak.hpp"
#include "service_client/guncelle.hpp"
#include "core/urun.hpp"
#include "sihirbaz_ortak.hpp"
#include "zaman_geri.hpp"

using namespace kavlen;
using namespace kavlen::test;
using namespace std::chrono_literals;

namespace {
// Compared as a whole object, so a reply with one more member than these two would fail as well.
const json girisGerekli = {{"ok", false}, {"mesaj", "Bu işlem için servis girişi gerekli."}};
// The reply to a company form with the named fields wrong.
json gecersizFirma(json alanlar) {
    // The field names form a JSON array, and arrays compare in order: the reply has to list the
    // wrong fields in the order the test gives them.
    return {{"ok", false},
            {"mesaj", "Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli."},
            {"alanlar", std::move(alanlar)}};
}
}  // namespace

TEST_F(SihirbazTest, BilinmeyenAdlar) {
    // These are near misses of real names: empty, another case, a trailing blank, only the front
    // part of "servis-giris", a path, an underscore for the hyphen. The dispatcher has to match
    // the name exactly, without trimming or folding it.
    for (std::string ad : {"", "Bilgi", "BASLAT", "bilgi ", "servis", "guncelle", "kiosk/ac", "firma_kur"})
        EXPECT_EQ(s->islem(ad, json::object()), (json{{"ok", false}, {"mesaj", "Bilinmeyen işlem."}})) << ad;
    // Checked once after the loop, as no name in the list may have reached a source.
    EXPECT_TRUE(kayit->hepsi().empty());
}

TEST_F(SihirbazTest, ServisGirisiKapisi) {
    struct Durum {
        const char* ad;
        bool girisGerekli;
    };
    // The flag says whether the operation needs an open login. Seven operations in two login
    // states make 14 calls: the four gated ones are refused while the login is closed, and the
    // other ten have to get through.
    const Durum tablo[] = {{"servis-giris", false}, {"servis-cikis", false}, {"yedek", false},
                           {"kiosk", true},         {"gunlukler", true},     {"vt-denetle", true},
                           {"veri-aktar", true}};
    // One request serves every operation. It must come back unchanged under "istek", which shows
    // that the dispatcher hands the body on as it was parsed.
    const json istek = {{"yol", "x"}, {"acik", true}};
    for (bool acik : {false, true}) {
        *servis = acik;
        for (const auto& d : tablo) {
            // Emptied before each call, so that the emptiness check below speaks of this operation
            // and not of one that ran earlier in the loop.
            kayit->temizle();
            json y = islem(d.ad, istek.dump());
            if (d.girisGerekli && !acik) {
                EXPECT_EQ(y, girisGerekli) << d.ad;
                EXPECT_TRUE(kayit->hepsi().empty()) << d.ad << " ran without a login";
            } else {
                EXPECT_EQ(y["islem"], d.ad) << d.ad << " login " << acik;
                EXPECT_EQ(y["istek"], istek) << d.ad;
            }
        }
    }
}

TEST_F(SihirbazTest, BilgiYaniti) {
    json y = islem("bilgi");
    EXPECT_EQ(y["ok"], true);
    EXPECT_EQ(y["urun"], etkinUrun().Ad);
    EXPECT_EQ(y["surum"], masaustuSurum);
    // The hardware identifier is shown cut short: sixteen characters and then an ellipsis.
    EXPECT_EQ(y["donanim"], "WIN-0123456789ab\u2026");
    EXPECT_EQ(y["cihaz"], "kasa-1");
    EXPECT_EQ(y["isletim"], "Deneme OS 1");
    EXPECT_EQ(y["sunucu"], sunucuAdresi);
    EXPECT_EQ(y["kurulu"], false);
    EXPECT_EQ(y["bilesen_hazir"], true);
    EXPECT_EQ(y["servis"], false);
    EXPECT_EQ(y["kiosk"], etkinUrun().Kiosk);
    EXPECT_EQ(y["hazirlik"], (json{{"calisiyor", true}, {"adim", "PHP indiriliyor"}, {"yuzde", 42}, {"hata", ""}}));
    EXPECT_EQ(y["son_cokme"], "");
    EXPECT_TRUE(y["oturum_acilisinda"].is_boolean());
    // The fourteen members are the ones checked above, from "ok" to "oturum_acilisinda". The count
    // catches a member added to the reply without a check here.
    EXPECT_EQ(y.size(), 14u) << y.dump();

    // The same reply follows the installation, the runtime, the login and the stored kiosk choice.
    kurulumuYaz();
    *servis = true;
    Durum d;
    // The stored choice is the opposite of the product's own setting; with the same value the test
    // could not tell which of the two the reply had used.
    d.Kiosk = !etkinUrun().Kiosk;
    ASSERT_TRUE(durumYaz(d));
    auto k = sahteKaynaklar(kayit, servis);
    k.bilesenHazir = [] { return false; };
    // A machine without a name gives an empty "cihaz", not a missing member.
    k.bilgisayarAdi = [] { return std::string(); };
    ac("kurulum", k);
    y = islem("bilgi");
    EXPECT_EQ(y["kurulu"], true);
    EXPECT_EQ(y["bilesen_hazir"], false);
    EXPECT_EQ(y["servis"], true);
    EXPECT_EQ(y["kiosk"], *d.Kiosk);
    EXPECT_EQ(y["cihaz"], "");
    // A crash left in the crash folder is named, the newest one.
    ASSERT_TRUE(klasorOlustur(etkinYerler().cokmeKlasoru()));
    // The second file is the newer one both by the date in its name and by the order of writing,
    // so the expected answer is the same whichever of the two decides.
    for (const char* ad : {"20250301-100000-x-1.0-1.txt", "20250302-100000-x-1.0-2.txt"})
        ASSERT_TRUE(dosyaYaz(yolBirlestir({etkinYerler().cokmeKlasoru(), ad}), "x"));
    EXPECT_EQ(islem("bilgi")["son_cokme"], "20250302-100000-x-1.0-2.txt");
}

// One opening, its state and its runtime changed between requests (the state file rewritten
// in place to the same length, as another process may): each "bilgi" tells the change.
TEST_F(SihirbazTest, BilgiDegisikligiSonrakiIstekteGosterir) {
    // The source below holds a copy of this pointer, so the test can switch the runtime's state
    // inside the wizard that is already open. Calling ac again would hide a reading kept too long.
    auto hazir = std::make_shared<std::atomic<bool>>(false);
    auto k = sahteKaynaklar(kayit, servis);
    k.bilesenHazir = [hazir] { return hazir->load(); };
    // The real login check takes the place of the fake one, because here the login is opened and
    // closed through "servis_bitis" in the state file.
    k.servisAcik = kavlen::servisAcik;
    ac("kurulum", k);
    const bool kiosk = etkinUrun().Kiosk;
    // "true " is padded with a blank to the five characters of "false", which JSON allows before
    // the closing brace. That keeps the file at one length when the kiosk value changes. The first
    // text is the opposite of the product's setting, the second is the setting itself.
    const std::string acikKiosk = kiosk ? "false" : "true ", kapaliKiosk = kiosk ? "true " : "false";
    // An open login ends within its hours; both ends written alike, so the rows keep one length.
    const auto simdi = std::chrono::system_clock::now();
    const std::string yakin = rfc3339(simdi + std::chrono::hours(1)), gecmis = rfc3339(simdi - std::chrono::hours(1));
    struct Adim {
        std::string durum;  // the state file
        bool php, beklenenKiosk, beklenenServis;
    };
    // From row to row the change gets narrower: first the login and the runtime change together,
    // then the kiosk choice alone, then the login alone. A reply that follows only one of them
    // fails at some row.
    const Adim adimlar[] = {
        {R"({"servis_bitis": ")" + gecmis + R"(", "kiosk": )" + kapaliKiosk + "}", false, kiosk, false},
        {R"({"servis_bitis": ")" + yakin + R"(", "kiosk": )" + kapaliKiosk + "}", true, kiosk, true},
        {R"({"servis_bitis": ")" + yakin + R"(", "kiosk": )" + acikKiosk + "}", true, !kiosk, true},
        {R"({"servis_bitis": ")" + gecmis + R"(", "kiosk": )" + acikKiosk + "}", true, !kiosk, false},
    };
    for (const auto& a : adimlar) {
        // Written as plain text and not through durumYaz, so that the length of the file stays in
        // the test's hands.
        ASSERT_TRUE(dosyaYaz(durumDosyasi(), a.durum));
        *hazir = a.php;
        json y = islem("bilgi");
        EXPECT_EQ(y["bilesen_hazir"], a.php) << a.durum;
        EXPECT_EQ(y["kiosk"], a.beklenenKiosk) << a.durum;
        EXPECT_EQ(y["servis"], a.beklenenServis) << a.durum;
    }
}

// The same when the files were left alone long before (their readings are kept between
// requests): each change of the state file or the crash folder shows in the next "bilgi".
TEST_F(SihirbazTest, BilgiEskiDosyalarDegisinceGosterir) {
    namespace fs = std::filesystem;
    // ASSERT_TRUE returns from the function it stands in, which here is the lambda: a failure is
    // recorded, but the test itself goes on.
    auto eskit = [](const std::string& y) { ASSERT_TRUE(zamaniGeriAl(y)) << y; };
    auto k = sahteKaynaklar(kayit, servis);
    k.servisAcik = kavlen::servisAcik;
    ac("kurulum", k);
    const std::string cokmeler = etkinYerler().cokmeKlasoru();
    auto cokme = [&](const char* ad) { return yolBirlestir({cokmeler, ad}); };
    const bool kiosk = etkinUrun().Kiosk;
    const auto simdi = std::chrono::system_clock::now();
    const std::string yakin = rfc3339(simdi + 1h), gecmis = rfc3339(simdi - 1h);
    // The steps capture this object by reference, so it has to outlive the loop. The kiosk step
    // changes one member and writes the whole state again, keeping the login end set here.
    Durum d;
    d.ServisBitis = yakin;
    ASSERT_TRUE(durumYaz(d));
    ASSERT_TRUE(klasorOlustur(cokmeler));
    ASSERT_TRUE(dosyaYaz(cokme("20250301-100000-x-1.0-1.txt"), "x"));
    struct Adim {
        const char* ad;
        std::function<void()> degistir;
        std::string eskitilen;  // made old again after the change
        bool servis, kiosk;
        std::string sonCokme;
    };
    // The steps build on one another and cannot be reordered: the switched kiosk and the ended
    // login stay in force in every later row. The crash name moves to the file of 2 March when
    // that is added, back to 1 March when it is removed, and to empty when the folder is.
    const std::vector<Adim> adimlar = {
        {"before any change", [] {}, "", true, kiosk, "20250301-100000-x-1.0-1.txt"},
        {"state replaced (kiosk switched)",
         [&] {
             d.Kiosk = !kiosk;
             ASSERT_TRUE(durumYaz(d));
         },
         durumDosyasi(), true, !kiosk, "20250301-100000-x-1.0-1.txt"},
        {"state rewritten in place to the same length (login over)",
         [&] {
             std::string m = dosyaIcerigi(durumDosyasi());
             // Found by its text, so the end must stand in the file just as it was handed to
             // durumYaz. The assertion stops the step if the writer ever stores it in another
             // form, since nothing would be replaced then.
             auto i = m.find(yakin);
             ASSERT_NE(i, std::string::npos);
             m.replace(i, yakin.size(), gecmis);
             ASSERT_TRUE(dosyaYaz(durumDosyasi(), m));
         },
         durumDosyasi(), false, !kiosk, "20250301-100000-x-1.0-1.txt"},
        {"a crash file added", [&] { ASSERT_TRUE(dosyaYaz(cokme("20250302-100000-x-1.0-2.txt"), "x")); }, cokmeler, false,
         !kiosk, "20250302-100000-x-1.0-2.txt"},
        {"the newest crash file removed", [&] { fs::remove(yol(cokme("20250302-100000-x-1.0-2.txt"))); }, cokmeler,
         false, !kiosk, "20250301-100000-x-1.0-1.txt"},
        {"every crash file removed", [&] { fs::remove(yol(cokme("20250301-100000-x-1.0-1.txt"))); }, cokmeler, false,
         !kiosk, ""},
    };
    // Both were written a moment ago. They are aged before the first step so that the very first
    // readings already come from files that look long untouched.
    eskit(durumDosyasi());
    eskit(cokmeler);
    for (const auto& a : adimlar) {
        a.degistir();
        // The change gives the file or folder a fresh time, which would give it away. Aging it
        // again makes the wizard notice the change by other means than a recent time.
        if (!a.eskitilen.empty()) eskit(a.eskitilen);
        // Twice: the first reads what changed, the second may answer from what it kept.
        for (int i = 0; i < 2; ++i) {
            json y = islem("bilgi");
            EXPECT_EQ(y["servis"], a.servis) << a.ad;
            EXPECT_EQ(y["kiosk"], a.kiosk) << a.ad;
            EXPECT_EQ(y["son_cokme"], a.sonCokme) << a.ad;
        }
    }
}

// The page's signs of life, in the order they land: the hidden sign of a page that is going
// away may land just after its goodbye and does not undo it; a later one, or a page that comes
// back, does.
TEST_F(SihirbazTest, CanlilikVedaSonrasiGizliyiYutar) {
    using T = SayfaCanliligi::Tur;
    // Hidden and visible are two values of one member, while the goodbye is a member of its own;
    // each object stands for one sign as the page sends it.
    const json gizli = {{"gizli", true}}, gorunur = {{"gizli", false}}, veda = {{"kapandi", true}};
    struct Vaka {
        const char* ad;
        std::vector<json> isaretler;
        // With 0ms the hidden sign comes straight after the goodbye and is swallowed. The row with
        // 700ms expects it to count, so the time in which a goodbye swallows it has to be shorter
        // than that.
        std::chrono::milliseconds ara;  // between the signs
        T beklenen;
    } vakalar[] = {
        {"veda, hemen gizli", {veda, gizli}, 0ms, T::kapandi},
        {"gizli, veda", {gizli, veda}, 0ms, T::kapandi},
        {"veda, yeniden yüklenen sayfa", {veda, gorunur}, 0ms, T::gorunur},
        {"veda, çok sonra gizli", {veda, gizli}, 700ms, T::gizli},
        {"gizli, gizli", {gizli, gizli}, 0ms, T::gizli},
    };
    for (const auto& v : vakalar) {
        // A new wizard for each case, since the result depends on the signs received before and
        // those of the last case would otherwise count too.
        ac("kurulum");
        for (std::size_t i = 0; i < v.isaretler.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(v.ara);
            EXPECT_EQ(s->islem("canli", v.isaretler[i]), (json{{"ok", true}})) << v.ad;
        }
        EXPECT_EQ(s->canlilik().tur, v.beklenen) << v.ad;
    }
}

TEST_F(SihirbazTest, BilesenHazirlaOncekiHatayiYeniCalismaSanmaz) {
    // The last run failed; the next run takes a moment before it marks itself as running.
    struct Kayit2 {
        // Guards both members below: the preparation may run on another thread while "bilgi" reads
        // the view.
        std::mutex m;
        HazirlikGorunumu h{false, "PHP indiriliyor", 30, "İndirme başarısız"};
        int calisma = 0;
    };
    // Shared by both sources, so the record stays alive for as long as either of them does, even
    // past the end of the test.
    auto d = std::make_shared<Kayit2>();
    auto k = sahteKaynaklar(kayit, servis);
    k.hazirlik = [d] {
        std::lock_guard l(d->m);
        return d->h;
    };
    k.bilesenHazirla = [d] {
        // This pause is the gap under test. During it the view still holds the old failure, and a
        // reply given at once would let the page's next poll show that failure as the result of
        // the new run.
        std::this_thread::sleep_for(150ms);
        std::lock_guard l(d->m);
        ++d->calisma;
        d->h = {true, "Başlatılıyor", 0, ""};
    };
    ac("kurulum", k);
    EXPECT_EQ(islem("bilesen-hazirla"), (json{{"ok", true}}));
    json h = islem("bilgi")["hazirlik"];
    EXPECT_EQ(h["hata"], "") << "the poll right after the request saw the old error";
    EXPECT_EQ(h["calisiyor"], true);
    std::lock_guard l(d->m);
    EXPECT_EQ(d->calisma, 1);
}

TEST_F(SihirbazTest, BilesenHazirlaBitmisCalismadaHemenDoner) {
    auto k = sahteKaynaklar(kayit, servis);
    // The view says finished from the start and never turns to running. An operation that waited
    // only for "calisiyor" would wait in vain, so a finished run without an error has to end the
    // wait too.
    k.hazirlik = [] { return HazirlikGorunumu{false, "Hazır", 100, ""}; };
    ac("kurulum", k);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(islem("bilesen-hazirla"), (json{{"ok", true}}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    // The reply may come before the preparation has been recorded, so the test looks again up to
    // 100 times at 10 ms, about one second, before it counts the calls.
    for (int i = 0; i < 100 && kayit->hepsi().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(kayit->hepsi().size(), 1u);
    EXPECT_EQ(kayit->hepsi()[0].first, "bilesenHazirla");
}

TEST_F(SihirbazTest, FirmaKurGirdiDenetimi) {
    const std::string ge7 = "ğğğğğğğ";  // 7 characters, 14 bytes
    struct Durum {
        const char* neden;
        json istek;
        json yanlis;  // the fields the reply names; empty: the form is taken
    };
    // The base form sits on the edge of what is accepted: a three-character address and a password
    // of exactly eight characters.
    const json iyi = {{"firma", "Örnek Ltd"}, {"ad", "Ayşe Kaya"}, {"eposta", "a@b"}, {"parola", "12345678"}};
    // Copies the good form and changes one field, so a refused row can be blamed on that field
    // alone.
    auto ile = [&](const char* ad, json v) {
        json j = iyi;
        j[ad] = std::move(v);
        return j;
    };
    const json yok = json::array();
    // The password is measured in characters after trimming, not in bytes. Seven "ğ" take 14 bytes
    // and fail, eight take 16 and pass, and "  1234567  " has eleven characters but only seven
    // once the blanks are gone.
    const std::vector<Durum> tablo = {
        {"all good", iyi, yok},
        {"@ alone is an address", ile("eposta", "@"), yok},
        {"eight two-byte characters", ile("parola", ge7 + "ğ"), yok},
        {"eight four-byte characters", ile("parola", "😀😀😀😀😀😀😀😀"), yok},
        {"seven characters in fourteen bytes", ile("parola", ge7), {"parola"}},
        {"seven characters and blanks", ile("parola", "  1234567  "), {"parola"}},
        {"no @", ile("eposta", "ab.example"), {"eposta"}},
        {"company blank", ile("firma", "   "), {"firma"}},
        {"name missing", [&] { json j = iyi; j.erase("ad"); return j; }(), {"ad"}},
        {"name of another kind", ile("ad", 5), {"ad"}},
        {"password of another kind", ile("parola", 12345678), {"parola"}},
        {"phone not looked at", ile("telefon", json::array()), yok},
        {"everything missing, in the form's order", json::object(), {"firma", "ad", "eposta", "parola"}},
    };
    for (const auto& d : tablo) {
        kayit->temizle();
        json y = islem("firma-kur", d.istek.dump());
        if (d.yanlis.empty()) {
            // The script's own reply comes through whole, including "fazla", a member that the
            // form has nothing to do with.
            EXPECT_EQ(y, (json{{"ok", true}, {"mesaj", "kuruldu"}, {"fazla", 7}})) << d.neden;
            EXPECT_EQ(kayit->hepsi().size(), 1u) << d.neden;
        } else {
            EXPECT_EQ(y, gecersizFirma(d.yanlis)) << d.neden;
            // A refused form must not reach the script at all, not even to be refused there.
            EXPECT_TRUE(kayit->hepsi().empty()) << d.neden;
        }
    }
}

TEST_F(SihirbazTest, FirmaKurKirpilmisDegerleriBetigeVerir) {
    // Blanks, a tab and a line break stand around the values, and one blank stands inside the
    // password, which has to survive. The phone is a number and the last field is not part of the
    // form.
    json istek = {{"firma", " Örnek Ltd\t"}, {"ad", "\nAyşe "},     {"eposta", "  ayse@ornek.test "},
                  {"parola", "  gizli parola  "}, {"telefon", 5}, {"fazladan", "yok sayılır"}};
    islem("firma-kur", istek.dump());
    auto c = kayit->hepsi();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].first, "cli:kur");
    // The comparison covers the whole object: the wizard adds "kip" and "urun", turns the phone of
    // the wrong kind into an empty text and drops "fazladan".
    EXPECT_EQ(c[0].second, (json{{"kip", "masaustu"},
                                 {"urun", etkinUrun().Kod},
                                 {"firma", "Örnek Ltd"},
                                 {"ad", "Ayşe"},
                                 {"eposta", "ayse@ornek.test"},
                                 {"parola", "gizli parola"},
                                 {"telefon", ""}}));
}

TEST_F(SihirbazTest, FirmaKurKuruluysaBetikCagrilmaz) {
    kurulumuYaz();
    // An empty form would otherwise be refused for its four fields, so this reply also shows that
    // the installation is looked at before the form.
    EXPECT_EQ(islem("firma-kur", "{}"), (json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
    EXPECT_TRUE(kayit->hepsi().empty());
}

TEST_F(SihirbazTest, BaslatKurulumsuzReddedilirIkiIstekTekKapanis) {
    // Only the product kind "yerel" is refused without an installation. The refusal must leave the
    // signal unfired, or the program would go on as if the set-up were done.
    if (etkinUrun().Kip == "yerel") {
        EXPECT_EQ(islem("baslat"), (json{{"ok", false}, {"mesaj", "Kurulum tamamlanmadı."}}));
        EXPECT_FALSE(s->hazir.atesEdildi());
        kurulumuYaz();
    }
    // A hosted product has no local installation to wait for.
    std::vector<std::future<json>> f;
    // Both requests run on threads of their own, so they may meet inside the operation. Each has
    // to be answered with success although the signal can fire just once.
    for (int i = 0; i < 2; ++i) f.push_back(std::async(std::launch::async, [&] { return islem("baslat"); }));
    for (auto& x : f) EXPECT_EQ(x.get(), (json{{"ok", true}}));
    EXPECT_TRUE(s->hazir.atesEdildi());
    // A further call has to report false, because the signal was already spent by the two
    // requests.
    EXPECT_FALSE(s->hazir.ates()) << "closed more than once";
}

TEST_F(SihirbazTest, GuncellemeDenetle) {
    auto k = sahteKaynaklar(kayit, servis);
    k.guncellemeDenetle = []() -> Sonuc<GuncellemeBilgisi> {
        GuncellemeBilgisi b;
        b.Var = true;
        b.Surum = "6.3.0";
        b.Indirilebilir = true;
        return b;
    };
    ac("kurulum", k);
    json y = islem("guncelle-denetle");
    EXPECT_EQ(y["ok"], true);
    EXPECT_EQ(y["guncelleme"]["var"], true);
    EXPECT_EQ(y["guncelleme"]["surum"], "6.3.0");
    EXPECT_EQ(y["guncelleme"]["indirilebilir"], true);

    // The source's error text becomes "mesaj" unchanged, and the reply then has no "guncelleme"
    // member.
    k.guncellemeDenetle = []() -> Sonuc<GuncellemeBilgisi> { return hata("Servis bakımda."); };
    ac("kurulum", k);
    EXPECT_EQ(islem("guncelle-denetle"), (json{{"ok", false}, {"mesaj", "Servis bakımda."}}));
}

TEST_F(SihirbazTest, GuncellemeUygulaKapatmaIsteginiGecikmeliBirakir) {
    // The close request is shared by the tests of this process. Requests left by an earlier one
    // are taken out first, or the checks below would find them.
    while (kapatIstegi.dene()) {
    }
    auto k = sahteKaynaklar(kayit, servis);
    k.guncellemeUygula = []() -> Sonuc<void> { return hata("Program güncel."); };
    ac("kurulum", k);
    EXPECT_EQ(islem("guncelle-uygula"), (json{{"ok", false}, {"mesaj", "Program güncel."}}));

    k.guncellemeUygula = []() -> Sonuc<void> { return {}; };
    ac("kurulum", k);
    // Taken before the request is sent, so the 1400 ms below include the time the operation itself
    // took.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(islem("guncelle-uygula"),
              (json{{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}}));
    // dene looks without waiting, whereas al below waits up to the time given.
    EXPECT_FALSE(kapatIstegi.dene()) << "the close request came before the reply could reach the page";
    EXPECT_TRUE(kapatIstegi.al(5s));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1400ms);
    // The failed attempt left nothing behind either.
    EXPECT_FALSE(kapatIstegi.al(2s));
}

// A service panel runs beside the program that holds the files: with its own close request it
// leaves one for the running instance, when one still runs; the set-up wizard is that instance
// and leaves none. A request nobody is there to take would wait for the next start.
TEST_F(SihirbazTest, ServisPaneliCalisanProgramaKapatmaIstegiBirakir) {
    while (kapatIstegi.dene()) {
    }
    const std::string istek = etkinYerler().kapatIstek();
    // The instance lock of this test alone (on Windows the session's mutex is shared by the
    // tests running beside: only the case without a running instance is taken there).
    test::GeciciKlasor calisma{"-ornek"};
    test::OrtamKoru xdg("XDG_RUNTIME_DIR", calisma.yol());
    // The case without a running instance has to come first: once tekOrnekAl has taken the lock,
    // nothing in this test gives it back.
    for (bool calisan : {false, true}) {
        if (calisan) {
            if (windowsMu) break;
            ASSERT_TRUE(tekOrnekAl(etkinUrun().Kod));
        }
        for (const char* kip : {"kurulum", "servis"}) {
            std::error_code ec;
            // Removes the file of the previous round. The error code takes up the case that there
            // is none, which is the usual one.
            std::filesystem::remove(yol(istek), ec);
            auto k = sahteKaynaklar(kayit, servis);
            k.guncellemeUygula = []() -> Sonuc<void> { return {}; };
            ac(kip, k);
            EXPECT_EQ(islem("guncelle-uygula")["ok"], true) << kip;
            // Waiting here also uses up this round's own close request, so that it cannot be
            // mistaken for the next round's.
            EXPECT_TRUE(kapatIstegi.al(5s)) << kip;
            // Of the four combinations only a running instance together with the "servis" panel
            // leaves the file.
            EXPECT_EQ(dosyaVar(istek), calisan && std::string(kip) == "servis") << kip << " " << calisan;
        }
    }
}
