#include "bridge/yazici.hpp"

#include <algorithm>
#include <cmath>

namespace kavlen {

Kanca<Sonuc<void>(const SayfaYazdirma& istek)> sayfaYazdirKancasi;

namespace {

// Paper a printer can take, roughly: a 40 mm label up to A0's long side.
constexpr double enDarKagitMm = 10;
constexpr double enGenisKagitMm = 1200;
constexpr double enBuyukKenarMm = 50;
constexpr int enFazlaKopya = 99;

}  // namespace

Sonuc<YaziciBilgi> yaziciSec(const std::vector<YaziciBilgi>& liste, const std::string& ad) {
    auto it = ad.empty() ? std::find_if(liste.begin(), liste.end(), [](const YaziciBilgi& y) { return y.varsayilan; })
                         : std::find_if(liste.begin(), liste.end(), [&](const YaziciBilgi& y) { return y.ad == ad; });
    if (it == liste.end()) {
        if (ad.empty()) return hata(std::string(varsayilanYokHatasi));
        return hata(std::string(yaziciYokHatasi) + ad);
    }
    if (it->duraklatildi) return hata(std::string(duraklatildiHatasi) + it->ad);
    if (it->kapali) return hata(std::string(kapaliHatasiYazici) + it->ad);
    return *it;
}

Sonuc<SayfaYazdirma> sayfaYazdirmaOku(const json& m) {
    SayfaYazdirma s;
    s.yazici = metinUye(m, "yazici");
    auto olcu = [](std::optional<double> v, double alt, double ust) {
        return !v || *v == 0 || (std::isfinite(*v) && *v >= alt && *v <= ust);
    };
    auto g = sayiUyeVarsa(m, "genislikMm");
    auto y = sayiUyeVarsa(m, "yukseklikMm");
    auto k = sayiUyeVarsa(m, "kenarMm");
    if (!olcu(g, enDarKagitMm, enGenisKagitMm)) return hata("Geçersiz kağıt genişliği (mm)");
    if (!olcu(y, enDarKagitMm, enUzunRuloMm)) return hata("Geçersiz kağıt yüksekliği (mm)");
    s.genislikMm = g.value_or(0);
    s.yukseklikMm = y.value_or(0);
    if (s.yukseklikMm > 0 && s.genislikMm == 0) return hata("Kağıt yüksekliği genişlikle birlikte verilmeli");
    if (k) {
        double enFazla = enBuyukKenarMm;
        if (s.genislikMm > 0) enFazla = std::min(enFazla, s.genislikMm / 2 - 1);
        if (!std::isfinite(*k) || *k < 0 || *k > enFazla) return hata("Geçersiz kenar boşluğu (mm)");
        s.kenarMm = *k;
    }
    if (auto c = sayiUyeVarsa(m, "kopya")) {
        double t = std::trunc(*c);
        if (!std::isfinite(t) || t < 0 || t > enFazlaKopya) return hata("Geçersiz kopya sayısı");
        s.kopya = t < 1 ? 1 : static_cast<int>(t);
    }
    if (auto a = m.find("arkaPlan"); a != m.end() && a->is_boolean()) s.arkaPlan = a->get<bool>();
    return s;
}

double ruloYuksekligiMm(double icerikMm, double kenarMm) {
    double h = (std::isfinite(icerikMm) ? icerikMm : 0) + 2 * kenarMm + ruloPayiMm;
    return std::clamp(h, enKisaRuloMm, enUzunRuloMm);
}

}  // namespace kavlen
