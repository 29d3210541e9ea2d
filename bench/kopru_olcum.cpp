// Bridge figures: requests per second and latency of "surum" through the dispatcher to the
// page runner, against parsing and writing the same JSON alone; and the delay from a port's
// read to the "seri.veri" text reaching the runner, with a port that yields a byte every ms.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/yerlesik.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"
#include "olcum_ortak.hpp"

using namespace kavlen;
using Saat = std::chrono::steady_clock;
using kavlen::olcum::yuzdelik;

namespace {

constexpr int istekSayisi = 200000;
constexpr int isinma = 2000;
constexpr int baytSayisi = 3000;            // three seconds of port data
constexpr auto baytAraligi = std::chrono::milliseconds(1);
constexpr double sinirMs = 1.0;             // p99 limit of the port path

double us(Saat::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Yields one byte per tick and notes when each read returned.
class TikPort : public SeriPort {
public:
    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        if (kapali_ || boyut == 0) return hata("kapalı");
        if (verilen_ >= baytSayisi) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return std::size_t{0};
        }
        if (verilen_ == 0) sonraki_ = Saat::now();
        sonraki_ += baytAraligi;
        std::this_thread::sleep_until(sonraki_);
        tampon[0] = static_cast<char>('0' + verilen_ % 10);
        ++verilen_;
        {
            std::lock_guard<std::mutex> k(m_);
            zamanlar_.push_back(Saat::now());
        }
        return std::size_t{1};
    }
    Sonuc<std::size_t> Write(const char*, std::size_t n) override { return n; }
    Sonuc<void> Close() override {
        kapali_ = true;
        return {};
    }
    bool zamanAl(Saat::time_point& t) {
        std::lock_guard<std::mutex> k(m_);
        if (zamanlar_.empty()) return false;
        t = zamanlar_.front();
        zamanlar_.pop_front();
        return true;
    }

private:
    std::atomic<bool> kapali_{false};
    int verilen_ = 0;
    Saat::time_point sonraki_;
    std::mutex m_;
    std::deque<Saat::time_point> zamanlar_;
};

}  // namespace

int main() {
    auto klasor = std::filesystem::temp_directory_path() / "kopru-olcum";
    std::filesystem::create_directories(klasor / "gunluk");
    kayitYerleriniAyarla(Yerler::veriIle(klasor.string()));

    // ---- "surum" through the dispatcher -------------------------------------------------
    std::vector<double> gecikme;
    gecikme.reserve(istekSayisi);
    Saat::time_point bas;
    std::size_t toplamBoy = 0;
    betikCalistiriciAyarla([&](const std::string& s) {
        gecikme.push_back(us(Saat::now() - bas));
        toplamBoy += s.size();
    });
    const std::string mesaj = R"({"t":"surum","n":12345})";
    for (int i = 0; i < isinma; ++i) { bas = Saat::now(); sayfaIletisi(mesaj, {}); }
    gecikme.clear();
    auto t0 = Saat::now();
    for (int i = 0; i < istekSayisi; ++i) {
        bas = Saat::now();
        sayfaIletisi(mesaj, {});
    }
    double sure = std::chrono::duration<double>(Saat::now() - t0).count();

    // The floor: parse the request and write a reply of the same shape, nothing else.
    auto t1 = Saat::now();
    std::size_t taban = 0;
    for (int i = 0; i < istekSayisi; ++i) {
        auto j = jsonCoz(mesaj);
        json c{{"n", (*j)["n"]}, {"ok", true}, {"veri", json{{"urun", "merox"}, {"ad", "MEROX"}, {"surum", "6.2.0"}}}};
        taban += ("window.__kavlenAl && window.__kavlenAl(" + jsonYaz(c) + ")").size();
    }
    double tabanSure = std::chrono::duration<double>(Saat::now() - t1).count();

    std::printf("surum: %d istek, %.0f istek/s, p50 %.1f us, p99 %.1f us (%zu bayt yanıt)\n", istekSayisi,
                istekSayisi / sure, yuzdelik(gecikme, 0.5), yuzdelik(gecikme, 0.99), toplamBoy / istekSayisi);
    std::printf("surum: yalnız JSON çözme+yazma %.0f istek/s; oran dağıtıcı/taban = %.2f (%zu)\n",
                istekSayisi / tabanSure, sure / tabanSure, taban / istekSayisi);

    // ---- port read to page text ---------------------------------------------------------
    auto port = std::make_shared<TikPort>();
    std::vector<double> portGecikme;
    std::mutex pm;
    std::atomic<int> gelen{0};
    betikCalistiriciAyarla([&](const std::string& s) {
        auto simdi = Saat::now();
        if (s.find("\"seri.veri\"") == std::string::npos) return;
        Saat::time_point t;
        if (!port->zamanAl(t)) return;
        std::lock_guard<std::mutex> k(pm);
        portGecikme.push_back(us(simdi - t));
        ++gelen;
    });
    seriAcKancasi.ayarla([&](const std::string&, int, int, int, const std::string&) -> Sonuc<std::shared_ptr<SeriPort>> {
        return std::static_pointer_cast<SeriPort>(port);
    });
    sayfaIletisi(R"({"t":"seri.ac","n":1,"port":"COM1"})", {});
    auto son = Saat::now() + std::chrono::seconds(30);
    while (gelen < baytSayisi && Saat::now() < son) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seriHepsiniKapat();
    betikCalistiriciAyarla(nullptr);

    std::lock_guard<std::mutex> k(pm);
    double p99 = yuzdelik(portGecikme, 0.99) / 1000.0;
    std::printf("seri.veri: %zu bayt, okuma->sayfa p50 %.1f us, p99 %.1f us, en çok %.1f us; sınır %.1f ms: %s\n",
                portGecikme.size(), yuzdelik(portGecikme, 0.5), yuzdelik(portGecikme, 0.99),
                yuzdelik(portGecikme, 1.0), sinirMs,
                portGecikme.size() == static_cast<std::size_t>(baytSayisi) && p99 < sinirMs ? "TAMAM" : "AŞILDI");
    std::filesystem::remove_all(klasor);
    return portGecikme.size() == static_cast<std::size_t>(baytSayisi) && p99 < sinirMs ? 0 : 1;
}
