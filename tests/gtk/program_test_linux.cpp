// The built program on Linux end to end: real php with the tests' own application, the
// embedded WebKitGTK window on the test display, the stand-in notification service, and the
// X tools (xdotool, xwininfo) looking at the window from outside as a person would.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "core/urun.hpp"
#include "gtk_ortak.hpp"
#include "kavlen_ayar.hpp"
#include "server/sunucu.hpp"

using namespace kavlen;
using namespace kavlen::test;
namespace fs = std::filesystem;

namespace {

constexpr auto sinir = std::chrono::seconds(40);

struct Calisma {
    VeriKlasoru veri;
    GeciciKlasor klasor{"-gtk-e2e"};
    std::string raporDosyasi = klasor.yol() + "/rapor.jsonl";
    std::string disAcilan = klasor.yol() + "/xdg-open.txt";
    std::string tarayiciKaydi = klasor.yol() + "/tarayici.txt";
    std::shared_ptr<Surec> p;
    int port = 0;
    // Seconds every php run waits before it starts, as on a slow disk; empty: none.
    std::string phpGecikmesi;

    // A set-up product: the application is installed and its port is remembered.
    void kur() {
        port = bosPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port; }));
        dosyaKoy(veri.dosya("config.php"), "<?php return [];\n");
    }

    // PATH holds php, a recording xdg-open and the stand-in browser only.
    void baslat(std::vector<std::string> argumanlar = {}, std::vector<std::pair<std::string, std::string>> ek = {},
                std::vector<std::string> sil = {}) {
        const std::string bin = klasor.yol() + "/bin";
        fs::create_directories(bin);
        for (const auto& d : bol(ortamDegiskeni("PATH"), ':'))
            if (!d.empty() && fs::exists(d + "/php")) {
                if (fs::exists(bin + "/php")) break;
                if (phpGecikmesi.empty()) {
                    fs::create_symlink(d + "/php", bin + "/php");
                } else {
                    // PATH holds only this folder: the pause is named by its full path.
                    const std::string uyku = fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
                    dosyaKoy(bin + "/php",
                             "#!/bin/sh\n" + uyku + " " + phpGecikmesi + "\nexec " + tirnak(d + "/php") + " \"$@\"\n");
                    fs::permissions(bin + "/php", fs::perms::owner_all);
                }
                break;
            }
        dosyaKoy(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> " + tirnak(disAcilan) + "\n");
        fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
        fs::copy_file(derlemeKlasoru + "/sahte/tarayici_sahte", bin + "/chromium", fs::copy_options::overwrite_existing);
        SurecAyar s;
        s.program = derlemeKlasoru + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        s.argumanlar = std::move(argumanlar);
        s.ortamEk = {{"KAVLEN_VERI", veri.yol()},
                     {"KAVLEN_UYGULAMA", testUygulamasi},
                     {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                     {"XDG_RUNTIME_DIR", klasor.yol()},
                     {"PATH", bin},
                     {"KAVLEN_TEST_RAPOR", raporDosyasi},
                     {"KAVLEN_SAHTE_KAYIT", tarayiciKaydi},
                     {"KAVLEN_SAHTE_BITIR", klasor.yol() + "/bitir"}};
        for (auto& e : ek) s.ortamEk.push_back(std::move(e));
        s.ortamSil = std::move(sil);
        s.ortamSil.push_back("KAVLEN_TARAYICI");
        auto r = surecBaslat(s);
        ASSERT_TRUE(r) << r.error().metin;
        p = *r;
    }

    // Asks the program to stop as the session's end does; its exit code.
    std::optional<int> bitir() {
        if (!p) return std::nullopt;
        ::kill(static_cast<pid_t>(p->kimlik()), SIGTERM);
        auto k = p->bekle(std::chrono::seconds(20));
        if (!k) p->sonlandir();
        return k;
    }

    ~Calisma() {
        if (p) p->sonlandir();
    }
};

std::string tekPencere(const std::string& ad) {
    std::vector<std::string> l;
    bekleKadar([&] { return !(l = pencereler(ad)).empty(); }, sinir, std::chrono::milliseconds(100));
    return l.empty() ? std::string() : l.front();
}

bool tamEkranda(const std::string& kimlik, const Geometri& ekran) {
    Geometri g = geometri(kimlik);
    return g.x == 0 && g.y == 0 && g.genislik == ekran.genislik && g.yukseklik == ekran.yukseklik;
}

// With a window manager on the display (KAVLEN_PENCERE_YONETICISI), whether it runs and whether
// it holds the window in its full-screen state.
bool yoneticiVar() { return !ortamDegiskeni("KAVLEN_PENCERE_YONETICISI").empty(); }
bool yoneticiCalisiyor() { return komut("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }
bool yoneticiTamEkranda(const std::string& kimlik) {
    return komut("xprop -id " + kimlik + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

void tusGonder(const std::string& kimlik, const std::string& tus) {
    (void)komut("xdotool windowfocus --sync " + kimlik + " 2>/dev/null; xdotool key --clearmodifiers " + tus);
}

}  // namespace

class GomuluPencere : public EkranTesti {
protected:
    void SetUp() override {
        if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "a hosted product has no local run";
        EkranTesti::SetUp();
    }
};

// The application in the embedded window: the bridge object, the round trips, a
// notification at the desktop's service, the unread count in the title, F11.
TEST_F(GomuluPencere, UygulamaKopruyleAcilirVeF11TamEkranYapar) {
    BildirimServisi bildirim;
    ASSERT_TRUE(bildirim.hazir());
    Calisma c;
    c.kur();
    c.baslat();

    auto kopru = rapor(c.raporDosyasi, "kopru");
    ASSERT_TRUE(kopru) << c.veri.gunlukMetni();
    EXPECT_EQ((*kopru)["var"], "object");
    EXPECT_EQ((*kopru)["masaustu"], true);
    EXPECT_EQ((*kopru)["sinif"], true);
    EXPECT_EQ((*kopru)["webkit"], "undefined") << "the page itself must not reach the host's handler";
    EXPECT_NE((*kopru)["ua"].get<std::string>().find(std::string("KavlenMasaustu/") + masaustuSurum + " (" +
                                                     etkinUrun().Kod + ")"),
              std::string::npos);
    auto surum = rapor(c.raporDosyasi, "surum");
    ASSERT_TRUE(surum);
    EXPECT_EQ(*surum, (json{{"urun", etkinUrun().Kod}, {"ad", etkinUrun().Ad}, {"surum", masaustuSurum}}));
    auto ayar = rapor(c.raporDosyasi, "ayar");
    ASSERT_TRUE(ayar);
    EXPECT_EQ((*ayar)["kiosk"], false);

    auto b = bildirim.bekle("bildirim", "baslik", "Deneme bildirimi");
    ASSERT_TRUE(b) << "no notification reached the notification service";
    EXPECT_EQ((*b)["govde"], "Gövde metni");
    EXPECT_EQ((*b)["uygulama"], etkinUrun().Ad);

    // The title is the product's name with the count the page put in its own title.
    const std::string kimlik = tekPencere(etkinUrun().Ad + " \u2014 3 okunmamış ileti");
    ASSERT_FALSE(kimlik.empty()) << komut("xdotool search --name . getwindowname %@ 2>&1");
    ASSERT_TRUE(rapor(c.raporDosyasi, "hazir"));
    EXPECT_NE(c.veri.gunlukMetni().find("yerleşik pencere açıldı (WebKitGTK)"), std::string::npos);
    // The page draws a moment after its last report.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ekranGoruntusu("uygulama");

    const Geometri ekran = ekranBoyutu();
    ASSERT_GT(ekran.genislik, 0);
    if (yoneticiVar()) ASSERT_TRUE(yoneticiCalisiyor()) << "no window manager on the display";
    EXPECT_FALSE(tamEkranda(kimlik, ekran));
    const auto once = raporlar(c.raporDosyasi, "tamekran").size();
    tusGonder(kimlik, "F11");
    EXPECT_TRUE(bekleKadar([&] { return tamEkranda(kimlik, ekran); }, std::chrono::seconds(10)))
        << geometri(kimlik).genislik << "x" << geometri(kimlik).yukseklik;
    if (yoneticiVar()) EXPECT_TRUE(yoneticiTamEkranda(kimlik)) << "full screen laid out by hand under a manager";
    EXPECT_TRUE(bekleKadar([&] { return raporlar(c.raporDosyasi, "tamekran").size() > once; }, std::chrono::seconds(10)));
    tusGonder(kimlik, "F11");
    EXPECT_TRUE(bekleKadar([&] { return !tamEkranda(kimlik, ekran); }, std::chrono::seconds(10)));
    EXPECT_TRUE(
        bekleKadar([&] { return raporlar(c.raporDosyasi, "tamekran").size() > once + 1; }, std::chrono::seconds(10)));
    auto olaylar = raporlar(c.raporDosyasi, "tamekran");
    // Each F11 is one change, announced to the page.
    ASSERT_EQ(olaylar.size(), once + 2);
    EXPECT_EQ(olaylar[once], (json{{"olay", "tamekran"}, {"v", true}, {"kiosk", false}}));
    EXPECT_EQ(olaylar[once + 1], (json{{"olay", "tamekran"}, {"v", false}, {"kiosk", false}}));

    EXPECT_EQ(c.bitir(), 0);
    EXPECT_EQ(calisiyorIsaretleri(c.veri), std::vector<std::string>{}) << "a requested stop is a normal end";
    EXPECT_FALSE(c.veri.var(cokmeIsareti));
    EXPECT_NE(c.veri.gunlukMetni().find("pencere kapatıldı"), std::string::npos);
}

// The window is on the screen while PHP is still starting and says so; the application comes
// the moment it is served, with its bridge.
TEST_F(GomuluPencere, PencerePhpBaslarkenAcilirHazirOluncaUygulamayaGider) {
    Calisma c;
    c.phpGecikmesi = "2";
    c.kur();
    c.baslat();
    const std::string kimlik = tekPencere(etkinUrun().Ad);
    ASSERT_FALSE(kimlik.empty()) << c.veri.gunlukMetni();
    EXPECT_FALSE(portHazirMi(c.port, std::chrono::milliseconds(50))) << "the window waited for the server";
    EXPECT_EQ(c.veri.gunlukMetni().find("uygulama sunucusu hazır"), std::string::npos) << c.veri.gunlukMetni();
    EXPECT_TRUE(geometri(kimlik).gorunur);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ekranGoruntusu("baslatiliyor");

    auto kopru = rapor(c.raporDosyasi, "kopru");
    ASSERT_TRUE(kopru) << c.veri.gunlukMetni();
    EXPECT_EQ((*kopru)["var"], "object") << "the first page has the bridge";
    EXPECT_TRUE(rapor(c.raporDosyasi, "hazir"));
    EXPECT_EQ(pencereler(etkinUrun().Ad).size(), 1u) << "one window from the start view to the page";
    EXPECT_EQ(c.bitir(), 0);
}

TEST_F(GomuluPencere, KioskTamEkranAcilirF11YokSayilir) {
    Calisma c;
    c.kur();
    c.baslat({"--kiosk"});
    ASSERT_TRUE(rapor(c.raporDosyasi, "hazir")) << c.veri.gunlukMetni();
    const std::string kimlik = tekPencere(etkinUrun().Ad);
    ASSERT_FALSE(kimlik.empty());
    const Geometri ekran = ekranBoyutu();
    EXPECT_TRUE(bekleKadar([&] { return tamEkranda(kimlik, ekran); }, std::chrono::seconds(10)));
    auto ayar = rapor(c.raporDosyasi, "ayar");
    ASSERT_TRUE(ayar);
    EXPECT_EQ((*ayar)["kiosk"], true);
    EXPECT_EQ((*ayar)["tamEkran"], true);
    const auto once = raporlar(c.raporDosyasi, "tamekran").size();
    tusGonder(kimlik, "F11");
    tusGonder(kimlik, "F11");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(tamEkranda(kimlik, ekran));
    EXPECT_EQ(raporlar(c.raporDosyasi, "tamekran").size(), once) << "kiosk announces no change";
    ekranGoruntusu("kiosk");
    EXPECT_EQ(c.bitir(), 0);
}

// Pages of another origin get nothing from the host: a frame cannot reach the relay, a top
// level page of another origin is not dispatched, and its script cannot start the opener.
TEST_F(GomuluPencere, BaskaKokenKopruyeUlasamaz) {
    BildirimServisi bildirim;
    ASSERT_TRUE(bildirim.hazir());
    Calisma c;
    TestUygulamasi ys(c.raporDosyasi, json{{"sonra", "https://ornek.invalid/yol?a=1"}});
    ASSERT_TRUE(ys.hazir());
    const std::string yabanci = ys.adres();

    c.kur();
    c.baslat({}, {{"KAVLEN_TEST_AYAR", json{{"cerceve", yabanci + "/yabanci"}, {"git", yabanci + "/yabanci"}}.dump()}});
    auto cerceve = rapor(c.raporDosyasi, "yabanci-cerceve");
    ASSERT_TRUE(cerceve) << c.veri.gunlukMetni();
    EXPECT_EQ(*cerceve, (json{{"kavlen", "undefined"}, {"webkit", "undefined"}, {"belge", "erişilemedi"}}));
    auto ust = rapor(c.raporDosyasi, "yabanci-ust");
    ASSERT_TRUE(ust);
    EXPECT_EQ((*ust)["webkit"], "undefined");
    EXPECT_EQ((*ust)["kavlen"], "undefined") << "the bridge script runs only in the application's own documents";
    // The foreign page's script sends the window outside on its own: no browser starts for it.
    ASSERT_TRUE(bekleKadar(
        [&] {
            return c.veri.gunlukMetni().find("dış adres açılmadı (kullanıcı eylemi yok): https://ornek.invalid") !=
                   std::string::npos;
        },
        sinir))
        << c.veri.gunlukMetni();
    EXPECT_FALSE(dosyaVar(c.disAcilan)) << dosyaIcerigi(c.disAcilan);
    EXPECT_TRUE(bildirim.bekle("bildirim", "baslik", "Deneme bildirimi"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto& j : bildirim.kayitlar("bildirim"))
        EXPECT_EQ(j["baslik"], "Deneme bildirimi") << "a page of another origin reached the host";
    const std::string g = c.veri.gunlukMetni();
    // The foreign page has neither the bridge nor the relay: its messages never reach the gate
    // (the gate's own refusals are checked over the window core).
    EXPECT_EQ(g.find("başka kökenden sayfa iletisi yok sayıldı: " + yabanci), std::string::npos) << g;
    EXPECT_EQ(c.bitir(), 0);
}

// The set-up wizard comes up in the embedded window too, at its own size.
TEST_F(GomuluPencere, SihirbazGomuluPenceredeAcilir) {
    Calisma c;
    c.port = bosPort();
    ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = c.port; }));
    c.baslat();
    const std::string kimlik = tekPencere(etkinUrun().Ad);
    ASSERT_FALSE(kimlik.empty()) << c.veri.gunlukMetni();
    EXPECT_TRUE(bekleKadar([&] { return geometri(kimlik).genislik == 1100; }, std::chrono::seconds(10)));
    EXPECT_EQ(geometri(kimlik).yukseklik, 760);
    EXPECT_TRUE(bekleKadar(
        [&] { return c.veri.gunlukMetni().find("yerleşik pencere açıldı (WebKitGTK)") != std::string::npos; },
        std::chrono::seconds(10)));
    EXPECT_FALSE(dosyaVar(c.tarayiciKaydi)) << "no browser beside the embedded window";
    // Give the page a moment to draw before the picture; and the wizard takes a window that
    // closes within its first seconds for a browser that handed the page on, and waits.
    std::this_thread::sleep_for(std::chrono::seconds(9));
    ekranGoruntusu("sihirbaz");
    EXPECT_EQ(c.bitir(), 0);
}

// What the page keeps (local storage, a cookie) is there again after the program has ended and
// started anew, on the same origin.
TEST_F(GomuluPencere, SayfaVerisiYenidenBaslayincaKalir) {
    Calisma c;
    c.kur();
    for (int tur = 0; tur < 2; ++tur) {
        SCOPED_TRACE(tur);
        c.baslat();
        ASSERT_TRUE(bekleKadar([&] { return raporlar(c.raporDosyasi, "depo").size() > static_cast<std::size_t>(tur); },
                               sinir))
            << c.veri.gunlukMetni();
        ASSERT_TRUE(bekleKadar([&] { return raporlar(c.raporDosyasi, "hazir").size() > static_cast<std::size_t>(tur); },
                               sinir));
        EXPECT_EQ(c.bitir(), 0);
    }
    auto depo = raporlar(c.raporDosyasi, "depo");
    ASSERT_EQ(depo.size(), 2u);
    EXPECT_EQ(depo[0], (json{{"yerel", nullptr}, {"cerez", false}}));
    EXPECT_EQ(depo[1], (json{{"yerel", "kalıcı"}, {"cerez", true}})) << "the page's data did not survive the restart";
    EXPECT_TRUE(fs::is_directory(c.veri.dosya("WebKitGTK-uygulama"))) << "the web data lives in the data folder";
}

// The remembered port held by another program at a start: the program takes a free one, keeps
// it and says so over the page; what the page stored there (a till's settings) it finds again
// at the next start, when the other program is gone and the state file has been damaged in
// between (the port comes back from its last good copy).
TEST_F(GomuluPencere, AdresDegisinceSoylenirSayfaAyarlariYeniAdresteKalir) {
    Calisma c;
    c.kur();
    const int eski = c.port;
    SurecAyar tutan;
    tutan.program = derlemeKlasoru + "/sahte/kavlen_surec_yardimci";
    tutan.argumanlar = {"dinle", std::to_string(eski)};
    tutan.ciktiYakala = true;
    auto baskasi = surecBaslat(tutan);
    ASSERT_TRUE(baskasi) << baskasi.error().metin;
    ASSERT_TRUE(bekleKadar([&] { return (*baskasi)->cikti() == std::to_string(eski) + "\n"; }, sinir));
    const std::vector<std::pair<std::string, std::string>> kasa = {{"KAVLEN_TEST_AYAR", json{{"kasa", true}}.dump()}};

    c.baslat({}, kasa);
    ASSERT_TRUE(bekleKadar([&] { return raporlar(c.raporDosyasi, "kasa").size() == 1; }, sinir)) << c.veri.gunlukMetni();
    const json ilk = raporlar(c.raporDosyasi, "kasa")[0];
    EXPECT_EQ(ilk["once"], nullptr);
    ASSERT_TRUE(ilk["uyari"].is_string()) << ilk.dump();
    EXPECT_NE(ilk["uyari"].get<std::string>().find("Programın adresi değişti: her zamanki adresini (127.0.0.1:" +
                                                   std::to_string(eski) + ")"),
              std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ekranGoruntusu("adres-degisti");
    const int yeni = static_cast<int>(durumOku().Port);
    EXPECT_NE(yeni, eski);
    EXPECT_NE(c.veri.gunlukMetni().find("uygulama portu " + std::to_string(eski) + " kullanımda (kavlen_surec_ya (süreç " +
                                        std::to_string((*baskasi)->kimlik()) + "))"),
              std::string::npos)
        << c.veri.gunlukMetni();
    EXPECT_EQ(c.bitir(), 0);
    (*baskasi)->sonlandir();
    ASSERT_TRUE((*baskasi)->bekle(std::chrono::seconds(20)));

    // The old port is free again; the program stays on the one it chose, where the page's
    // settings are, though the state file was cut off meanwhile.
    dosyaKoy(c.veri.dosya("durum.json"), "{\n \"port\": 4");
    c.baslat({}, kasa);
    ASSERT_TRUE(bekleKadar([&] { return raporlar(c.raporDosyasi, "kasa").size() == 2; }, sinir)) << c.veri.gunlukMetni();
    const json ikinci = raporlar(c.raporDosyasi, "kasa")[1];
    EXPECT_EQ(ikinci["once"], "Kasa-3 ayarları") << "the page's settings did not survive the restart";
    EXPECT_EQ(ikinci["uyari"], nullptr) << "nothing changed this time";
    EXPECT_EQ(durumOku().Port, yeni);
    EXPECT_NE(c.veri.gunlukMetni().find("program ayarlarının dosyası bozuk bulundu, durum.json.bozuk-"), std::string::npos)
        << c.veri.gunlukMetni();
    EXPECT_EQ(c.bitir(), 0);
}

// A service panel opened beside the running program and closed again tells no crash and leaves
// the program's running-window marker as it is; the program killed afterwards is counted at its
// next start.
TEST_F(GomuluPencere, ServisPaneliCalisanProgramiCokmusSaymaz) {
    Calisma c;
    c.kur();
    c.baslat();
    ASSERT_TRUE(bekleKadar([&] { return !raporlar(c.raporDosyasi, "hazir").empty(); }, sinir)) << c.veri.gunlukMetni();
    std::shared_ptr<Surec> program = c.p;
    const std::string programinki = "yerlesik.calisiyor.uygulama." + std::to_string(program->kimlik());
    ASSERT_EQ(calisiyorIsaretleri(c.veri), std::vector<std::string>{programinki});

    const auto acilan = [&] {
        const std::string g = c.veri.gunlukMetni(), satir = "yerleşik pencere açıldı (WebKitGTK)";
        int n = 0;
        for (auto i = g.find(satir); i != std::string::npos; i = g.find(satir, i + 1)) ++n;
        return n;
    };
    c.baslat({"--servis"});
    const int once = acilan();
    ASSERT_TRUE(bekleKadar([&] { return acilan() > once; }, sinir)) << c.veri.gunlukMetni();
    const std::string panelinki = "yerlesik.calisiyor.sihirbaz." + std::to_string(c.p->kimlik());
    EXPECT_EQ(calisiyorIsaretleri(c.veri), (std::vector<std::string>{panelinki, programinki}));
    EXPECT_EQ(c.bitir(), 0);
    EXPECT_EQ(calisiyorIsaretleri(c.veri), std::vector<std::string>{programinki});
    EXPECT_EQ(c.veri.gunlukMetni().find("düzgün kapanmadı"), std::string::npos) << c.veri.gunlukMetni();
    EXPECT_FALSE(c.veri.var(cokmeIsareti));
    EXPECT_FALSE(program->bitti());

    // Killed: its marker is left, and the next start counts it.
    ::kill(static_cast<pid_t>(program->kimlik()), SIGKILL);
    ASSERT_TRUE(program->bekle(std::chrono::seconds(20)));
    c.baslat();
    const int panelle = acilan();
    ASSERT_TRUE(bekleKadar([&] { return acilan() > panelle; }, sinir)) << c.veri.gunlukMetni();
    EXPECT_NE(c.veri.gunlukMetni().find("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"), std::string::npos)
        << c.veri.gunlukMetni();
    EXPECT_EQ(calisiyorIsaretleri(c.veri),
              std::vector<std::string>{"yerlesik.calisiyor.uygulama." + std::to_string(c.p->kimlik())});
    EXPECT_EQ(c.bitir(), 0);
}

// Without a display, with a display WebKitGTK cannot open, or with a WebKitGTK that does not
// load (after the start window is up, on the thread that loads it), the browser mode takes
// over and the log says why.
TEST_F(GomuluPencere, EkranYoksaTarayiciKipineDuser) {
    struct Durum {
        const char* ad;
        std::vector<std::pair<std::string, std::string>> ek;
        std::vector<std::string> sil;
        const char* neden;
        bool bozukWebkit = false;
    };
    const std::vector<Durum> durumlar = {
        {"ekran yok", {}, {"DISPLAY", "WAYLAND_DISPLAY"}, "ekran yok"},
        {"açılmayan ekran", {{"DISPLAY", ":65000"}}, {"WAYLAND_DISPLAY"}, "ekrana bağlanılamadı"},
        {"yüklenmeyen WebKitGTK", {}, {}, "libwebkit2gtk-4.1.so.0 yüklenemedi", true},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        Calisma c;
        c.port = bosPort();
        ASSERT_TRUE(durumGuncelle([&](kavlen::Durum& s) { s.Port = c.port; }));
        auto ek = d.ek;
        if (d.bozukWebkit) {
            // An empty file of the library's name is found first and cannot be loaded.
            const std::string kutuphaneler = c.klasor.yol() + "/lib";
            fs::create_directories(kutuphaneler);
            dosyaKoy(kutuphaneler + "/libwebkit2gtk-4.1.so.0", "");
            ek.emplace_back("LD_LIBRARY_PATH", kutuphaneler);
        }
        c.baslat({}, ek, d.sil);
        ASSERT_TRUE(bekleKadar([&] { return dosyaVar(c.tarayiciKaydi); }, sinir)) << c.veri.gunlukMetni();
        const std::string g = c.veri.gunlukMetni();
        EXPECT_NE(g.find(std::string("WebKitGTK penceresi açılamıyor: ") + d.neden), std::string::npos) << g;
        EXPECT_NE(g.find("yerleşik pencere açılamadı"), std::string::npos) << g;
        EXPECT_NE(dosyaIcerigi(c.tarayiciKaydi).find("pencere-sihirbaz"), std::string::npos);
        EXPECT_FALSE(c.veri.var(cokmeIsareti)) << "a window that cannot come up is no crash";
    }
}

// The products that live in the tray: closing hides the window while a panel shows the
// icon; the icon's menu ends the program; without a panel closing ends it.
class TepsiPenceresi : public EkranTesti {
protected:
    void SetUp() override {
        if (!etkinUrun().Tepside) GTEST_SKIP() << "the product does not live in the tray";
        EkranTesti::SetUp();
    }
    void kapat(const std::string& kimlik) { (void)komut(derlemeKlasoru + "/sahte/x_kapat " + kimlik); }
};

TEST_F(TepsiPenceresi, KapatinceGizlenirSimgeMenusuCikar) {
    BildirimServisi servis(true);
    ASSERT_TRUE(servis.hazir());
    Calisma c;
    TestUygulamasi u(c.raporDosyasi, json::object());
    ASSERT_TRUE(u.hazir());
    const std::vector<std::pair<std::string, std::string>> ortam = {{"KAVLEN_BULUT_ADRES", u.adres() + "/"}};
    c.baslat({}, ortam);
    ASSERT_TRUE(rapor(c.raporDosyasi, "hazir")) << c.veri.gunlukMetni();
    const std::string ad = etkinUrun().Ad;
    const std::string kimlik = tekPencere(ad + " \u2014 3 okunmamış ileti");
    ASSERT_FALSE(kimlik.empty());

    // The icon at the panel, with the count in its title and label.
    auto simge = servis.bekle("simge", "tur", "simge");
    ASSERT_TRUE(simge) << "the indicator never reached the panel";
    const std::string sv = (*simge)["servis"], yol = (*simge)["yol"];
    auto ozellik = [&](const char* o) {
        return komut("/usr/bin/python3 " + bildirimProgrami + " ozellik " + sv + " " + yol + " " + o);
    };
    EXPECT_TRUE(bekleKadar([&] { return ozellik("Title").find("3 okunmamış ileti") != std::string::npos; },
                           std::chrono::seconds(10)))
        << ozellik("Title");
    EXPECT_NE(ozellik("XAyatanaLabel").find("\"3\""), std::string::npos) << ozellik("XAyatanaLabel");

    // Closing hides the window and says once that the program goes on.
    kapat(kimlik);
    EXPECT_TRUE(bekleKadar([&] { return !geometri(kimlik).gorunur; }, std::chrono::seconds(10)));
    EXPECT_TRUE(servis.bekle("bildirim", "baslik", ad + " çalışmaya devam ediyor"));
    EXPECT_FALSE(c.p->bitti());

    // A second start brings the hidden window back.
    SurecAyar s;
    s.program = derlemeKlasoru + "/" + KAVLEN_AYAR_PROGRAM_ADI;
    s.ortamEk = {{"KAVLEN_VERI", c.veri.yol()}, {"XDG_RUNTIME_DIR", c.klasor.yol()}};
    auto ik = surecCalistir(s, std::chrono::seconds(20));
    ASSERT_TRUE(ik);
    EXPECT_EQ(ik->cikisKodu, 0);
    EXPECT_TRUE(bekleKadar([&] { return geometri(kimlik).gorunur; }, std::chrono::seconds(10)));

    // So does a click on one of the page's notifications; one the program did not send does nothing.
    kapat(kimlik);
    ASSERT_TRUE(bekleKadar([&] { return !geometri(kimlik).gorunur; }, std::chrono::seconds(10)));
    auto b = servis.bekle("bildirim", "baslik", "Deneme bildirimi");
    ASSERT_TRUE(b) << "the page's notification never reached the service";
    auto tikla = [&](int k) { (void)komut("/usr/bin/python3 " + bildirimProgrami + " eylem " + std::to_string(k)); };
    tikla(100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(geometri(kimlik).gorunur) << "a stranger's notification brought the window back";
    tikla((*b)["kimlik"].get<int>());
    EXPECT_TRUE(bekleKadar([&] { return geometri(kimlik).gorunur; }, std::chrono::seconds(10)));

    // The icon's menu, as the panel clicks it, ends the program.
    const std::string tiklama = komut("/usr/bin/python3 " + bildirimProgrami + " tikla " + sv + " " + yol + " " + tirnak("Çıkış") + " 2>&1");
    EXPECT_NE(tiklama.find("TAMAM"), std::string::npos) << tiklama;
    auto kod = c.p->bekle(std::chrono::seconds(20));
    EXPECT_EQ(kod, 0);
    EXPECT_EQ(calisiyorIsaretleri(c.veri), std::vector<std::string>{});
}

TEST_F(TepsiPenceresi, PanelYoksaKapatmakProgramiBitirir) {
    BildirimServisi servis(false);
    ASSERT_TRUE(servis.hazir());
    Calisma c;
    TestUygulamasi u(c.raporDosyasi, json::object());
    ASSERT_TRUE(u.hazir());
    c.baslat({}, {{"KAVLEN_BULUT_ADRES", u.adres() + "/"}});
    ASSERT_TRUE(rapor(c.raporDosyasi, "hazir")) << c.veri.gunlukMetni();
    const std::string kimlik = tekPencere(etkinUrun().Ad);
    ASSERT_FALSE(kimlik.empty());
    kapat(kimlik);
    auto kod = c.p->bekle(std::chrono::seconds(20));
    EXPECT_EQ(kod, 0) << c.veri.gunlukMetni();
    EXPECT_NE(c.veri.gunlukMetni().find("bildirim alanı yok, pencere gizlenmeden kapatılıyor"), std::string::npos);
}
