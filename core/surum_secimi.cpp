#include "core/surum_secimi.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

std::optional<std::string> oku(const std::string& y) {
    std::ifstream f(yol(y), std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

std::optional<SurumSecimi> secimCoz(std::string_view metin) {
    SurumSecimi s;
    while (!metin.empty()) {
        auto son = metin.find('\n');
        std::string satir = kirp(metin.substr(0, son));
        metin = son == std::string_view::npos ? std::string_view() : metin.substr(son + 1);
        auto esit = satir.find('=');
        if (esit == std::string::npos) continue;
        std::string ad = kirp(satir.substr(0, esit)), deger = kirp(satir.substr(esit + 1));
        if (ad == "etkin") s.etkin = deger;
        else if (ad == "onceki") s.onceki = deger;
        else if (ad == "deneme") s.deneme = deger;
        else if (ad == "bekleme") {
            int n = 0;
            auto [p, ec] = std::from_chars(deger.data(), deger.data() + deger.size(), n);
            if (ec == std::errc() && p == deger.data() + deger.size() && n > 0) s.bekleme = n;
        }
    }
    // A name that could leave the versions folder is no choice.
    for (const std::string* a : {&s.etkin, &s.onceki, &s.deneme})
        if (a->find_first_of("/\\:") != std::string::npos || *a == "." || *a == "..") return std::nullopt;
    if (s.etkin.empty()) return std::nullopt;
    return s;
}

std::string secimMetni(const SurumSecimi& s) {
    std::string m = "etkin=" + s.etkin + "\n";
    if (!s.onceki.empty()) m += "onceki=" + s.onceki + "\n";
    if (!s.deneme.empty()) m += "deneme=" + s.deneme + "\n";
    m += "bekleme=" + std::to_string(s.bekleme) + "\n";
    return m;
}

std::string surumlerKlasoru(const std::string& kok) { return yolBirlestir({kok, "surumler"}); }
std::string secimDosyasi(const std::string& kok) { return yolBirlestir({kok, "secim"}); }

std::optional<SurumSecimi> secimOku(const std::string& kok) {
    auto m = oku(secimDosyasi(kok));
    if (!m) return std::nullopt;
    return secimCoz(*m);
}

Sonuc<void> secimYaz(const std::string& kok, const SurumSecimi& s) {
    const std::string gecici = secimDosyasi(kok) + ".yeni";
    if (auto r = dosyaYaz(gecici, secimMetni(s)); !r) return r;
    return yenidenAdlandir(gecici, secimDosyasi(kok));
}

bool surumTamMi(const std::string& kok, const std::string& klasor, const std::string& programAdi) {
    if (klasor.empty()) return false;
    const std::string k = yolBirlestir({surumlerKlasoru(kok), klasor});
    return dosyaVar(yolBirlestir({k, programAdi})) && dosyaVar(yolBirlestir({k, "tamam"}));
}

std::string klasorSurumu(const std::string& kok, const std::string& klasor) {
    auto m = oku(yolBirlestir({surumlerKlasoru(kok), klasor, "surum"}));
    std::string s = m ? kirp(*m) : "";
    return s.empty() ? klasor : s;
}

std::optional<SurumKarari> surumSec(const std::string& kok, const std::string& programAdi) {
    auto s = secimOku(kok);
    if (s && surumTamMi(kok, s->etkin, programAdi)) {
        SurumKarari k{*s, false};
        if (!k.secim.onceki.empty() && !surumTamMi(kok, k.secim.onceki, programAdi)) {
            k.secim.onceki.clear();
            k.degisti = true;
        }
        if (!k.secim.deneme.empty() && k.secim.deneme != k.secim.etkin) {
            k.secim.deneme.clear();
            k.degisti = true;
        }
        return k;
    }
    if (s && surumTamMi(kok, s->onceki, programAdi)) {
        SurumSecimi y;
        y.etkin = s->onceki;
        y.bekleme = s->bekleme;
        return SurumKarari{y, true};
    }
    std::string en;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(surumlerKlasoru(kok)), ec)) {
        std::string ad = yolMetni(e.path().filename());
        if (surumTamMi(kok, ad, programAdi) && ad > en) en = ad;
    }
    if (en.empty()) return std::nullopt;
    SurumSecimi y;
    y.etkin = en;
    return SurumKarari{y, true};
}

std::string kurulumKoku(const std::string& programKlasoru) {
    fs::path p = yol(programKlasoru);
    fs::path kok = p.parent_path().parent_path();
    if (yolMetni(p.parent_path().filename()) != "surumler") return "";
    if (!dosyaVar(secimDosyasi(yolMetni(kok)))) return "";
    return yolMetni(kok);
}

}  // namespace kavlen
