// The built program killed by a fatal signal leaves a backtrace that names its version and
// that the kept debug file reads; the next start reports it; the crash folder stays bounded.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/cokme.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

constexpr auto sinir = std::chrono::seconds(30);

std::vector<std::string> cokmeler(const std::string& veri) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(veri + "/cokme", ec))
        if (e.path().extension() == ".txt") v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(CokmeProgram, SinyalleOldurulunceGeriIzlemeVeSonrakiAcilistaGunluk) {
    test::GeciciKlasor kok("-çökme-program");
    const std::string veri = kok.yol() + "/veri";
    fs::create_directories(veri + "/cokme");
    fs::create_directories(kok.yol() + "/bin");
    // A browser that stays open keeps the service panel waiting.
    const std::string tarayici = kok.yol() + "/bin/chromium";
    ASSERT_TRUE(dosyaYaz(tarayici, "#!/bin/sh\nwhile :; do sleep 1; done\n"));
    ::chmod(tarayici.c_str(), 0700);
    // Crashes of an earlier version, older than any this run makes.
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(dosyaYaz(veri + "/cokme/2020010" + std::to_string(i) + "-000000-" + etkinUrun().Kod + "-1.0.0-1.txt", "x"));

    const std::string program = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI;
    auto ayar = [&](std::vector<std::string> arg) {
        SurecAyar s;
        s.program = program;
        s.argumanlar = std::move(arg);
        s.ortamEk = {{"KAVLEN_VERI", veri},
                     {"XDG_RUNTIME_DIR", kok.yol()},
                     {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"PATH", kok.yol() + "/bin:/usr/bin:/bin"}};
        s.ortamSil = {"DISPLAY", "WAYLAND_DISPLAY"};
        return s;
    };
    auto gunluk = [&] { return test::tumGunlukler(veri); };

    for (const auto& [sinyal, ad] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGABRT, "SIGABRT"}}) {
        const auto once = cokmeler(veri);
        const std::size_t acilislar = bol(gunluk(), '\n').size();
        auto p = surecBaslat(ayar({"--servis"}));
        ASSERT_TRUE(p) << p.error().metin;
        // The handlers are in place before the panel is logged as opened.
        ASSERT_TRUE(test::bekleKadar(
            [&] {
                auto s = bol(gunluk(), '\n');
                for (std::size_t i = acilislar > 0 ? acilislar - 1 : 0; i < s.size(); ++i)
                    if (s[i].find("servis ekranı açıldı") != std::string::npos) return true;
                return false;
            },
            sinir))
            << gunluk();
        ASSERT_EQ(::kill(static_cast<pid_t>((*p)->kimlik()), sinyal), 0);
        auto kod = (*p)->bekle(sinir);
        ASSERT_TRUE(kod) << ad;
        EXPECT_EQ(*kod, 128 + sinyal) << ad;

        auto sonra = cokmeler(veri);
        EXPECT_LE(sonra.size(), static_cast<std::size_t>(cokmeSaklananSayi)) << ad;
        // Two crashes in one second are ordered by process number, not by time: the new file is
        // the one that was not there before.
        std::vector<std::string> yeniler;
        for (const auto& c : sonra)
            if (std::find(once.begin(), once.end(), c) == once.end()) yeniler.push_back(c);
        ASSERT_EQ(yeniler.size(), 1u) << ad;
        const std::string yeni = yeniler.front();
        EXPECT_NE(yeni.find("-" + etkinUrun().Kod + "-" + masaustuSurum + "-" + std::to_string((*p)->kimlik()) + ".txt"),
                  std::string::npos)
            << yeni;
        const std::string m = test::dosyaIcerigi(veri + "/cokme/" + yeni);
        EXPECT_EQ(m.rfind(etkinUrun().Ad + " " + masaustuSurum + " çöktü\n", 0), 0u) << m;
        EXPECT_NE(m.find(std::string("sinyal: ") + ad), std::string::npos) << m;
        EXPECT_NE(m.find("bellek haritası:\n"), std::string::npos) << m;

        // The frames of the stripped program read with the debug file kept beside it.
        std::smatch e;
        const std::regex cerceve(std::string(KAVLEN_AYAR_PROGRAM_ADI) + "\\(\\+(0x[0-9a-f]+)\\)");
        ASSERT_TRUE(std::regex_search(m, e, cerceve)) << m;
        SurecAyar a2l;
        a2l.program = "/usr/bin/addr2line";
        a2l.argumanlar = {"-f", "-C", "-e", program + ".debug", e[1].str()};
        a2l.ciktiYakala = true;
        auto c = surecCalistir(a2l, sinir);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->cikti.find("??"), std::string::npos) << c->cikti;

        // The next start, here a second instance beside one holding the lock, reports it.
        {
            int fd = ::open((kok.yol() + "/Kavlen-" + etkinUrun().Kod + ".kilit").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            auto r = surecCalistir(ayar({}), sinir);
            ::close(fd);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->cikisKodu, 0);
        }
        std::string g = gunluk();
        EXPECT_NE(g.find("önceki çalışma çöktü: " + veri + "/cokme/" + yeni), std::string::npos) << g;
    }
    const auto son = cokmeler(veri);
    EXPECT_LE(son.size(), static_cast<std::size_t>(cokmeSaklananSayi));
    EXPECT_FALSE(fs::exists(veri + "/cokme/20200101-000000-" + etkinUrun().Kod + "-1.0.0-1.txt"));
}
