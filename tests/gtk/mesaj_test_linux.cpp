// The failure box as a person meets it: the built program on the test display, with no zenity
// or kdialog on PATH, shows its own Turkish GTK dialog, which the keyboard closes.
#include <filesystem>
#include <thread>

#include "core/urun.hpp"
#include "gtk_ortak.hpp"
#include "kavlen_ayar.hpp"

using namespace kavlen;
using namespace kavlen::test;
namespace fs = std::filesystem;

namespace {

std::string xSinifi(const std::string& kimlik) { return komut("xprop -id " + kimlik + " WM_CLASS 2>/dev/null"); }

// The failure box among the program's windows: the application window with its start view may
// be on the screen first (it opens while the server starts) and goes when the start fails.
std::vector<std::string> kutular(const std::string& ad) {
    std::vector<std::string> r;
    for (auto& k : pencereler(ad))
        if (komut("xprop -id " + k + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("_NET_WM_WINDOW_TYPE_DIALOG") !=
            std::string::npos)
            r.push_back(k);
    return r;
}

}  // namespace

TEST(BaslangicIletisi, EkrandaKendiTurkceKutusunuGosterir) {
    if (!ekranVar()) GTEST_SKIP() << "no display: run through tests/gtk/ekranda.sh";
    struct Vaka {
        const char* ad;
        bool kurulu;  // the application is set up, so the start goes on to the server
        std::vector<std::pair<std::string, std::string>> ortam;
        std::vector<std::string> metinde;
    };
    GeciciKlasor k("-ileti");
    dosyaKoy(k.yol() + "/dosya", "bir dosya, klasör değil");
    const std::string bin = k.yol() + "/bin";
    fs::create_directories(bin);
    if (std::string php = komut("command -v php | tr -d '\\n'"); !php.empty()) fs::create_symlink(php, bin + "/php");
    const bool bulut = etkinUrun().Kip == "bulut";
    std::vector<Vaka> vakalar = {
        {"veri-klasoru", false, {{"KAVLEN_VERI", k.yol() + "/dosya/veri"}},
         {"Veri klasörü hazırlanamadı: program, verilerini kaydedeceği klasörü oluşturamadı.", "yer açıp",
          "teknik servise", "Ayrıntı: "}},
    };
    if (!bulut)
        vakalar.push_back({"program-dosyalari", true, {{"KAVLEN_UYGULAMA", k.yol() + "/yok/app"}},
                           {"Program başlatılamadı: programın dosyaları eksik.", "Programı yeniden kurun."}});
    for (const auto& v : vakalar) {
        VeriKlasoru veri;
        if (v.kurulu) dosyaKoy(veri.dosya("config.php"), "<?php return [];\n");
        SurecAyar s;
        s.program = derlemeKlasoru + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        // The case's own values come first: the first of a name wins.
        s.ortamEk = v.ortam;
        for (auto e : std::vector<std::pair<std::string, std::string>>{
                 {"KAVLEN_VERI", veri.yol()}, {"XDG_RUNTIME_DIR", k.yol()}, {"PATH", bin}, {"KAVLEN_SUNUCU", "http://127.0.0.1:9"}})
            s.ortamEk.push_back(std::move(e));
        s.ciktiYakala = true;
        s.hataYakala = true;
        auto p = surecBaslat(s);
        ASSERT_TRUE(p) << v.ad;
        std::vector<std::string> l;
        ASSERT_TRUE(bekleKadar([&] { return !(l = kutular(etkinUrun().Ad)).empty(); }, std::chrono::seconds(30),
                               std::chrono::milliseconds(100)))
            << v.ad << ": no box on the screen\n" << (*p)->cikti();
        const std::string kimlik = l.front();
        // GTK names the window after the program: the box is ours, not a helper program's.
        EXPECT_NE(xSinifi(kimlik).find(KAVLEN_AYAR_PROGRAM_ADI), std::string::npos) << xSinifi(kimlik);
        EXPECT_TRUE(bekleKadar([&] { return geometri(kimlik).gorunur; }, std::chrono::seconds(10))) << v.ad;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn before the picture
        ekranGoruntusu("ileti-" + etkinUrun().Kod + "-" + v.ad);
        EXPECT_FALSE((*p)->bekle(std::chrono::milliseconds(0)).has_value()) << v.ad << ": the box did not wait";
        // Without a window manager the focus is set by hand; a key that came before the dialog
        // took it is lost, so it is pressed again.
        std::optional<int> kod;
        for (int i = 0; i < 5 && !kod; ++i) {
            (void)komut("xdotool windowfocus --sync " + kimlik + " 2>/dev/null; xdotool key --clearmodifiers Return");
            kod = (*p)->bekle(std::chrono::seconds(3));
        }
        if (!kod) (*p)->sonlandir();
        ASSERT_TRUE(kod.has_value()) << v.ad << ": Enter did not close the box";
        EXPECT_EQ(*kod, 1) << v.ad;
        const std::string cikti = (*p)->cikti();
        for (const auto& m : v.metinde) EXPECT_NE(cikti.find(m), std::string::npos) << v.ad << ": " << m << "\n" << cikti;
        if (v.kurulu) {  // the detail is the technician's, in the log
            EXPECT_NE(veri.gunlukMetni().find("program başlatılamadı: "), std::string::npos) << veri.gunlukMetni();
        }
    }
}
