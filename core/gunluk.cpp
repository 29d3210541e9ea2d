#include "core/gunluk.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/metin.hpp"
#include "core/ortam_ic.hpp"
#include "core/platform.hpp"
#include "core/yol.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {

namespace {
std::mutex gunlukKilidi;
}  // namespace

std::string bicimle(std::string_view b, const std::vector<GunlukDeger>& d) {
    std::string o;
    std::size_t k = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] != '%' || i + 1 >= b.size()) { o += b[i]; continue; }
        char fiil = b[++i];
        if (fiil == '%') { o += '%'; continue; }
        if (k >= d.size()) { o += "%!"; o += fiil; o += "(EKSİK)"; continue; }
        const auto& v = d[k++].d;
        if (auto s = std::get_if<std::string>(&v)) o += *s;
        else if (auto n = std::get_if<long long>(&v)) o += std::to_string(*n);
        else o += std::get<bool>(v) ? "true" : "false";
    }
    return o;
}

namespace {
std::string ayDosyasi(const std::string& klasor, std::chrono::system_clock::time_point t) {
    std::tm tm = yerelZaman(t);
    char ad[32];
    std::snprintf(ad, sizeof ad, "%04d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1);
    return yolBirlestir({klasor, ad});
}
}  // namespace

std::string gunlukDosyasi(std::chrono::system_clock::time_point t) { return ayDosyasi(ortam_ic::gunlukKlasoru(), t); }

void gunlukYaz(std::string_view mesaj) { gunlukYaz(mesaj, std::chrono::system_clock::now()); }

void gunlukYaz(std::string_view mesaj, std::chrono::system_clock::time_point simdi) {
    const std::string klasor = ortam_ic::gunlukKlasoru();
    if (klasor.empty()) return;
    std::tm tm = yerelZaman(simdi);
    char on[64];
    std::snprintf(on, sizeof on, "%04d-%02d-%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string satir = on;
    satir += mesaj;
    satir += '\n';
    bool yazildi;
    {
        std::lock_guard l(gunlukKilidi);
        yazildi = dosyayaEkle(ayDosyasi(klasor, simdi), satir);
    }
    if (yazildi) ortam_ic::gunlukYazildi();
    else ortam_ic::gunlukYazilamadi(ayDosyasi(klasor, simdi));
}

std::string sonGunluk(const std::string& klasor) {
    std::string en;
    std::error_code ec;
    for (fs::directory_iterator it(yol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = yolMetni(it->path().filename());
        if (bitiyor(ad, ".log") && ad > en) en = ad;
    }
    return en.empty() ? std::string() : yolBirlestir({klasor, en});
}

std::string kuyruk(const std::string& y, int n) {
    if (y.empty()) return {};
    std::string t = dosyaTamOku(y).value_or("");
    while (!t.empty() && t.back() == '\n') t.pop_back();
    if (t.empty()) return {};
    std::size_t bas = t.size();
    for (int i = 0; i < n; ++i) {
        std::size_t k = bas == 0 ? std::string::npos : t.rfind('\n', bas - 1);
        if (k == std::string::npos) return t;
        bas = k;
    }
    return n <= 0 ? std::string() : t.substr(bas + 1);
}

void eskiGunlukleriSil(const std::string& klasor, std::chrono::system_clock::time_point simdi, int ay) {
    std::tm tm = yerelZaman(simdi);
    const int bu = (tm.tm_year + 1900) * 12 + tm.tm_mon;
    std::error_code ec;
    std::vector<fs::path> silinecek;
    for (fs::directory_iterator it(yol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = yolMetni(it->path().filename());
        // Only our own month files: "YYYY-MM.log".
        if (ad.size() != 11 || ad[4] != '-' || !bitiyor(ad, ".log")) continue;
        bool rakam = true;
        for (int i : {0, 1, 2, 3, 5, 6}) rakam = rakam && ad[i] >= '0' && ad[i] <= '9';
        if (!rakam) continue;
        int yil = std::stoi(ad.substr(0, 4)), a = std::stoi(ad.substr(5, 2));
        if (a < 1 || a > 12) continue;
        if (bu - (yil * 12 + a - 1) > ay) silinecek.push_back(it->path());
    }
    for (const auto& p : silinecek) {
        std::error_code e;
        fs::remove(p, e);
    }
}

}  // namespace kavlen
