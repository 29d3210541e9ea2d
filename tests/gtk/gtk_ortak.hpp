// Helpers of the Linux window tests: they run on a display and a session bus of their own
// (tests/gtk/ekranda.sh), with the stand-in notification service of tests/fakes/bildirim.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "server/sunucu.hpp"
#include "surecler.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"
#include "window/pencere_ortak.hpp"

namespace kavlen::test {

inline const std::string kaynakKlasoru = KAVLEN_KAYNAK_KLASORU;
inline const std::string derlemeKlasoru = KAVLEN_DERLEME_KLASORU;
inline const std::string testUygulamasi = kaynakKlasoru + "/tests/gtk/uygulama";
inline const std::string bildirimProgrami = kaynakKlasoru + "/tests/fakes/bildirim/bildirim_sunucusu.py";

inline std::string tirnak(const std::string& s) {
    std::string o = "'";
    for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return o + "'";
}

// The JSON lines of a file.
inline std::vector<json> satirlar(const std::string& dosya) {
    std::vector<json> r;
    for (const auto& s : bol(dosyaIcerigi(dosya), '\n'))
        if (auto j = jsonCoz(s)) r.push_back(*j);
    return r;
}

// The first report of that name in the pages' report file, waiting for it.
inline std::optional<json> rapor(const std::string& dosya, const std::string& ad,
                                 std::chrono::milliseconds sure = std::chrono::seconds(30)) {
    std::optional<json> bulunan;
    bekleKadar(
        [&] {
            for (auto& j : satirlar(dosya))
                if (j.value("ad", "") == ad) {
                    bulunan = j.value("veri", json());
                    return true;
                }
            return false;
        },
        sure, std::chrono::milliseconds(50));
    return bulunan;
}

inline std::vector<json> raporlar(const std::string& dosya, const std::string& ad) {
    std::vector<json> r;
    for (auto& j : satirlar(dosya))
        if (j.value("ad", "") == ad) r.push_back(j.value("veri", json()));
    return r;
}

// The stand-in notification service (and, when asked, the panel's status-notifier watcher).
class BildirimServisi {
public:
    explicit BildirimServisi(bool izleyici = false) : kayit_(k_.yol() + "/bildirimler.jsonl") {
        SurecAyar s;
        s.program = "/usr/bin/python3";
        s.argumanlar = {bildirimProgrami, "sunucu", kayit_};
        if (izleyici) s.argumanlar.push_back("--izleyici");
        s.ciktiYakala = true;
        auto p = surecBaslat(s);
        if (p) p_ = *p;
        hazir_ = p_ && bekleKadar([&] { return p_->cikti().find("HAZIR") != std::string::npos; },
                                  std::chrono::seconds(15));
    }
    ~BildirimServisi() {
        if (p_) p_->sonlandir();
    }
    bool hazir() const { return hazir_; }
    std::vector<json> kayitlar(const std::string& tur) const {
        std::vector<json> r;
        for (auto& j : satirlar(kayit_))
            if (j.value("tur", "") == tur) r.push_back(j);
        return r;
    }
    std::optional<json> bekle(const std::string& tur, const std::string& alan, const std::string& deger,
                              std::chrono::milliseconds sure = std::chrono::seconds(20)) const {
        std::optional<json> r;
        bekleKadar(
            [&] {
                for (auto& j : kayitlar(tur))
                    if (j.value(alan, "") == deger) {
                        r = j;
                        return true;
                    }
                return false;
            },
            sure, std::chrono::milliseconds(50));
        return r;
    }

private:
    GeciciKlasor k_{"-bildirim"};
    std::string kayit_;
    std::shared_ptr<Surec> p_;
    bool hazir_ = false;
};

// X window ids whose title contains `ad` (visible ones only with `gorunur`).
inline std::vector<std::string> pencereler(const std::string& ad, bool gorunur = true) {
    std::string k = "xdotool search ";
    if (gorunur) k += "--onlyvisible ";
    auto l = bol(komut(k + "--name " + tirnak(ad) + " 2>/dev/null"), '\n');
    std::vector<std::string> r;
    for (auto& s : l)
        if (!s.empty()) r.push_back(s);
    return r;
}

struct Geometri {
    int x = -1, y = -1, genislik = 0, yukseklik = 0;
    bool gorunur = false;
};

inline Geometri geometri(const std::string& kimlik) {
    Geometri g;
    for (const auto& s : bol(komut("xwininfo -id " + kimlik + " 2>/dev/null"), '\n')) {
        auto deger = [&](const char* anahtar) -> std::optional<int> {
            auto i = s.find(anahtar);
            if (i == std::string::npos) return std::nullopt;
            try {
                return std::stoi(s.substr(i + std::string(anahtar).size()));
            } catch (...) {
                return std::nullopt;
            }
        };
        if (auto v = deger("Absolute upper-left X:")) g.x = *v;
        if (auto v = deger("Absolute upper-left Y:")) g.y = *v;
        if (auto v = deger("Width:")) g.genislik = *v;
        if (auto v = deger("Height:")) g.yukseklik = *v;
        if (s.find("Map State: IsViewable") != std::string::npos) g.gorunur = true;
    }
    return g;
}

// The size of the test display's screen.
inline Geometri ekranBoyutu() { return geometri("$(xwininfo -root | awk '/Window id/ {print $4}')"); }

// A picture of the whole screen under the build folder, for a person to look at.
// <build>/ekran/<ad>.png, or <ad>-<window manager>.png when one runs on the display.
inline std::string ekranGoruntusu(const std::string& ad) {
    std::string klasor = derlemeKlasoru + "/ekran";
    std::filesystem::create_directories(klasor);
    const std::string yonetici = ortamDegiskeni("KAVLEN_PENCERE_YONETICISI");
    std::string y = klasor + "/" + ad + (yonetici.empty() ? "" : "-" + yonetici) + ".png";
    (void)komut("import -window root " + tirnak(y) + " 2>/dev/null");
    return y;
}

inline bool ekranVar() { return !ortamDegiskeni("DISPLAY").empty(); }

// A case that needs the test display; skipped without one.
class EkranTesti : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ekranVar()) GTEST_SKIP() << "no display: run through tests/gtk/ekranda.sh";
    }
};

