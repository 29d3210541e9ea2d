/*
 * Starts a small helper program through surecBaslat and surecCalistir and checks what a child
 * receives (arguments, environment, folder, input) and what comes back (output, exit code,
 * timeout). The helper's first argument selects what it does; it answers on its output, as JSON
 * for arguments and environment. ayar builds the settings, a test adjusts them, and calistir runs
 * the child to its end. Tests about waiting, ending and ownership hold the process object from
 * surecBaslat instead. Whether a grandchild is alive is judged from outside, by connecting to the
 * port it listens on.
 */
#include <gtest/gtest.h>

#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
namespace asio = boost::asio;

namespace {

std::string yardimci() {
    return std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/kavlen_surec_yardimci" + (windowsMu ? ".exe" : "");
}

// Capture is switched on because the tests read the helper's answer from cikti; a test that needs
// other settings changes the returned copy before starting it.
SurecAyar ayar(std::vector<std::string> arg) {
    SurecAyar a;
    a.program = yardimci();
    a.argumanlar = std::move(arg);
    a.ciktiYakala = true;
    return a;
}

// A child that cannot be started is recorded as a failure and yields a default result, so the
// caller goes on without touching an empty value.
SurecSonucu calistir(const SurecAyar& a, std::chrono::milliseconds sinir = 60s) {
    auto r = surecCalistir(a, sinir);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().metin);
    return r ? *r : SurecSonucu{};
}

// A connection to the loopback port succeeds only while something listens there, which shows the
// state of a process the test holds no handle to.
bool baglanabilir(int port) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

// Asks the listening grandchild to end by sending it the word; when nothing listens any more the
// call does nothing.
void durIste(int port) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (!ec) asio::write(s, asio::buffer("dur", 3), ec);
}

using kavlen::test::bekleKadar;

}  // namespace

TEST(Surec, ArgumanlarOlduguGibiUlasir) {
    // On Windows the arguments travel as one command line, where backslashes directly before a
    // quote have a special meaning. An argument such as "boşluk ve son\" needs quotes because of
    // its blanks, and its last backslash must be doubled or it would swallow the closing quote.
    // Empty arguments must keep their place too.
    const std::vector<std::vector<std::string>> durumlar = {
        {"düz"},
        {"a b", "c\td"},
        {"\"tırnak\"", "iç\"tırnak"},
        {"a\\b", "a\\\\b", "\\\\sunucu\\pay"},
        {"a\\\"b", "a\\\\\"b"},
        {"son\\", "son\\\\", "boşluk ve son\\"},
        {"", "x", ""},
        {"Gülşen ğüşiöç €𝄞", "İ"},
        {"%PATH%", "a&b|c<d>e^f", "!x!"},
        {"\n", " ", "\""},
    };
    for (const auto& d : durumlar) {
        std::vector<std::string> arg = {"argumanlar"};
        arg.insert(arg.end(), d.begin(), d.end());
        auto r = calistir(ayar(arg));
        ASSERT_EQ(r.cikisKodu, 0);
        auto j = jsonCoz(r.cikti);
        ASSERT_TRUE(j) << r.cikti;
        EXPECT_EQ(j->get<std::vector<std::string>>(), d) << r.cikti;
    }
}

