#include "core/koken.hpp"

namespace kavlen {

namespace {

std::string kucuk(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool rakamlar(std::string_view s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool semaKarakteri(char c, bool ilk) {
    bool harf = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return harf || (!ilk && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

}  // namespace

std::optional<AdresParcalari> adresParcala(std::string_view adres) {
    auto iki = adres.find(':');
    if (iki == std::string_view::npos || iki == 0) return std::nullopt;
    for (std::size_t i = 0; i < iki; ++i)
        if (!semaKarakteri(adres[i], i == 0)) return std::nullopt;
    std::string_view kalan = adres.substr(iki + 1);
    if (kalan.substr(0, 2) != "//") return std::nullopt;
    kalan.remove_prefix(2);
    // A backslash ends the authority as a browser reads it, so "host\@other" is host.
    std::string_view yetki = kalan.substr(0, kalan.find_first_of("/?#\\"));
    // Credentials before the host are not part of the origin.
    if (auto at = yetki.rfind('@'); at != std::string_view::npos) yetki.remove_prefix(at + 1);
    for (unsigned char c : yetki)
        if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == '%') return std::nullopt;

    std::string_view ad = yetki, port;
    if (!ad.empty() && ad.front() == '[') {
        auto kap = ad.find(']');
        if (kap == std::string_view::npos) return std::nullopt;
        std::string_view sonra = ad.substr(kap + 1);
        ad = ad.substr(0, kap + 1);
        if (!sonra.empty()) {
            if (sonra.front() != ':') return std::nullopt;
            port = sonra.substr(1);
        }
    } else if (auto p = ad.find(':'); p != std::string_view::npos) {
        port = ad.substr(p + 1);
        ad = ad.substr(0, p);
        if (port.find(':') != std::string_view::npos) return std::nullopt;
    }
    if (ad.empty() || ad == "[]") return std::nullopt;
    if (!port.empty() && !rakamlar(port)) return std::nullopt;
    AdresParcalari r{kucuk(adres.substr(0, iki)), kucuk(ad), {}};
    if (!port.empty()) {
        // Leading zeros name the same port.
        std::size_t i = 0;
        while (i + 1 < port.size() && port[i] == '0') ++i;
        r.port = std::string(port.substr(i));
        if (std::stoi(r.port) > 65535) return std::nullopt;
    }
    return r;
}

std::string koken(std::string_view adres) {
    auto a = adresParcala(adres);
    if (!a || (a->sema != "http" && a->sema != "https")) return {};
    std::string r = a->sema + "://" + a->ad;
    bool olagan = (a->sema == "http" && a->port == "80") || (a->sema == "https" && a->port == "443");
    if (!a->port.empty() && !olagan) r += ":" + a->port;
    return r;
}

bool ayniKoken(std::string_view a, std::string_view b) {
    std::string k = koken(a);
    return !k.empty() && k == koken(b);
}

bool disAdresMi(std::string_view taban, std::string_view yeniAdres) {
    std::string yeni = koken(yeniAdres);
    std::string t = koken(taban);
    if (yeni.empty() || t.empty()) return false;
    auto a = adresParcala(yeniAdres);
    if (a->ad == "127.0.0.1" || a->ad == "localhost") return false;
    return yeni != t;
}

}  // namespace kavlen
