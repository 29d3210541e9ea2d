// Every fatal signal the handler takes leaves a backtrace file and ends the process with the
// signal, as it would have ended without the handler.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cokme.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

TEST(CokmePosix, HerSinyalGeriIzlemeBirakir) {
    const struct {
        const char* tur;
        int sinyal;
        const char* ad;
    } durumlar[] = {{"erisim", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}, {"fpe", SIGFPE, "SIGFPE"},
                    {"ill", SIGILL, "SIGILL"},      {"bus", SIGBUS, "SIGBUS"},    {"saf", SIGABRT, "SIGABRT"}};
    const std::string tetik = std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/kavlen_cokme_tetik";
    for (const auto& d : durumlar) {
        test::GeciciKlasor veri;
        std::string komut = "KAVLEN_VERI='" + veri.yol() + "' '" + tetik + "' " + d.tur + " >/dev/null 2>&1";
        int st = std::system(komut.c_str());
        ASSERT_TRUE(WIFEXITED(st)) << d.tur;
        // The shell reports a child ended by a signal as 128 + the signal.
        EXPECT_EQ(WEXITSTATUS(st), 128 + d.sinyal) << d.tur;

        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(veri.yol() + "/cokme"))
            if (e.path().extension() == ".txt") v.push_back(e.path());
        ASSERT_EQ(v.size(), 1u) << d.tur;
        const std::string m = test::dosyaIcerigi(v[0].string());
        // The trigger is built for the main product alone: its name is not this test's.
        EXPECT_NE(m.substr(0, m.find('\n')).find(" " + masaustuSurum + " çöktü"), std::string::npos) << m;
        EXPECT_NE(m.find(std::string("sinyal: ") + d.ad), std::string::npos) << m;
        EXPECT_NE(m.find("kavlen_cokme_tetik(+0x"), std::string::npos) << m;
        EXPECT_NE(m.find("bellek haritası:\n"), std::string::npos) << m;
        EXPECT_NE(m.find(" r-xp "), std::string::npos) << m;
    }
}