TEST(Surec, OrtamEkiMirasiDegistirirSilinenGecmez) {
    test::OrtamKoru ayni("KAVLEN_SUREC_AYNI", "eski");
    test::OrtamKoru harf("KAVLEN_SUREC_HARF", "eski");
    test::OrtamKoru sil("KAVLEN_SUREC_SIL", "x");
    auto a = ayar({"ortam", "KAVLEN_SUREC_AYNI", "KAVLEN_SUREC_HARF", "KAVLEN_SUREC_SIL", "KAVLEN_SUREC_YENI", "PATH"});
    // The second name is written in lower case on purpose, to show whether names are matched by
    // case.
    a.ortamEk = {{"KAVLEN_SUREC_AYNI", "yeni"}, {"kavlen_surec_harf", "yeni"}, {"KAVLEN_SUREC_YENI", "ğ ü=1"}};
    a.ortamSil = {"KAVLEN_SUREC_SIL"};
    auto r = calistir(a);
    auto j = jsonCoz(r.cikti);
    ASSERT_TRUE(j) << r.cikti;
    // The helper gives a list of values for a name, so a variable passed twice shows as two
    // entries. Sorting makes the comparison independent of their order in the environment.
    auto degerler = [&](const char* ad) {
        auto v = (*j)[ad].get<std::vector<std::string>>();
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(degerler("KAVLEN_SUREC_AYNI"), std::vector<std::string>{"yeni"});
    // Names differ only in case: one variable on Windows, two elsewhere.
    if (windowsMu) EXPECT_EQ(degerler("KAVLEN_SUREC_HARF"), std::vector<std::string>{"yeni"});
    else EXPECT_EQ(degerler("KAVLEN_SUREC_HARF"), (std::vector<std::string>{"eski", "yeni"}));
    EXPECT_TRUE(degerler("KAVLEN_SUREC_SIL").empty());
    EXPECT_EQ(degerler("KAVLEN_SUREC_YENI"), std::vector<std::string>{"ğ ü=1"});
    // A variable that no setting mentions is inherited once and unchanged.
    ASSERT_EQ(degerler("PATH").size(), 1u);
    EXPECT_EQ(degerler("PATH")[0], ortamDegiskeni("PATH"));
}

// A variable the host sets for itself only: children get the value the host was started with,
// or none, unless their own settings name it.
TEST(Surec, YalnizBuSurectekiDegiskenCocugaGecmez) {
    test::OrtamKoru eklenen("KAVLEN_SUREC_YALNIZ", "yonetici --bizim");
    test::OrtamKoru yeni("KAVLEN_SUREC_YALNIZ_YENI", "--bizim");
    // The second argument is what children get in place of the host's value; nullopt means they do
    // not get the variable at all.
    yalnizBuSurecte("KAVLEN_SUREC_YALNIZ", "yonetici");
    yalnizBuSurecte("KAVLEN_SUREC_YALNIZ_YENI", std::nullopt);
    struct D {
        const char* ne;
        std::vector<std::pair<std::string, std::string>> ek;
        std::vector<std::string> yalniz, yeniDeger;
    };
    const D tablo[] = {
        {"inherited", {}, {"yonetici"}, {}},
        {"named by the child's settings", {{"KAVLEN_SUREC_YALNIZ", "kendi"}}, {"kendi"}, {}},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ne);
        auto a = ayar({"ortam", "KAVLEN_SUREC_YALNIZ", "KAVLEN_SUREC_YALNIZ_YENI"});
        a.ortamEk = d.ek;
        auto r = calistir(a);
        auto j = jsonCoz(r.cikti);
        ASSERT_TRUE(j) << r.cikti;
        EXPECT_EQ((*j)["KAVLEN_SUREC_YALNIZ"].get<std::vector<std::string>>(), d.yalniz);
        EXPECT_EQ((*j)["KAVLEN_SUREC_YALNIZ_YENI"].get<std::vector<std::string>>(), d.yeniDeger);
    }
    EXPECT_EQ(ortamDegiskeni("KAVLEN_SUREC_YALNIZ"), "yonetici --bizim") << "the host's own value stays";
}

TEST(Surec, CalismaKlasoru) {
    test::GeciciKlasor k;
    std::string hedef = k.yol() + "/çalışma ğ klasörü";
    std::filesystem::create_directories(yol(hedef));
    auto a = ayar({"klasor"});
    a.klasor = hedef;
    auto r = calistir(a);
    // Compares the folders themselves and not the text, since the same folder can be spelled in
    // more than one way.
    EXPECT_TRUE(std::filesystem::equivalent(yol(r.cikti), yol(hedef))) << r.cikti;
}

