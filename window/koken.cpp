/*
 * Cuts an address from left to right into scheme, authority, host and port, narrowing views into
 * the caller's text. A part that fails its check ends the work with an empty string. Equal origins
 * come out as equal text, so comparing two is a plain string comparison.
 */
#include "window/koken.hpp"

#include <cctype>

namespace kavlen {

namespace {

std::string kucuk(std::string_view s) {
    std::string r(s);
    // tolower is undefined for a negative char, hence the unsigned cast.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool rakamlar(std::string_view s) {
    // Five digits at most keep the later stoi within int, so it cannot throw.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string koken(std::string_view adres) {
    auto iki = adres.find(':');
    if (iki == std::string_view::npos) return {};
    std::string sema = kucuk(adres.substr(0, iki));
    if (sema != "http" && sema != "https") return {};
    std::string_view kalan = adres.substr(iki + 1);
    if (kalan.substr(0, 2) != "//") return {};
    kalan.remove_prefix(2);
    std::string_view yetki = kalan.substr(0, kalan.find_first_of("/?#\\"));
    // Credentials before the host are not part of the origin.
    if (auto at = yetki.rfind('@'); at != std::string_view::npos) yetki.remove_prefix(at + 1);
    for (unsigned char c : yetki)
        if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == '%') return {};

    std::string_view ad = yetki, port;
    if (!ad.empty() && ad.front() == '[') {
        // Colons inside the brackets belong to the host, so a port is looked for only after them.
        auto kap = ad.find(']');
        if (kap == std::string_view::npos) return {};
        std::string_view sonra = ad.substr(kap + 1);
        ad = ad.substr(0, kap + 1);
        if (!sonra.empty()) {
            if (sonra.front() != ':') return {};
            port = sonra.substr(1);
        }
    } else if (auto p = ad.find(':'); p != std::string_view::npos) {
        port = ad.substr(p + 1);
        ad = ad.substr(0, p);
        if (port.find(':') != std::string_view::npos) return {};
    }
    if (ad.empty() || ad == "[]") return {};
    if (!port.empty() && !rakamlar(port)) return {};
    std::string r = sema + "://" + kucuk(ad);
    if (!port.empty()) {
        // Leading zeros name the same port.
        std::size_t i = 0;
        while (i + 1 < port.size() && port[i] == '0') ++i;
        // "00080" becomes "80", which http then leaves out; "000" keeps its last zero.
        std::string_view sayi = port.substr(i);
        if (std::stoi(std::string(sayi)) > 65535) return {};
        bool olagan = (sema == "http" && sayi == "80") || (sema == "https" && sayi == "443");
        if (!olagan) r += ":" + std::string(sayi);
    }
    return r;
}

bool ayniKoken(std::string_view a, std::string_view b) {
    std::string k = koken(a);
    // Two unusable addresses both give empty, which must not count as a match.
    return !k.empty() && k == koken(b);
}

}  // namespace kavlen
