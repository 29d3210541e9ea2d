#include "core/zip_yaz.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/metin.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

constexpr std::size_t tamponBoyu = 64 * 1024;
// Without ZIP64 records every size and offset must stay below 4 GiB and the count below 65535;
// a diagnostic archive is far smaller.
constexpr std::uint64_t enBuyuk32 = 0xFFFFFFFEull;
constexpr std::size_t enCokGirdi = 0xFFFE;

void u16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& s, std::uint64_t v) {
    u16(s, static_cast<std::uint32_t>(v & 0xFFFF));
    u16(s, static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
}

}  // namespace

struct ZipYazici::Akis {
    z_stream z{};
    Girdi g;
    std::string cikis = std::string(tamponBoyu, '\0');
};

ZipYazici::ZipYazici(std::string yol) : yol_(std::move(yol)), gecici_(yol_ + ".yaziliyor") {
    f_ = dosyaAc(gecici_, "wb");
    if (!f_) {
        hatali_ = true;
        ilkHata_ = Hata{gecici_ + ": " + errnoMetni(errno), HataTuru::dosyaAcma};
        return;
    }
    std::error_code ec;
    fs::permissions(kavlen::yol(gecici_), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

ZipYazici::~ZipYazici() {
    if (!bitti_) birak();
}

void ZipYazici::birak() {
    if (akis_) {
        deflateEnd(&akis_->z);
        delete akis_;
        akis_ = nullptr;
    }
    f_.reset();
    std::error_code ec;
    fs::remove(kavlen::yol(gecici_), ec);
}

Sonuc<void> ZipYazici::yaz(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), f_.get()) != s.size()) {
        hatali_ = true;
        ilkHata_ = Hata{gecici_ + ": " + errnoMetni(errno ? errno : EIO), HataTuru::dosyaYazma};
        return std::unexpected(ilkHata_);
    }
    konum_ += s.size();
    return {};
}

