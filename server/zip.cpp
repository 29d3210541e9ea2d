#include "server/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "core/metin.hpp"
#include "core/platform.hpp"

namespace kavlen {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t imzaMerkez = 0x02014b50;
constexpr std::uint32_t imzaYerel = 0x04034b50;
constexpr std::uint32_t imzaSon = 0x06054b50;
constexpr std::uint32_t imzaSon64 = 0x06064b50;
constexpr std::uint32_t imzaSon64Yer = 0x07064b50;
constexpr std::size_t sonKayitBoyu = 22;
constexpr std::size_t yorumEnCok = 0xFFFF;
// A directory larger than this is not a package we would ship or download.
constexpr std::uint64_t merkezEnCok = 64ull << 20;
constexpr std::size_t girisTamponu = 64 * 1024;
constexpr std::size_t cikisTamponu = 256 * 1024;
constexpr unsigned enCokIsci = 8;

const char* const gecersizYol = "zip içinde geçersiz yol";

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

std::string sistemMetni(const std::string& yolu, int kod) { return yolu + ": " + errnoMetni(kod ? kod : EIO); }

bool oku(std::FILE* f, std::uint64_t ofs, void* p, std::size_t n) {
    return dosyaKonumla(f, ofs) && std::fread(p, 1, n, f) == n;
}

using Dosya = AcikDosya;

struct Girdi {
    std::string ad;
    std::uint16_t yontem = 0;
    std::uint16_t bayrak = 0;
    std::uint32_t crc = 0;
    std::uint64_t sikisik = 0;
    std::uint64_t acik = 0;
    std::uint64_t yerelOfset = 0;
    bool klasor = false;
    std::string goreli;  // cleaned path under the target, '/' separated
};

struct Arsiv {
    Dosya f;
    std::uint64_t boy = 0;
    std::vector<Girdi> girdiler;
};

// Names without the UTF-8 flag that are not valid UTF-8 are in the DOS code page 437.
constexpr char16_t cp437[128] = {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

bool gecerliUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

std::string adCoz(std::string ham, bool utf8Bayragi) {
    if (utf8Bayragi || gecerliUtf8(ham)) return ham;
    std::u16string u;
    for (char c : ham) {
        unsigned char b = static_cast<unsigned char>(c);
        u += b < 0x80 ? static_cast<char16_t>(b) : cp437[b - 0x80];
    }
    return utf8(u);
}

Hata bozuk(const std::string& yolu, const char* neden) { return Hata{yolu + ": zip dosyası bozuk (" + neden + ")"}; }

Sonuc<Arsiv> arsivOku(const std::string& yolu) {
    Arsiv a;
    errno = 0;
    a.f = dosyaAc(yolu, "rb");
    if (!a.f) return hata(sistemMetni(yolu, errno));
    std::error_code ec;
    a.boy = fs::file_size(yol(yolu), ec);
    if (ec) return hata(yolu + ": " + hataKoduMetni(ec));
    if (a.boy < sonKayitBoyu) return std::unexpected(bozuk(yolu, "dizin sonu yok"));

    std::size_t kuyruk = static_cast<std::size_t>(std::min<std::uint64_t>(a.boy, sonKayitBoyu + yorumEnCok + 20));
    std::vector<unsigned char> t(kuyruk);
    if (!oku(a.f.get(), a.boy - kuyruk, t.data(), kuyruk)) return hata(sistemMetni(yolu, errno));
    std::size_t son = std::string::npos;
    for (std::size_t i = kuyruk - sonKayitBoyu + 1; i-- > 0;) {
        if (u32(&t[i]) == imzaSon && i + sonKayitBoyu + u16(&t[i + 20]) <= kuyruk) {
            son = i;
            break;
        }
    }
    if (son == std::string::npos) return std::unexpected(bozuk(yolu, "dizin sonu yok"));
    const unsigned char* e = &t[son];
    std::uint64_t adet = u16(e + 10), merkezBoy = u32(e + 12), merkezOfs = u32(e + 16);
    std::uint64_t sonOfs = a.boy - kuyruk + son;
    if (sonOfs >= 20) {
        unsigned char yer[20];
        if (oku(a.f.get(), sonOfs - 20, yer, sizeof yer) && u32(yer) == imzaSon64Yer) {
            unsigned char s64[56];
            if (!oku(a.f.get(), u64(yer + 8), s64, sizeof s64) || u32(s64) != imzaSon64)
                return std::unexpected(bozuk(yolu, "ZIP64 dizin sonu okunamadı"));
            adet = u64(s64 + 32);
            merkezBoy = u64(s64 + 40);
            merkezOfs = u64(s64 + 48);
        }
    }
    if (merkezBoy > merkezEnCok || merkezOfs > a.boy || merkezBoy > a.boy - merkezOfs)
        return std::unexpected(bozuk(yolu, "merkezi dizin dosyanın dışında"));
    std::vector<unsigned char> m(static_cast<std::size_t>(merkezBoy));
    if (!oku(a.f.get(), merkezOfs, m.data(), m.size())) return hata(sistemMetni(yolu, errno));

    std::size_t p = 0;
    for (std::uint64_t i = 0; i < adet; ++i) {
        if (p + 46 > m.size() || u32(&m[p]) != imzaMerkez) return std::unexpected(bozuk(yolu, "merkezi dizin"));
        const unsigned char* h = &m[p];
        std::uint16_t yapan = u16(h + 4);
        Girdi g;
        g.bayrak = u16(h + 8);
        g.yontem = u16(h + 10);
        g.crc = u32(h + 16);
        g.sikisik = u32(h + 20);
        g.acik = u32(h + 24);
        std::size_t adBoy = u16(h + 28), ekBoy = u16(h + 30), yorumBoy = u16(h + 32);
        std::uint32_t dis = u32(h + 38);
        g.yerelOfset = u32(h + 42);
        if (p + 46 + adBoy + ekBoy + yorumBoy > m.size()) return std::unexpected(bozuk(yolu, "merkezi dizin"));
        g.ad = adCoz(std::string(reinterpret_cast<const char*>(h + 46), adBoy), g.bayrak & 0x0800);
        // ZIP64: the extra field carries, in this order, the values whose 32-bit field is full.
        const unsigned char* ek = h + 46 + adBoy;
        for (std::size_t k = 0; k + 4 <= ekBoy;) {
            std::uint16_t tur = u16(ek + k), boy = u16(ek + k + 2);
            if (k + 4 + boy > ekBoy) break;
            if (tur == 0x0001) {
                const unsigned char* v = ek + k + 4;
                std::size_t kalan = boy;
                for (std::uint64_t* alan : {&g.acik, &g.sikisik, &g.yerelOfset}) {
                    if (*alan != 0xFFFFFFFFu) continue;
                    if (kalan < 8) return std::unexpected(bozuk(yolu, "ZIP64 alanı"));
                    *alan = u64(v);
                    v += 8;
                    kalan -= 8;
                }
            }
            k += 4 + boy;
        }
        std::uint8_t sistem = static_cast<std::uint8_t>(yapan >> 8);
        g.klasor = g.ad.ends_with('/') || g.ad.ends_with('\\') || (sistem == 0 && (dis & 0x10)) ||
                   (sistem == 3 && ((dis >> 16) & 0170000) == 0040000);
        a.girdiler.push_back(std::move(g));
        p += 46 + adBoy + ekBoy + yorumBoy;
    }
    return a;
}

bool aygitAdi(std::string_view oge) {
    std::string taban(oge.substr(0, oge.find('.')));
    while (!taban.empty() && taban.back() == ' ') taban.pop_back();
    taban = buyukHarf(taban);
    if (taban == "CON" || taban == "PRN" || taban == "AUX" || taban == "NUL") return true;
    if (taban.size() == 4 && (taban.starts_with("COM") || taban.starts_with("LPT")) && taban[3] >= '1' &&
        taban[3] <= '9')
        return true;
    return false;
}

std::vector<std::string> ogeler(std::string_view s) {
    std::vector<std::string> o;
    std::string cur;
    for (char c : s) {
        if (c == '/' || c == '\\') {
            o.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    o.push_back(std::move(cur));
    return o;
}

// The entry's path under the target, or empty when it would not stay strictly inside it.
// Both slashes separate, "." vanishes, ".." removes the element before it, as in a Windows
// path; elements Windows would treat specially are refused on every platform alike.
std::string goreliYol(const std::vector<std::string>& hedefOgeleri, const std::string& ad) {
    if (ad.find('\0') != std::string::npos) return {};
    std::vector<std::string> yigin = hedefOgeleri;
    for (const std::string& o : ogeler(ad)) {
        if (o.empty() || o == ".") continue;
        if (o == "..") {
            if (!yigin.empty()) yigin.pop_back();
            continue;
        }
        if (o.find(':') != std::string::npos || o.back() == '.' || o.back() == ' ' || aygitAdi(o)) return {};
        yigin.push_back(o);
    }
    if (yigin.size() <= hedefOgeleri.size() || !std::equal(hedefOgeleri.begin(), hedefOgeleri.end(), yigin.begin()))
        return {};
    std::string r;
    for (std::size_t i = hedefOgeleri.size(); i < yigin.size(); ++i) {
        if (!r.empty()) r += '/';
        r += yigin[i];
    }
    return r;
}

std::vector<std::string> hedefOgeleri(const std::string& hedef) {
    std::vector<std::string> y;
    for (const std::string& o : ogeler(hedef)) {
        if (o.empty() || o == ".") continue;
        if (o == ".." && !y.empty() && y.back() != "..") {
            y.pop_back();
            continue;
        }
        y.push_back(o);
    }
    return y;
}

// Two entries naming one file (in the file system's own sense of case) are written in order.
std::string katla(const std::string& s) { return windowsMu ? harfKatla(s) : s; }

struct Tamponlar {
    std::vector<unsigned char> giris = std::vector<unsigned char>(girisTamponu);
    std::vector<unsigned char> cikis = std::vector<unsigned char>(cikisTamponu);
};

Sonuc<void> girdiyiAc(std::FILE* arsiv, std::uint64_t arsivBoy, const Girdi& g, const std::string& hedefYol,
                      std::atomic<std::uint64_t>& toplam, Tamponlar& t, const std::atomic<bool>& dur) {
    auto bozukGirdi = [&](const char* neden) { return hata("zip girdisi bozuk: " + g.ad + " (" + neden + ")"); };
    if (g.bayrak & 1) return hata("zip girdisi şifreli: " + g.ad);
    if (g.yontem != 0 && g.yontem != 8)
        return hata("zip girdisi desteklenmeyen sıkıştırma yöntemiyle: " + g.ad + " (" + std::to_string(g.yontem) + ")");
    unsigned char yerel[30];
    if (!oku(arsiv, g.yerelOfset, yerel, sizeof yerel) || u32(yerel) != imzaYerel) return bozukGirdi("yerel başlık");
    std::uint64_t veri = g.yerelOfset + 30 + u16(yerel + 26) + u16(yerel + 28);
    if (veri > arsivBoy || g.sikisik > arsivBoy - veri) return bozukGirdi("veri dosyanın dışında");
    if (g.yontem == 0 && g.sikisik != g.acik) return bozukGirdi("boyutlar tutmuyor");
    if (!dosyaKonumla(arsiv, veri)) return bozukGirdi("veri okunamadı");

    errno = 0;
    Dosya cikti = dosyaAc(hedefYol, "wb");
    if (!cikti) return hata(sistemMetni(hedefYol, errno));
    std::setvbuf(cikti.get(), nullptr, _IONBF, 0);

    std::uint64_t yazilan = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    auto yaz = [&](const unsigned char* p, std::size_t n) -> Sonuc<void> {
        if (n > g.acik - yazilan) return bozukGirdi("bildirilenden uzun");
        if (toplam.fetch_add(n) + n > zipEnCokAcilan) return hata("zip içeriği açılabilecek boyutu aşıyor");
        crc = crc32_z(crc, p, n);
        if (std::fwrite(p, 1, n, cikti.get()) != n) return hata(sistemMetni(hedefYol, errno));
        yazilan += n;
        return {};
    };

    z_stream z{};
    bool zAcik = false;
    if (g.yontem == 8) {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return hata("zlib başlatılamadı");
        zAcik = true;
    }
    struct ZKapat {
        z_stream* z;
        bool* acik;
        ~ZKapat() {
            if (*acik) inflateEnd(z);
        }
    } zk{&z, &zAcik};

    std::uint64_t kalan = g.sikisik;
    bool sonda = g.yontem == 0;
    while (kalan > 0) {
        if (dur.load(std::memory_order_relaxed)) return hata(HataTuru::durduruldu, "durduruldu");
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kalan, t.giris.size()));
        if (std::fread(t.giris.data(), 1, n, arsiv) != n) return bozukGirdi("veri okunamadı");
        kalan -= n;
        if (g.yontem == 0) {
            if (auto r = yaz(t.giris.data(), n); !r) return r;
            continue;
        }
        z.next_in = t.giris.data();
        z.avail_in = static_cast<uInt>(n);
        while (z.avail_in > 0 && !sonda) {
            z.next_out = t.cikis.data();
            z.avail_out = static_cast<uInt>(t.cikis.size());
            int r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return bozukGirdi("sıkıştırılmış veri");
            std::size_t cikan = t.cikis.size() - z.avail_out;
            if (auto y = yaz(t.cikis.data(), cikan); !y) return y;
            if (r == Z_STREAM_END) sonda = true;
            else if (r == Z_BUF_ERROR && cikan == 0) break;
        }
    }
    // What is left in zlib's window after the last input byte.
    while (!sonda && zAcik) {
        z.next_in = nullptr;
        z.avail_in = 0;
        z.next_out = t.cikis.data();
        z.avail_out = static_cast<uInt>(t.cikis.size());
        int r = inflate(&z, Z_NO_FLUSH);
        std::size_t cikan = t.cikis.size() - z.avail_out;
        if (auto y = yaz(t.cikis.data(), cikan); !y) return y;
        if (r == Z_STREAM_END) sonda = true;
        else if (cikan == 0) break;
    }
    if (!sonda) return bozukGirdi("sıkıştırılmış veri eksik");
    if (yazilan != g.acik) return bozukGirdi("bildirilenden kısa");
    if (static_cast<std::uint32_t>(crc) != g.crc) return bozukGirdi("CRC-32 tutmadı");
    if (std::fclose(cikti.release()) != 0) return hata(sistemMetni(hedefYol, errno));
    return {};
}

}  // namespace

Sonuc<void> zipAc(const std::string& zipYolu, const std::string& hedef) {
    auto arsiv = arsivOku(zipYolu);
    if (!arsiv) return std::unexpected(arsiv.error());
    std::vector<Girdi>& girdiler = arsiv->girdiler;

    // Every name is checked before anything is written, so a bad archive leaves nothing behind.
    const std::vector<std::string> kok = hedefOgeleri(hedef);
    std::uint64_t toplamAcik = 0;
    for (Girdi& g : girdiler) {
        g.goreli = goreliYol(kok, g.ad);
        if (g.goreli.empty()) return hata(gecersizYol);
        if (!g.klasor) toplamAcik += std::min<std::uint64_t>(g.acik, zipEnCokAcilan + 1);
    }
    if (toplamAcik > zipEnCokAcilan) return hata("zip içeriği açılabilecek boyutu aşıyor");

    // Folders first, on this thread, so the writers never race to create the same parent.
    std::set<std::string> klasorler;
    std::set<std::string> dosyalar;
    bool tekrar = false;
    std::vector<std::size_t> sira;
    for (std::size_t i = 0; i < girdiler.size(); ++i) {
        const Girdi& g = girdiler[i];
        if (g.klasor) {
            klasorler.insert(g.goreli);
            continue;
        }
        if (auto b = g.goreli.rfind('/'); b != std::string::npos) klasorler.insert(g.goreli.substr(0, b));
        if (!dosyalar.insert(katla(g.goreli)).second) tekrar = true;
        sira.push_back(i);
    }
    std::error_code hec;
    fs::create_directories(yol(hedef), hec);
    for (const std::string& k : klasorler) {
        std::error_code ec;
        fs::create_directories(yol(hedef + "/" + k), ec);
    }

    // Largest entries first spreads the work evenly over the writers.
    std::stable_sort(sira.begin(), sira.end(),
                     [&](std::size_t a, std::size_t b) { return girdiler[a].acik > girdiler[b].acik; });
    unsigned isci = tekrar ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, enCokIsci);
    if (tekrar) std::sort(sira.begin(), sira.end());
    isci = static_cast<unsigned>(std::min<std::size_t>(isci, std::max<std::size_t>(sira.size(), 1)));

