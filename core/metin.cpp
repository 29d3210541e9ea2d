#include "core/metin.hpp"
#include "core/platform.hpp"

#include <cerrno>

#include <array>
#include <cstdint>
#include <type_traits>

namespace kavlen {
namespace {

constexpr char32_t yerine = 0xFFFD;

// Decodes one code point; advances i. Invalid input yields U+FFFD for one byte.
char32_t cozUtf8(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) { ++i; return c; }
    int n;
    char32_t cp;
    char32_t enAz;
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; enAz = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; enAz = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; enAz = 0x10000; }
    else { ++i; return yerine; }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) { ++i; return yerine; }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < enAz || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return yerine; }
    i += n + 1;
    return cp;
}

void ekleUtf8(std::string& o, char32_t cp) {
    if (cp < 0x80) o += static_cast<char>(cp);
    else if (cp < 0x800) { o += static_cast<char>(0xC0 | (cp >> 6)); o += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        o += static_cast<char>(0xE0 | (cp >> 12));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (cp >> 18));
        o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Simple case folding for Latin, Greek and Cyrillic; enough for names and codes typed here.
char32_t kucukHarf(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x130) return 0x69;  // İ folds to i (with a combining dot in full folding)
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool ciftBuyuk = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        if (ciftBuyuk) return (c % 2 == 0) ? c + 1 : c;
        if (c == 0x178) return 0xFF;
        return (c % 2 == 1) ? c + 1 : c;  // 0x139..0x148, 0x179..0x17E: odd is upper
    }
    if (c == 0x17F) return 's';
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c == 0x3C2) return 0x3C3;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

char32_t buyukHarfTek(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    if (c >= 0x100 && c <= 0x17F) {
        bool ciftBuyuk = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        if (c == 0x130 || c == 0x138 || c == 0x149) return c;
        if (c == 0x17F) return 'S';
        if (ciftBuyuk) return (c % 2 == 1) ? c - 1 : c;
        if (c >= 0x139 && c <= 0x148) return (c % 2 == 0) ? c - 1 : c;
        if (c >= 0x179 && c <= 0x17E) return (c % 2 == 0) ? c - 1 : c;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

template <class F>
std::string esle(std::string_view s, F f) {
    std::string o;
    o.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) ekleUtf8(o, f(cozUtf8(s, i)));
    return o;
}

constexpr std::string_view alfabe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view alfabeUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::u16string utf16(std::string_view s) {
    std::u16string o;
    o.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = cozUtf8(s, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            o += static_cast<char16_t>(0xD800 + (cp >> 10));
            o += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            o += static_cast<char16_t>(cp);
        }
    }
    return o;
}

std::string utf8(std::u16string_view s) {
    std::string o;
    o.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                c = yerine;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = yerine;
        }
        ekleUtf8(o, c);
    }
    return o;
}

// Paths hold UTF-16 on Windows and bytes elsewhere; the native type tells which.
constexpr bool genisYol = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

std::filesystem::path yol(std::string_view s) {
    if constexpr (genisYol) {
        std::u16string g = utf16(s);
        return std::filesystem::path(std::wstring(g.begin(), g.end()));
    } else {
        return std::filesystem::path(std::string(s));
    }
}

std::string yolMetni(const std::filesystem::path& p) {
    const auto& n = p.native();
    if constexpr (genisYol) return utf8(std::u16string(n.begin(), n.end()));
    else return std::string(n.begin(), n.end());
}

std::string harfKatla(std::string_view s) { return esle(s, kucukHarf); }
std::string buyukHarf(std::string_view s) { return esle(s, buyukHarfTek); }
bool esitHarfsiz(std::string_view a, std::string_view b) { return harfKatla(a) == harfKatla(b); }
bool basliyorHarfsiz(std::string_view s, std::string_view onek) { return basliyor(harfKatla(s), harfKatla(onek)); }

std::string kirp(std::string_view s) {
    auto bosluk = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = s.size();
    while (b < e && bosluk(s[b])) ++b;
    while (e > b && bosluk(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> bol(std::string_view s, char ayrac) {
    std::vector<std::string> o;
    std::size_t b = 0;
    for (;;) {
        std::size_t k = s.find(ayrac, b);
        if (k == std::string_view::npos) { o.emplace_back(s.substr(b)); break; }
        o.emplace_back(s.substr(b, k - b));
        b = k + 1;
    }
    return o;
}

bool basliyor(std::string_view s, std::string_view onek) { return s.substr(0, onek.size()) == onek; }
bool bitiyor(std::string_view s, std::string_view son) {
    return s.size() >= son.size() && s.substr(s.size() - son.size()) == son;
}

std::string base64(std::string_view v, bool urlGuvenli, bool dolgu) {
    std::string_view a = urlGuvenli ? alfabeUrl : alfabe;
    std::string o;
    o.reserve((v.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(v[k])); };
    for (; i + 3 <= v.size(); i += 3) {
        std::uint32_t x = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        o += a[x >> 18]; o += a[(x >> 12) & 63]; o += a[(x >> 6) & 63]; o += a[x & 63];
    }
    if (std::size_t kalan = v.size() - i; kalan) {
        std::uint32_t x = b(i) << 16;
        if (kalan == 2) x |= b(i + 1) << 8;
        o += a[x >> 18]; o += a[(x >> 12) & 63];
        if (kalan == 2) o += a[(x >> 6) & 63]; else if (dolgu) o += '=';
        if (dolgu) o += '=';
    }
    return o;
}

bool base64Coz(std::string_view m, std::string& o) {
    o.clear();
    while (!m.empty() && m.back() == '=') m.remove_suffix(1);
    if (m.size() % 4 == 1) return false;
    std::uint32_t birik = 0;
    int bit = 0;
    for (char c : m) {
        std::size_t d = alfabe.find(c);
        if (d == std::string_view::npos) return false;
        birik = (birik << 6) | static_cast<std::uint32_t>(d);
        bit += 6;
        if (bit >= 8) {
            bit -= 8;
            o += static_cast<char>((birik >> bit) & 0xFF);
        }
    }
    return true;
}

std::string onaltilik(const unsigned char* v, std::size_t n) {
    static constexpr char h[] = "0123456789abcdef";
    std::string o(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) { o[2 * i] = h[v[i] >> 4]; o[2 * i + 1] = h[v[i] & 15]; }
    return o;
}

const char* errnoTurkce(int kod) {
    switch (kod) {
        case ENOENT: return "dosya ya da klasör yok";
        case EACCES:
        case EPERM: return "erişim izni yok";
        case ENOTDIR: return "yolun bir parçası klasör değil";
        case EISDIR: return "bu bir klasör";
        case ENOSPC: return "diskte yer kalmadı";
#ifdef EDQUOT
        case EDQUOT: return "disk kotası doldu";
#endif
        case EROFS: return "disk salt okunur";
        case EBUSY:
        case ETXTBSY: return "dosya kullanımda";
        case EEXIST: return "zaten var";
        case ENAMETOOLONG: return "yol çok uzun";
        case EIO: return "giriş/çıkış hatası";
        case EMFILE:
        case ENFILE: return "çok fazla açık dosya";
        default: return nullptr;
    }
}

}  // namespace kavlen