Sonuc<void> ZipYazici::basla(std::string_view ad, std::chrono::system_clock::time_point zaman) {
    if (hatali_) return std::unexpected(ilkHata_);
    if (girdiler_.size() >= enCokGirdi || konum_ > enBuyuk32) {
        hatali_ = true;
        ilkHata_ = Hata{"arşiv çok büyük"};
        return std::unexpected(ilkHata_);
    }
    akis_ = new Akis;
    if (deflateInit2(&akis_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete akis_;
        akis_ = nullptr;
        hatali_ = true;
        ilkHata_ = Hata{"zlib başlatılamadı"};
        return std::unexpected(ilkHata_);
    }
    Girdi& g = akis_->g;
    g.ad = std::string(ad);
    g.ofset = konum_;
    std::tm t = yerelZaman(zaman);
    const int yil = t.tm_year + 1900 < 1980 ? 1980 : t.tm_year + 1900;
    g.tarih = static_cast<std::uint16_t>(((yil - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    g.saat = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    // The sizes and the checksum are known only at the end: patched in by kapat.
    std::string h;
    u32(h, 0x04034b50);
    u16(h, 20);
    u16(h, 0x0800);  // the name is UTF-8
    u16(h, 8);
    u16(h, g.saat);
    u16(h, g.tarih);
    u32(h, 0);
    u32(h, 0);
    u32(h, 0);
    u16(h, static_cast<std::uint32_t>(g.ad.size()));
    u16(h, 0);
    h += g.ad;
    return yaz(h);
}

Sonuc<void> ZipYazici::parca(const char* p, std::size_t n, bool son) {
    Akis& a = *akis_;
    a.g.crc = static_cast<std::uint32_t>(crc32(a.g.crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
    a.g.acik += n;
    a.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    a.z.avail_in = static_cast<uInt>(n);
    for (;;) {
        a.z.next_out = reinterpret_cast<Bytef*>(a.cikis.data());
        a.z.avail_out = static_cast<uInt>(a.cikis.size());
        int r = deflate(&a.z, son ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR) {
            hatali_ = true;
            ilkHata_ = Hata{"sıkıştırma başarısız"};
            return std::unexpected(ilkHata_);
        }
        const std::size_t uretilen = a.cikis.size() - a.z.avail_out;
        a.g.sikisik += uretilen;
        if (uretilen) {
            if (auto y = yaz(a.cikis.substr(0, uretilen)); !y) return y;
        }
        if (son ? r == Z_STREAM_END : a.z.avail_in == 0 && a.z.avail_out != 0) break;
    }
    return {};
}

Sonuc<void> ZipYazici::kapat() {
    Girdi g = akis_->g;
    deflateEnd(&akis_->z);
    delete akis_;
    akis_ = nullptr;
    if (g.acik > enBuyuk32 || g.sikisik > enBuyuk32) {
        hatali_ = true;
        ilkHata_ = Hata{"arşiv çok büyük"};
        return std::unexpected(ilkHata_);
    }
    std::string b;
    u32(b, g.crc);
    u32(b, g.sikisik);
    u32(b, g.acik);
    if (!dosyaKonumla(f_.get(), g.ofset + 14) || std::fwrite(b.data(), 1, b.size(), f_.get()) != b.size() ||
        !dosyaKonumla(f_.get(), konum_)) {
        hatali_ = true;
        ilkHata_ = Hata{gecici_ + ": " + errnoMetni(errno ? errno : EIO), HataTuru::dosyaYazma};
        return std::unexpected(ilkHata_);
    }
    girdiler_.push_back(std::move(g));
    return {};
}

Sonuc<void> ZipYazici::ekle(std::string_view ad, std::string_view veri, std::chrono::system_clock::time_point zaman) {
    if (auto r = basla(ad, zaman); !r) return r;
    std::size_t i = 0;
    do {
        const std::size_t n = std::min(tamponBoyu, veri.size() - i);
        if (auto r = parca(veri.data() + i, n, i + n == veri.size()); !r) return r;
        i += n;
    } while (i < veri.size());
    return kapat();
}

Sonuc<void> ZipYazici::dosyaEkle(std::string_view ad, const std::string& kaynak, std::uint64_t enCok) {
    if (hatali_) return std::unexpected(ilkHata_);
    AcikDosya k = dosyaAc(kaynak, "rb");
    // A file that cannot be read is not the archive's fault: the caller decides.
    if (!k) return hata(HataTuru::dosyaAcma, kaynak + ": " + errnoMetni(errno));
    std::error_code ec;
    auto zaman = fs::last_write_time(kavlen::yol(kaynak), ec);
    auto an = ec ? std::chrono::system_clock::now()
                 : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                       std::chrono::file_clock::to_sys(zaman));
    if (auto r = basla(ad, an); !r) return r;
    std::string t(tamponBoyu, '\0');
    std::uint64_t kalan = enCok;
    for (;;) {
        const std::size_t iste = static_cast<std::size_t>(std::min<std::uint64_t>(t.size(), kalan));
        const std::size_t n = iste ? std::fread(t.data(), 1, iste, k.get()) : 0;
        kalan -= n;
        const bool son = n < iste || kalan == 0 || iste == 0;
        if (auto r = parca(t.data(), n, son); !r) return r;
        if (son) break;
    }
    return kapat();
}

Sonuc<void> ZipYazici::bitir() {
    if (bitti_) return hatali_ ? Sonuc<void>(std::unexpected(ilkHata_)) : Sonuc<void>{};
    bitti_ = true;
    auto dur = [&]() -> Sonuc<void> {
        birak();
        return std::unexpected(ilkHata_);
    };
    if (hatali_) return dur();
    std::string m;
    for (const Girdi& g : girdiler_) {
        u32(m, 0x02014b50);
        u16(m, 0x0314);  // made by: Unix, so the mode below is read
        u16(m, 20);
        u16(m, 0x0800);
        u16(m, 8);
        u16(m, g.saat);
        u16(m, g.tarih);
        u32(m, g.crc);
        u32(m, g.sikisik);
        u32(m, g.acik);
        u16(m, static_cast<std::uint32_t>(g.ad.size()));
        u16(m, 0);
        u16(m, 0);
        u16(m, 0);
        u16(m, 0);
        u32(m, static_cast<std::uint64_t>(0100600) << 16);  // a regular file, owner-only
        u32(m, g.ofset);
        m += g.ad;
    }
    const std::uint64_t merkez = konum_;
    if (merkez > enBuyuk32) {
        ilkHata_ = Hata{"arşiv çok büyük"};
        hatali_ = true;
        return dur();
    }
    u32(m, 0x06054b50);
    u16(m, 0);
    u16(m, 0);
    u16(m, static_cast<std::uint32_t>(girdiler_.size()));
    u16(m, static_cast<std::uint32_t>(girdiler_.size()));
    u32(m, m.size() - 0);  // patched below: the directory's own size
    u32(m, merkez);
    u16(m, 0);
    // The directory size excludes the 22-byte end record.
    const std::uint64_t dizinBoyu = m.size() - 22;
    std::string b;
    u32(b, dizinBoyu);
    m.replace(m.size() - 22 + 12, 4, b);
    if (!yaz(m)) return dur();
    if (std::fflush(f_.get()) != 0 || std::fclose(f_.release()) != 0) {
        ilkHata_ = Hata{gecici_ + ": " + errnoMetni(errno ? errno : EIO), HataTuru::dosyaYazma};
        hatali_ = true;
        return dur();
    }
    if (auto r = yenidenAdlandir(gecici_, yol_); !r) {
        ilkHata_ = r.error();
        hatali_ = true;
        return dur();
    }
    return {};
}

}  // namespace kavlen