TEST(Surec, BuyukGirdiTikanmadanGeriGelir) {
    // Far beyond a pipe's buffer in both directions: the child writes while we still write.
    std::string veri;
    veri.reserve(8 << 20);
    // Counts upward with a newline after multiples of seven: "0\n1 2 3 4 5 6 7\n8 ". The text
    // differs along its whole length, so a lost or swapped block would show.
    for (int i = 0; veri.size() < (8u << 20); ++i) veri += std::to_string(i) + (i % 7 ? ' ' : '\n');
    // Bytes that a text-mode stream could change or take for the end of input. The length is given
    // because the leading NUL would otherwise end the literal at once.
    veri += std::string("\0\r\n\x1a", 4);
    auto a = ayar({"kopya"});
    a.girdi = veri;
    auto r = calistir(a, 120s);
    EXPECT_FALSE(r.zamanAsimi);
    EXPECT_EQ(r.cikisKodu, 0);
    EXPECT_EQ(r.cikti.size(), veri.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print eight megabytes twice.
    EXPECT_TRUE(r.cikti == veri);
}

TEST(Surec, BaglanmayanGirdiBostur) {
    // No input is set, so the child must see the end of its input at once; with an open input the
    // copy would wait until the 30 second limit.
    auto r = calistir(ayar({"kopya"}), 30s);
    EXPECT_FALSE(r.zamanAsimi);
    EXPECT_EQ(r.cikisKodu, 0);
    EXPECT_EQ(r.cikti, "");
}

TEST(Surec, CiktiVeHataCiktisiYakalama) {
    struct D {
        bool cikti, hata;
        std::string beklenen;
    };
    // Both streams end up in the same cikti when hataYakala is on; with neither captured it stays
    // empty although the child wrote to both.
    for (const D& d : {D{true, false, "cikti"}, D{true, true, "ciktihata"}, D{false, false, ""}}) {
        auto a = ayar({"iki"});
        a.ciktiYakala = d.cikti;
        a.hataYakala = d.hata;
        auto r = calistir(a);
        EXPECT_EQ(r.cikisKodu, 0);
        EXPECT_EQ(r.cikti, d.beklenen) << d.cikti << d.hata;
    }
}

TEST(Surec, CikisKodu) {
    for (int kod : {0, 1, 42, 255}) {
        auto r = calistir(ayar({"cikis", std::to_string(kod)}));
        EXPECT_EQ(r.cikisKodu, kod);
        EXPECT_FALSE(r.zamanAsimi);
    }
}

TEST(Surec, ZamanAsimiVeSonlandirma) {
    auto bas = std::chrono::steady_clock::now();
    // The sleeping child is ended at the limit, so its exit code is not 0. The 30 second bound
    // below shows that the call did not wait for the sleep to finish.
    auto r = calistir(ayar({"uyu"}), 300ms);
    EXPECT_TRUE(r.zamanAsimi);
    EXPECT_NE(r.cikisKodu, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - bas, 30s);

    auto s = surecBaslat(ayar({"uyu"}));
    ASSERT_TRUE(s) << s.error().metin;
    EXPECT_FALSE((*s)->bitti());
    // Running out of time gives an empty result and leaves the process running; sonlandir is what
    // ends it.
    EXPECT_FALSE((*s)->bekle(100ms).has_value());
    EXPECT_GT((*s)->kimlik(), 0);
    (*s)->sonlandir();
    EXPECT_TRUE((*s)->bekle(30s).has_value());
    EXPECT_TRUE((*s)->bitti());
    (*s)->sonlandir();  // again, after the end: no effect, no crash
}

TEST(Surec, BaslatilamayanSurecHataVerir) {
    test::GeciciKlasor k;
    SurecAyar yok;
    yok.program = k.yol() + "/olmayan-program" + (windowsMu ? ".exe" : "");
    EXPECT_FALSE(surecBaslat(yok).has_value());

    // The program exists here and only the folder is missing: the start itself must fail, not run
    // the child somewhere else.
    auto a = ayar({"klasor"});
    a.klasor = k.yol() + "/olmayan-klasör";
    EXPECT_FALSE(surecBaslat(a).has_value());
}

// The parent helper starts a listening grandchild and prints its port; then the parent is
// killed as a crashed host would be.
TEST(Surec, SahibiyleOlanCocukSahibiOlunceBiter) {
    for (bool sahibiyle : {true, false}) {
        SCOPED_TRACE(sahibiyle ? "sahibiyle" : "bagimsiz");
        auto a = ayar({"ebeveyn", sahibiyle ? "1" : "0"});
        a.sahibiyleOlsun = false;  // the stand-in host must not be tied to the test itself
        auto ebeveyn = surecBaslat(a);
        ASSERT_TRUE(ebeveyn) << ebeveyn.error().metin;
        // Ends the parent helper even when an ASSERT below leaves the test early; a second
        // sonlandir after the one in the test does no harm.
        struct Bitir {
            std::shared_ptr<Surec> s;
            ~Bitir() { s->sonlandir(); }
        } bitir{*ebeveyn};
        // Waits for the newline, not just for some output: a port read too early, "531" of
        // "53124\n", would be a wrong number.
        ASSERT_TRUE(bekleKadar([&] { return (*ebeveyn)->cikti().find('\n') != std::string::npos; }, 30s))
            << (*ebeveyn)->cikti();
        int port = std::atoi((*ebeveyn)->cikti().c_str());
        ASSERT_GT(port, 0);
        // Alive although the thread that started it has ended.
        ASSERT_TRUE(baglanabilir(port));
        (*ebeveyn)->sonlandir();
        ASSERT_TRUE((*ebeveyn)->bekle(30s).has_value());
        if (sahibiyle) {
            EXPECT_TRUE(bekleKadar([&] { return !baglanabilir(port); }, 15s));
        } else {
            // A tied child may take a moment to end, so the independent one is given time before
            // it is found alive. It is then asked to stop, or it would outlive the test.
            std::this_thread::sleep_for(1500ms);
            EXPECT_TRUE(baglanabilir(port));
            durIste(port);
            EXPECT_TRUE(bekleKadar([&] { return !baglanabilir(port); }, 15s));
        }
    }
}
