#include "core/cokme.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/dosya_imzasi.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

// "20251231-235959-": the start every crash file's name has.
bool cokmeAdiMi(std::string_view ad) {
    if (ad.size() < 17 || ad[8] != '-' || ad[15] != '-') return false;
    for (std::size_t i = 0; i < 15; ++i)
        if (i != 8 && (ad[i] < '0' || ad[i] > '9')) return false;
    return true;
}

std::string govde(const std::string& ad) {
    auto n = ad.rfind('.');
    return n == std::string::npos ? ad : ad.substr(0, n);
}

std::vector<std::string> cokmeAdlari(const std::string& klasor) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(klasor), ec)) {
        std::string ad = yolMetni(e.path().filename());
        if (cokmeAdiMi(ad) && e.is_regular_file(ec)) v.push_back(ad);
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> cokmeAdlari(const Yerler& y) { return cokmeAdlari(y.cokmeKlasoru()); }

}  // namespace

std::string cokmeBildirimDosyasi(const Yerler& y) { return yolBirlestir({y.cokmeKlasoru(), "bildirilecek"}); }

std::string cokmeDosyaAdi(std::chrono::system_clock::time_point t, long long surecNo, const std::string& uzanti) {
    return dosyaDamgasi(t) + "-" + etkinUrun().Kod + "-" + masaustuSurum + "-" + std::to_string(surecNo) + "." + uzanti;
}

std::vector<std::string> cokmeDosyalari(const Yerler& y) {
    std::vector<std::string> v;
    for (const auto& ad : cokmeAdlari(y)) v.push_back(yolBirlestir({y.cokmeKlasoru(), ad}));
    return v;
}

std::string sonCokme(const Yerler& y) { return sonCokmeKlasorde(y.cokmeKlasoru()); }

std::string sonCokmeKlasorde(const std::string& klasor) {
    // Never destroyed: a request of the wizard may still ask while the process ends.
    static auto* son = new DegisinceOkunan<std::string>();
    return son->al(klasor, [&] {
        auto v = cokmeAdlari(klasor);
        if (v.empty()) return std::string();
        // Of one crash's files the text is the one a person reads first.
        const std::string g = govde(v.back());
        for (const auto& ad : v)
            if (govde(ad) == g && ad.ends_with(".txt")) return ad;
        return v.back();
    });
}

void eskiCokmeleriSil(const Yerler& y, int kalan) {
    auto v = cokmeAdlari(y);
    std::vector<std::string> govdeler;
    for (const auto& ad : v)
        if (govdeler.empty() || govdeler.back() != govde(ad)) govdeler.push_back(govde(ad));
    if (static_cast<int>(govdeler.size()) <= kalan) return;
    const std::string sinir = govdeler[govdeler.size() - static_cast<std::size_t>(kalan)];
    std::error_code ec;
    for (const auto& ad : v)
        if (govde(ad) < sinir) fs::remove(yol(yolBirlestir({y.cokmeKlasoru(), ad})), ec);
}

void oncekiCokmeleriBildir(const Yerler& y) {
    // Taken away by a rename first, so that two starts at once do not both report a crash.
    const std::string liste = cokmeBildirimDosyasi(y);
    const std::string alinan = liste + "." + std::to_string(surecKimligi());
    if (yenidenAdlandir(liste, alinan)) {
        std::ifstream f(yol(alinan), std::ios::binary);
        std::string ad;
        while (std::getline(f, ad)) {
            ad = kirp(ad);
            if (ad.empty()) continue;
            gunluk("önceki çalışma çöktü: %s", yolBirlestir({y.cokmeKlasoru(), ad}));
        }
        f.close();
        std::error_code ec;
        fs::remove(yol(alinan), ec);
    }
    // Room for a crash of this run, so the folder never holds more than cokmeSaklananSayi.
    eskiCokmeleriSil(y, cokmeSaklananSayi - 1);
}

}  // namespace kavlen
