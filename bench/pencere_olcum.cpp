// Window figure: the page message round trip "surum" through the real embedded WebKitGTK view
// (bridge script, relay, handler, task, dispatcher, reply script), timed by the page itself,
// against the bare WebKitGTK round trip of webkit_yanki on the same page in the same run.
// "ayar.oku", which also reads the state file, is shown beside it.
// Needs a display (tests/gtk/ekranda.sh gives one). Goal: p99 under 2 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"
#include "core/surec.hpp"
#include "server/sunucu.hpp"
#include "olcum_ortak.hpp"
#include "window/pencere.hpp"

using namespace kavlen;
using kavlen::olcum::yuzdelik;

namespace {

constexpr int turSayisi = 3000;
constexpr double hedefMs = 2.0;
constexpr auto sinir = std::chrono::minutes(3);
const std::string kaynak = KAVLEN_KAYNAK_KLASORU;

std::string oku(const std::string& y) {
    std::string s;
    if (FILE* f = std::fopen(y.c_str(), "rb")) {
        char b[65536];
        std::size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        std::fclose(f);
    }
    return s;
}

// The timings of the `kacinci`th report named `ad` (ms), once it is there.
std::vector<double> olcumler(const std::string& rapor, std::size_t kacinci, const std::string& ad = "olcum") {
    std::size_t i = 0;
    for (const auto& s : bol(oku(rapor), '\n'))
        if (auto j = jsonCoz(s); j && j->value("ad", "") == ad && i++ == kacinci)
            return (*j)["veri"].get<std::vector<double>>();
    return {};
}

std::vector<double> bekleOlcum(const std::string& rapor, std::size_t kacinci, const std::string& ad) {
    auto son = std::chrono::steady_clock::now() + sinir;
    while (std::chrono::steady_clock::now() < son) {
        if (auto v = olcumler(rapor, kacinci, ad); !v.empty()) return v;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

}  // namespace

int main(int, char** argv) {
    auto klasor = std::filesystem::temp_directory_path() / ("pencere-olcum-" + std::to_string(::getpid()));
    std::filesystem::create_directories(klasor / "gunluk");
    const Yerler yer = Yerler::veriIle(klasor.string());
    kayitYerleriniAyarla(yer);
    const std::string rapor = (klasor / "rapor.jsonl").string();
    const std::string yanki = (std::filesystem::path(argv[0]).parent_path() / "webkit_yanki").string();

    const int port = bosPort();
    SurecAyar s;
    s.program = "/usr/bin/php";
    s.argumanlar = {"-S", "127.0.0.1:" + std::to_string(port), kaynak + "/tests/gtk/uygulama/merox-router.php"};
    s.ortamEk = {{"KAVLEN_TEST_RAPOR", rapor}, {"KAVLEN_TEST_AYAR", json{{"olcum", turSayisi}}.dump()}};
    auto php = surecBaslat(s);
    if (!php || !portHazirMi(port, std::chrono::seconds(10))) {
        std::printf("pencere: php başlatılamadı\n");
        return 1;
    }
    const std::string adres = "http://127.0.0.1:" + std::to_string(port) + "/";

    // Ours: the program's own window.
    std::vector<double> biz, ayarOku;
    std::thread bekci([&] {
        ayarOku = bekleOlcum(rapor, 0, "olcum.ayar");
        biz = olcumler(rapor, 0);
        for (int i = 0; i < 50 && !biz.empty(); ++i) {
            pencereKapat();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (biz.empty()) pencereKapat();
    });
    PencereAyar a;
    a.Adres = adres;
    a.Profil = "uygulama";
    a.Yerler = yer;
    auto r = uygulamaPenceresi(a);
    bekci.join();
    if (!r || biz.empty()) {
        std::printf("pencere: yerleşik pencerede ölçüm alınamadı%s%s\n", r ? "" : ": ", r ? "" : r.error().metin.c_str());
        (*php)->sonlandir();
        return 1;
    }

    // The peer: the same page over a bare WebKitGTK handler.
    SurecAyar e;
    e.program = yanki;
    e.argumanlar = {adres};
    auto es = surecCalistir(e, sinir);
    std::vector<double> esler = olcumler(rapor, 1);
    (*php)->sonlandir();
    std::filesystem::remove_all(klasor);
    if (!es || esler.empty()) {
        std::printf("pencere: webkit_yanki ölçümü alınamadı\n");
        return 1;
    }

    const double p99 = yuzdelik(biz, 0.99), esP99 = yuzdelik(esler, 0.99);
    std::printf("pencere surum gidiş-dönüş (%d tur, sayfanın saatiyle): p50 %.3f ms, p99 %.3f ms, en çok %.3f ms\n",
                turSayisi, yuzdelik(biz, 0.5), p99, yuzdelik(biz, 1.0));
    std::printf("ayar.oku gidiş-dönüşü (durum dosyasını da okur): p50 %.3f ms, p99 %.3f ms, en çok %.3f ms\n",
                yuzdelik(ayarOku, 0.5), yuzdelik(ayarOku, 0.99), yuzdelik(ayarOku, 1.0));
    std::printf("çıplak WebKitGTK gidiş-dönüşü (webkit_yanki): p50 %.3f ms, p99 %.3f ms, en çok %.3f ms\n",
                yuzdelik(esler, 0.5), esP99, yuzdelik(esler, 1.0));
    std::printf("oran p99 kavlen/çıplak = %.2f, p50 = %.2f; hedef p99 < %.1f ms: %s\n", esP99 > 0 ? p99 / esP99 : 0.0,
                yuzdelik(esler, 0.5) > 0 ? yuzdelik(biz, 0.5) / yuzdelik(esler, 0.5) : 0.0, hedefMs,
                p99 < hedefMs ? "TAMAM" : "AŞILDI");
    return p99 < hedefMs ? 0 : 1;
}