// The application window of `ayar` runs on this thread, `is` beside it; the window is closed
// when `is` is done.
inline void pencereyleCalis(const PencereAyar& ayar, const std::function<void()>& is) {
    std::atomic<bool> bitti{false};
    std::thread t([&] {
        is();
        bitti = true;
        // The window may still be coming up; keep asking until the run has returned.
        while (bitti) {
            pencereKapat();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto r = uygulamaPenceresi(ayar);
    bitti = false;
    t.join();
    EXPECT_TRUE(r) << (r ? "" : r.error().metin);
}

// The same with the application's window settings for `adres`.
inline void pencereyleCalis(const std::string& adres, const std::function<void()>& is) {
    pencereyleCalis(pencereAyari(adres, "uygulama"), is);
}

// The tests' application under php's own server on a free port; `ayar` reaches the pages.
// Another loopback address (127.0.0.2) stands for a site outside the application.
struct TestUygulamasi {
    int port = bosPort();
    std::string makine;
    std::shared_ptr<Surec> php;
    TestUygulamasi(const std::string& raporDosyasi, const json& ayar, std::string makine_ = "127.0.0.1")
        : makine(std::move(makine_)) {
        SurecAyar s;
        s.program = komut("command -v php | tr -d '\\n'");
        s.argumanlar = {"-S", makine + ":" + std::to_string(port), testUygulamasi + "/merox-router.php"};
        s.ortamEk = {{"KAVLEN_TEST_RAPOR", raporDosyasi}, {"KAVLEN_TEST_AYAR", ayar.dump()}};
        if (auto p = surecBaslat(s)) php = *p;
    }
    ~TestUygulamasi() {
        if (php) php->sonlandir();
    }
    bool hazir() const {
        if (makine == "127.0.0.1") return php && portHazirMi(port, std::chrono::seconds(10));
        return php && bekleKadar([&] { return komut("curl -s -o /dev/null -w %{http_code} http://" + makine + ":" +
                                                     std::to_string(port) + "/yabanci") == "200"; },
                                 std::chrono::seconds(10));
    }
    std::string adres() const { return "http://" + makine + ":" + std::to_string(port); }
};

// The tests' application with a report file of its own (the pages' findings); `sayfa` is the
// path its window opens.
struct Uygulama {
    GeciciKlasor k{"-gtk-uygulama"};
    std::string raporDosyasi = k.yol() + "/rapor.jsonl";
    TestUygulamasi php;
    std::string sayfa;
    explicit Uygulama(const json& ayar, std::string sayfa_ = "/") : php(raporDosyasi, ayar), sayfa(std::move(sayfa_)) {}
    bool hazir() const { return php.hazir(); }
    std::string adres() const { return php.adres() + sayfa; }
};

}  // namespace kavlen::test
