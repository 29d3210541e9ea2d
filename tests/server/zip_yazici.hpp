// Builds ZIP archives for tests and benchmarks: stored or deflated entries, data descriptors,
// ZIP64 fields, directory entries by name or by mode, deliberately broken checksums.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavlen::test {

// One entry to be written. The defaults give an ordinary deflated file with a UTF-8 name, and a
// test sets only what it wants to differ. Callers use designated initialisers, which must follow
// the order of declaration, so moving a field breaks them.
struct ZipGirdisi {
    std::string ad;
    std::string veri;
    bool sikistir = true;
    bool tanimlayici = false;       // sizes and CRC after the data (flag bit 3)
    bool zip64 = false;             // sizes and offset in the ZIP64 extra field
    std::uint32_t disOzellik = 0;   // external attributes (Unix mode in the high 16 bits)
    bool crcBoz = false;            // store a wrong CRC-32
    // Any value from 0 up replaces the real size in the headers, while the data stays as it is.
    // Without zip64 only the low 32 bits are written: 5 GiB would be declared as 1 GiB, so such
    // sizes need zip64 too.
    long long bildirilenAcik = -1;  // declare this uncompressed size instead of the real one
    bool utf8Bayragi = true;        // flag bit 11: the name is UTF-8
};

namespace zip_ic {
// Appends the low 16 bits, low byte first, as ZIP requires, and drops higher bits. u32 and u64
// build on this, so 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void u16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void u32(std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}
inline void u64(std::string& s, std::uint64_t v) {
    u32(s, static_cast<std::uint32_t>(v));
    u32(s, static_cast<std::uint32_t>(v >> 32));
}
inline std::string sik(const std::string& veri) {
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and checksum that ZIP
    // entries do not carry.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    // deflateBound leaves room for the whole result, so a single deflate call with Z_FINISH must
    // reach Z_STREAM_END.
    std::string o(deflateBound(&z, veri.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(veri.data()));
    z.avail_in = static_cast<uInt>(veri.size());
    z.next_out = reinterpret_cast<Bytef*>(o.data());
    z.avail_out = static_cast<uInt>(o.size());
    int r = deflate(&z, Z_FINISH);
    o.resize(z.total_out);
    // Freed before r is examined, so the throw below does not leak the zlib state.
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    return o;
}
}  // namespace zip_ic

// Builds the archive in one pass: arsiv collects local headers and data, while merkez collects the
// matching central records, which are appended once all offsets are known.
inline std::string zipYap(const std::vector<ZipGirdisi>& girdiler) {
    using namespace zip_ic;
    std::string arsiv, merkez;
    bool herhangi64 = false;
    for (const ZipGirdisi& g : girdiler) {
        std::string veri = g.sikistir ? sik(g.veri) : g.veri;
        // The checksum covers the uncompressed bytes of g.veri, not the local veri, which may be
        // deflated.
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(g.veri.data()),
                                                             static_cast<uInt>(g.veri.size())));
        if (g.crcBoz) crc ^= 0x5a5a5a5au;
        std::uint64_t acik = g.bildirilenAcik >= 0 ? static_cast<std::uint64_t>(g.bildirilenAcik) : g.veri.size();
        // Must be taken before the local header is appended, since the central record points at
        // the start of that header.
        std::uint64_t ofs = arsiv.size();
        std::uint16_t bayrak = (g.tanimlayici ? 8 : 0) | (g.utf8Bayragi ? 0x0800 : 0);
        std::uint16_t yontem = g.sikistir ? 8 : 0;
        // A single ZIP64 entry is enough to give the whole archive ZIP64 end records.
        herhangi64 |= g.zip64;

