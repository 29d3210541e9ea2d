/*
 * Tests how the service client identifies the machine and how it talks to the service. The first
 * group feeds fixed texts to the functions behind the hardware id and the system name, then
 * compares the live values with the same rules. The ApiTest group points yer.servis at a small
 * local HTTP server, calls api and checks either the returned JSON or the exact message shown to
 * the user. A server has to be running and its address set before api is called, except where the
 * test is about getting no answer. The last test ties both halves together through the device
 * details.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

#include "core/json.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/metin.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "server/test_sunucu.hpp"
#include "service_client/api.hpp"

namespace kavlen {
namespace {

using test::TestIstek;
using test::TestSunucu;
using test::TestYanit;

// States the id rule independently of the code under test: the prefix, then the first 60 of the 64
// hex digits of the SHA-256. With a prefix of four characters the id is 64 long.
std::string beklenenKimlik(const std::string& onek, const std::string& metin) {
    return onek + sha256Hex(metin).substr(0, 60);
}

// hashlenen is the text that must go into the hash. Two usable sources are joined with a bar, and
// a single one stands alone. A UUID of nothing but F, in either letter case, is a placeholder and
// is left out, as is the short mix of F and 0 in the last case. When no source is usable, the
// machine name is hashed instead. Surrounding blanks and line ends must not change the id.
TEST(DonanimKimligi, KaynaklardanKurallaraGore) {
    const std::string guid = "4c4c4544-0042-3510-8052-b4c04f4e4b32";
    const std::string uuid = "4C4C4544-0042-3510-8052-B4C04F4E4B32";
    struct Vaka {
        const char* ad;
        DonanimKaynaklari k;
        std::string hashlenen;
    } vakalar[] = {
        {"ikisi birden", {guid, uuid}, guid + "|" + uuid},
        {"UUID hep F", {guid, "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"}, guid},
        {"UUID hep F, küçük harf", {guid, "ffffffff-ffff-ffff-ffff-ffffffffffff"}, guid},
        {"UUID sıfır", {guid, "00000000-0000-0000-0000-000000000000"}, guid},
        {"UUID başı boşluklu", {guid, "  " + uuid + "\r\n"}, guid + "|" + uuid},
        {"yalnız UUID", {"", uuid}, uuid},
        {"hiçbiri", {"", ""}, "kasa-01"},
        {"yalnız yer tutucu", {"", "FFFFFFFF-0000"}, "kasa-01"},
    };
    for (const auto& d : vakalar) {
        std::string k = donanimKimligiHesapla("WIN-", d.k, "kasa-01");
        EXPECT_EQ(k, beklenenKimlik("WIN-", d.hashlenen)) << d.ad;
        EXPECT_EQ(k.size(), 64u) << d.ad;
    }
    // Without hardware sources the machine name is all that keeps two computers apart.
    EXPECT_NE(donanimKimligiHesapla("WIN-", {}, "kasa-01"), donanimKimligiHesapla("WIN-", {}, "kasa-02"));
}

TEST(DonanimKimligi, EsZamanliIlkCagrilarAyniKimligiGorur) {
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed. The results are read after every thread has been joined.
    std::vector<std::string> sonuc(8);
    std::vector<std::thread> is;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (std::size_t i = 0; i < sonuc.size(); ++i) is.emplace_back([&, i] { sonuc[i] = donanimKimligi(); });
    for (auto& t : is) t.join();
    const std::string onek = windowsMu ? "WIN-" : "LNX-";
    ASSERT_EQ(sonuc[0].size(), 64u);
    EXPECT_EQ(sonuc[0].substr(0, 4), onek);
    // Everything after the four-character prefix must be lowercase hex digits.
    EXPECT_EQ(sonuc[0].find_first_not_of("0123456789abcdef", 4), std::string::npos) << sonuc[0];
    for (const auto& s : sonuc) EXPECT_EQ(s, sonuc[0]);
    // Computes the id again from the live sources, so the shared result must follow the same rule
    // as the fixed cases above.
    EXPECT_EQ(sonuc[0], donanimKimligiHesapla(onek, donanimKaynaklari(), makineAdi()));
}

// The GUID is taken from the REG_SZ line of the registry tool's output. An error text, a value of
// another type or no output gives an empty string rather than a partial match.
TEST(DonanimKimligi, RegCiktisindanMachineGuid) {
    const std::string cikti =
        "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n"
        "    MachineGuid    REG_SZ    8f1c2d3e-aaaa-bbbb-cccc-0123456789ab\r\n\r\n";
    EXPECT_EQ(makineGuidAyikla(cikti), "8f1c2d3e-aaaa-bbbb-cccc-0123456789ab");
    EXPECT_EQ(makineGuidAyikla("ERROR: The system was unable to find the specified registry key or value."), "");
    EXPECT_EQ(makineGuidAyikla("MachineGuid REG_DWORD 0x1"), "");
    EXPECT_EQ(makineGuidAyikla(""), "");
}

// The limit of 70 counts bytes, not characters, and applies before the suffix is added. A name of
// 100 letters therefore ends up 74 bytes long, and a blank name is replaced by that of the
// platform.
TEST(IsletimAdi, YetmisBaytaKesilirVeX64Eklenir) {
    std::string uzun(100, 'a');
    EXPECT_EQ(isletimAdiBicimle(uzun), std::string(70, 'a') + " x64");
    EXPECT_EQ(isletimAdiBicimle("Microsoft Windows 11 Pro"), "Microsoft Windows 11 Pro x64");
    EXPECT_EQ(isletimAdiBicimle("  \r\n"), std::string(windowsMu ? "Windows" : "Linux") + " x64");
    // "ü" is two bytes at 69 and 70: the cut leaves no half character behind.
    std::string turkce = std::string(69, 'a') + "ü" + "sonu";
    EXPECT_EQ(isletimAdiBicimle(turkce), std::string(69, 'a') + " x64");
    std::string a = isletimAdi();
    EXPECT_TRUE(a.ends_with(" x64")) << a;
    // 70 bytes of name plus the four of " x64".
    EXPECT_LE(a.size(), 74u);
}

// ---- api ---------------------------------------------------------------------------------

class ApiTest : public ::testing::Test {
protected:
    // servis holds just the base address, because api appends the path and the expected messages
    // are built the same way.
    void adresAyarla(const TestSunucu& s) { yer.servis = s.adres(""); }
    Yerler yer = Yerler::veriIle("");
};

// Ends at the open bracket on purpose: the address is known only once the test server runs, so the
// caller completes the sentence.
std::string beklenmeyen(int durum) {
    return "Sunucudan beklenmeyen yanıt (HTTP " + std::to_string(durum) +
           "): yanıt KAVLEN sunucusundan gelmiyor; ağ bir oturum açma sayfası ya da vekil sunucu gösteriyor "
           "olabilir (";
}

// What api makes of a reply. A JSON object is handed back even with status 400, so the caller can
// read its mesaj. HTML or a JSON array counts as not coming from the service. Status 503 means
// maintenance whatever the body says, and so does bakim when it is the boolean true; the string
// "true" is ordinary data and passes through.
TEST_F(ApiTest, YanitKurallari) {
    const std::string html = "<html><body>Bad Gateway</body></html>";
    // Well-formed JSON holding 5 MiB of filler, so only its size, above the 4 MiB limit, can be
    // the reason for refusing it.
    const std::string buyukNesne = R"({"ok":true,"dolgu":")" + std::string(5u << 20, 'd') + "\"}";
    struct Vaka {
        const char* ad;
        TestYanit yanit;
        std::optional<json> nesne;  // when it must succeed
        std::string hata;
    } vakalar[] = {
        {"200 JSON", TestYanit::metin(200, R"({"ok":true,"x":1})"), json{{"ok", true}, {"x", 1}}, ""},
        {"400 JSON", TestYanit::metin(400, R"({"ok":false,"mesaj":"Kod geçersiz"})"),
         json{{"ok", false}, {"mesaj", "Kod geçersiz"}}, ""},
        {"200 HTML", TestYanit::metin(200, html), std::nullopt, beklenmeyen(200)},
        {"502 HTML", TestYanit::metin(502, html), std::nullopt, beklenmeyen(502)},
        {"200 dizi", TestYanit::metin(200, "[1,2]"), std::nullopt, beklenmeyen(200)},
        {"503 JSON", TestYanit::metin(503, R"({"ok":true})"), std::nullopt,
         "Sunucu bakımda; program çevrimdışı çalışmaya devam eder."},
        {"503 HTML", TestYanit::metin(503, html), std::nullopt,
         "Sunucu bakımda; program çevrimdışı çalışmaya devam eder."},
        {"bakim", TestYanit::metin(200, R"({"ok":true,"bakim":true})"), std::nullopt,
         "Sunucu bakımda; program çevrimdışı çalışmaya devam eder."},
        {"bakim metin", TestYanit::metin(200, R"({"ok":true,"bakim":"true"})"),
         json{{"ok", true}, {"bakim", "true"}}, ""},
        {"4 MiB üstü", TestYanit::metin(200, buyukNesne), std::nullopt, beklenmeyen(200)},
    };
    for (auto& d : vakalar) {
        // A new server for each case. It lives until the end of the loop body, so it is still
        // there when api calls it.
        TestSunucu s([&](const TestIstek&) { return d.yanit; });
        adresAyarla(s);
        auto r = api(yer, "/api/surum", json{{"a", 1}});
        if (d.nesne) {
            ASSERT_TRUE(r.has_value()) << d.ad << ": " << r.error().metin;
            EXPECT_EQ(*r, *d.nesne) << d.ad;
        } else {
            ASSERT_FALSE(r.has_value()) << d.ad;
            // A reply that is not the service's names the address it came from.
            std::string beklenen = d.hata;
            // Only the texts from beklenmeyen end in an open bracket; the maintenance message
            // names no address and is compared as it stands.
            if (beklenen.ends_with("(")) beklenen += yer.servis + "/api/surum).";
            EXPECT_EQ(r.error().metin, beklenen) << d.ad;
        }
    }
}

TEST_F(ApiTest, IstekBasliklariVeGovde) {
    // Declared before the server whose handler writes to it, so it is destroyed after the server.
    // The handler fills it before replying, which means it is complete once api returns
    // successfully.
    TestIstek gelen;
    TestSunucu s([&](const TestIstek& i) {
        gelen = i;
        return TestYanit::metin(200, R"({"ok":true})");
    });
    adresAyarla(s);
    json istek{{"kod", "ABC"}, {"donanim", "WIN-1"}};
    ASSERT_TRUE(api(yer, "/api/servis-dogrula", istek).has_value());
    EXPECT_EQ(gelen.yontem, "POST");
    EXPECT_EQ(gelen.hedef, "/api/servis-dogrula");
    EXPECT_EQ(gelen.baslik("Content-Type"), "application/json");
    EXPECT_EQ(gelen.baslik("Accept"), "application/json");
    EXPECT_EQ(gelen.baslik("User-Agent"), "KAVLEN-" + buyukHarf(etkinUrun().Kod) + "/" + masaustuSurum + " (" + isletimAdi() + ")");
    // Pins the literal header for one product, where the line above only repeats the pieces it is
    // made of. A change of masaustuSurum has to be made here as well.
    if (urunKodu == "merox") {
        EXPECT_TRUE(gelen.baslik("User-Agent").starts_with("KAVLEN-MEROX/6.2.0 ("));
    }
    // Compared as parsed JSON, so spacing and the order of keys in the body do not matter.
    EXPECT_EQ(jsonCoz(gelen.govde), istek);
}

// No reply at all: the cause and the address tried, in words a technician can act on.
TEST_F(ApiTest, UlasilamayincaNedenVeAdres) {
    namespace ip = boost::asio::ip;
    boost::asio::io_context io;
    // Listens but never answers: the connection is taken into the backlog and left there.
    ip::tcp::acceptor sessiz(io, ip::tcp::endpoint(ip::make_address("127.0.0.1"), 0));
    int kapali;
    {
        // Started only to obtain a port that was just in use. Leaving the block closes it, so a
        // connection to that port is refused.
        TestSunucu s([](const TestIstek&) { return TestYanit::metin(200, "{}"); });
        kapali = s.port();
    }
    // Shortened so that the server which never answers costs less than a second.
    apiSuresiAyarla(std::chrono::milliseconds(700));
    struct Vaka {
        const char* ad;
        int port;
        std::vector<std::string> neden;  // any one of them
    } vakalar[] = {
        {"reddedildi", kapali, {windowsMu ? "bağlantı kurulamadı" : "bağlantı kurulamadı (reddedildi)"}},
        {"yanıt yok", sessiz.local_endpoint().port(), {"zaman aşımı"}},
    };
    for (const auto& v : vakalar) {
        // Set directly, as there is no running TestSunucu to ask for an address.
        yer.servis = "http://127.0.0.1:" + std::to_string(v.port);
        auto t0 = std::chrono::steady_clock::now();
        auto r = api(yer, "/api/surum", json::object());
        ASSERT_FALSE(r.has_value()) << v.ad;
        const std::string bas = "İnternete ya da KAVLEN sunucusuna ulaşılamadı (" + yer.servis + "/api/surum): ";
        EXPECT_TRUE(r.error().metin.starts_with(bas)) << v.ad << ": " << r.error().metin;
        EXPECT_NE(r.error().metin.find(v.neden[0]), std::string::npos) << v.ad << ": " << r.error().metin;
        // Ten seconds is far above the 700 ms set here but below the usual 25, so the check fails
        // if the shorter limit is not obeyed.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << v.ad;
    }
    // The limit is not part of the fixture and would carry over to later tests, so it is put back.
    apiSuresiAyarla(std::chrono::seconds(25));
}

TEST(CihazBilgisi, BesMetin) {
    json c = cihazBilgisi();
    // Checked before the lookups, because operator[] on a non-const json adds a missing key. A new
    // field in cihazBilgisi needs a new count here.
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c["donanim"], donanimKimligi());
    EXPECT_EQ(c["cihaz_adi"], makineAdi());
    EXPECT_EQ(c["isletim"], isletimAdi());
    EXPECT_EQ(c["surum"], masaustuSurum);
    EXPECT_EQ(c["urun"], etkinUrun().Kod);
    EXPECT_FALSE(makineAdi().empty());
}

}  // namespace
}  // namespace kavlen