    std::atomic<std::size_t> sonraki{0};
    std::atomic<std::uint64_t> toplam{0};
    std::atomic<bool> dur{false};
    std::mutex hataKilidi;
    std::size_t hataSirasi = girdiler.size();
    Hata ilkHata;
    auto calis = [&](std::FILE* f) {
        Tamponlar t;
        for (;;) {
            std::size_t k = sonraki.fetch_add(1);
            if (k >= sira.size() || dur.load()) return;
            std::size_t i = sira[k];
            const Girdi& g = girdiler[i];
            auto r = girdiyiAc(f, arsiv->boy, g, hedef + "/" + g.goreli, toplam, t, dur);
            if (!r) {
                std::lock_guard<std::mutex> l(hataKilidi);
                if (r.error().tur != HataTuru::durduruldu && i < hataSirasi) {
                    hataSirasi = i;
                    ilkHata = r.error();
                }
                dur = true;
                return;
            }
        }
    };
    std::vector<std::thread> iplikler;
    std::vector<Dosya> kopyalar;
    for (unsigned n = 1; n < isci; ++n) {
        Dosya f = dosyaAc(zipYolu, "rb");
        if (!f) break;
        std::FILE* ham = f.get();
        kopyalar.push_back(std::move(f));
        try {
            iplikler.emplace_back([&calis, ham] { calis(ham); });
        } catch (...) {
            break;
        }
    }
    calis(arsiv->f.get());
    for (auto& i : iplikler) i.join();
    if (hataSirasi < girdiler.size()) return std::unexpected(ilkHata);
    return {};
}

}  // namespace kavlen