        std::string yerelEk;
        if (g.zip64) {
            u16(yerelEk, 1);
            // Two 8-byte values, uncompressed size first, which is the reverse of the order in the
            // header fields below.
            u16(yerelEk, 16);
            u64(yerelEk, g.tanimlayici ? 0 : acik);
            u64(yerelEk, g.tanimlayici ? 0 : veri.size());
        }
        u32(arsiv, 0x04034b50);
        u16(arsiv, g.zip64 ? 45 : 20);
        u16(arsiv, bayrak);
        u16(arsiv, yontem);
        // Time and date are left zero, so the same entries always give the same archive.
        u32(arsiv, 0);
        u32(arsiv, g.tanimlayici ? 0 : crc);
        // All ones sends the reader to the ZIP64 extra field. With a descriptor the value is
        // otherwise zero, and the real one follows the data.
        u32(arsiv, g.zip64 ? 0xFFFFFFFFu : (g.tanimlayici ? 0 : static_cast<std::uint32_t>(veri.size())));
        u32(arsiv, g.zip64 ? 0xFFFFFFFFu : (g.tanimlayici ? 0 : static_cast<std::uint32_t>(acik)));
        u16(arsiv, static_cast<std::uint32_t>(g.ad.size()));
        u16(arsiv, static_cast<std::uint32_t>(yerelEk.size()));
        arsiv += g.ad;
        arsiv += yerelEk;
        arsiv += veri;
        if (g.tanimlayici) {
            u32(arsiv, 0x08074b50);
            u32(arsiv, crc);
            if (g.zip64) {
                u64(arsiv, veri.size());
                u64(arsiv, acik);
            } else {
                u32(arsiv, static_cast<std::uint32_t>(veri.size()));
                u32(arsiv, static_cast<std::uint32_t>(acik));
            }
        }

        std::string ek;
        if (g.zip64) {
            // The central copy adds the header offset, hence 24 bytes, and carries real sizes even
            // when a descriptor is used.
            u16(ek, 1);
            u16(ek, 24);
            u64(ek, acik);
            u64(ek, veri.size());
            u64(ek, ofs);
        }
        u32(merkez, 0x02014b50);
        // The high byte 3 marks the entry as made on Unix, which is what gives the upper half of
        // disOzellik its meaning as a mode. 040755 << 16 takes this branch.
        u16(merkez, g.disOzellik >> 16 ? 0x031E : 0x001E);
        u16(merkez, g.zip64 ? 45 : 20);
        u16(merkez, bayrak);
        u16(merkez, yontem);
        u32(merkez, 0);
        u32(merkez, crc);
        u32(merkez, g.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(veri.size()));
        u32(merkez, g.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(acik));
        u16(merkez, static_cast<std::uint32_t>(g.ad.size()));
        u16(merkez, static_cast<std::uint32_t>(ek.size()));
        u16(merkez, 0);
        u16(merkez, 0);
        u16(merkez, 0);
        u32(merkez, g.disOzellik);
        u32(merkez, g.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ofs));
        merkez += g.ad;
        merkez += ek;
    }
    std::uint64_t merkezOfs = arsiv.size();
    arsiv += merkez;
    if (herhangi64) {
        // Remembered for the locator, which has to point back to the start of this record.
        std::uint64_t son64 = arsiv.size();
        u32(arsiv, 0x06064b50);
        // Length of the rest of the record, not counting the signature and this field: 2 + 2 + 4 +
        // 4 + 4 * 8 = 44.
        u64(arsiv, 44);
        u16(arsiv, 45);
        u16(arsiv, 45);
        u32(arsiv, 0);
        u32(arsiv, 0);
        u64(arsiv, girdiler.size());
        u64(arsiv, girdiler.size());
        u64(arsiv, merkez.size());
        u64(arsiv, merkezOfs);
        u32(arsiv, 0x07064b50);
        u32(arsiv, 0);
        u64(arsiv, son64);
        u32(arsiv, 1);
    }
    u32(arsiv, 0x06054b50);
    u16(arsiv, 0);
    u16(arsiv, 0);
    // All ones in the count, size and offset refer the reader to the ZIP64 record above.
    u16(arsiv, herhangi64 ? 0xFFFF : static_cast<std::uint32_t>(girdiler.size()));
    u16(arsiv, herhangi64 ? 0xFFFF : static_cast<std::uint32_t>(girdiler.size()));
    u32(arsiv, herhangi64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(merkez.size()));
    u32(arsiv, herhangi64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(merkezOfs));
    u16(arsiv, 0);
    return arsiv;
}

// Yol can be any path type that std::ofstream opens, and an existing file is replaced.
template <class Yol>
void zipYaz(const Yol& yolu, const std::vector<ZipGirdisi>& girdiler) {
    std::ofstream f(yolu, std::ios::binary | std::ios::trunc);
    std::string a = zipYap(girdiler);
    f.write(a.data(), static_cast<std::streamsize>(a.size()));
    if (!f) throw std::runtime_error("zip yazılamadı");
}

}  // namespace kavlen::test
