// The portable part of the process launcher.
#include "core/surec.hpp"

#include <mutex>

#include "core/metin.hpp"
#include "core/platform.hpp"

namespace kavlen {

namespace {

std::mutex yalnizKilidi;
std::vector<std::pair<std::string, std::optional<std::string>>> yalnizlar;

bool ayniOrtamAdi(const std::string& a, const std::string& b) { return windowsMu ? esitHarfsiz(a, b) : a == b; }

// Quoting as CommandLineToArgvW and the C runtime read it back: backslashes are literal
// unless they precede a quote, where each pair stands for one backslash.
void argumanEkle(std::string& o, const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) {
        o += a;
        return;
    }
    o += '"';
    std::size_t ters = 0;
    for (char c : a) {
        if (c == '\\') {
            ++ters;
            continue;
        }
        if (c == '"') o.append(ters * 2 + 1, '\\');
        else o.append(ters, '\\');
        ters = 0;
        o += c;
    }
    // The closing quote follows: trailing backslashes are doubled so it stays a quote.
    o.append(ters * 2, '\\');
    o += '"';
}

}  // namespace

std::string windowsKomutSatiri(const std::string& program, const std::vector<std::string>& argumanlar) {
    // The program name is read without escapes (a path cannot hold a quote), so it is
    // always quoted as it is.
    std::string o = "\"" + program + "\"";
    for (const auto& a : argumanlar) {
        o += ' ';
        argumanEkle(o, a);
    }
    return o;
}

Sonuc<SurecSonucu> surecCalistir(const SurecAyar& ayar, std::chrono::milliseconds sinir) {
    auto s = surecBaslat(ayar);
    if (!s) return std::unexpected(s.error());
    SurecSonucu r;
    if (auto kod = (*s)->bekle(sinir)) {
        r.cikisKodu = *kod;
    } else {
        (*s)->sonlandir();
        r.cikisKodu = (*s)->bekle();
        r.zamanAsimi = true;
    }
    r.cikti = (*s)->cikti();
    return r;
}

void yalnizBuSurecte(const std::string& ad, std::optional<std::string> cocukDegeri) {
    std::lock_guard l(yalnizKilidi);
    for (auto& [k, v] : yalnizlar)
        if (ayniOrtamAdi(k, ad)) {
            v = std::move(cocukDegeri);
            return;
        }
    yalnizlar.emplace_back(ad, std::move(cocukDegeri));
}

SurecAyar cocukOrtami(const SurecAyar& ayar) {
    SurecAyar a = ayar;
    std::lock_guard l(yalnizKilidi);
    for (const auto& [k, v] : yalnizlar) {
        bool adlandi = false;
        for (const auto& [ek, _] : a.ortamEk) adlandi = adlandi || ayniOrtamAdi(ek, k);
        for (const auto& sil : a.ortamSil) adlandi = adlandi || ayniOrtamAdi(sil, k);
        if (adlandi) continue;
        if (v) a.ortamEk.emplace_back(k, *v);
        else a.ortamSil.push_back(k);
    }
    return a;
}

}  // namespace kavlen
