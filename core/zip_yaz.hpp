// ZIP writing of our own over zlib: deflated entries with UTF-8 names, streamed from memory
// or from files. Written under a temporary name and moved into place by bitir, so a reader
// never meets half an archive.
#pragma once
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"
#include "core/platform.hpp"

namespace kavlen {

class ZipYazici {
public:
    // Opens `yol` + ".yaziliyor"; an error of the open is returned by the first call.
    explicit ZipYazici(std::string yol);
    ~ZipYazici();
    ZipYazici(const ZipYazici&) = delete;
    ZipYazici& operator=(const ZipYazici&) = delete;

    // An entry named `ad` ('/' between folders) with the bytes of `veri`.
    Sonuc<void> ekle(std::string_view ad, std::string_view veri,
                     std::chrono::system_clock::time_point zaman = std::chrono::system_clock::now());
    // An entry with the content of the file `kaynak`, at most its first `enCok` bytes, read as
    // it is now (a log another process appends to ends where the read ended).
    Sonuc<void> dosyaEkle(std::string_view ad, const std::string& kaynak,
                          std::uint64_t enCok = std::numeric_limits<std::uint64_t>::max());
    // Writes the central directory and moves the archive into place; the first error of any
    // earlier call comes back here too, and then nothing is left behind.
    Sonuc<void> bitir();

private:
    struct Girdi {
        std::string ad;
        std::uint32_t crc = 0;
        std::uint64_t sikisik = 0, acik = 0, ofset = 0;
        std::uint16_t saat = 0, tarih = 0;
    };
    Sonuc<void> basla(std::string_view ad, std::chrono::system_clock::time_point zaman);
    Sonuc<void> parca(const char* p, std::size_t n, bool son);
    Sonuc<void> kapat();
    Sonuc<void> yaz(const std::string& s);
    void birak();

    std::string yol_, gecici_;
    AcikDosya f_;
    Hata ilkHata_;
    bool hatali_ = false, bitti_ = false;
    std::uint64_t konum_ = 0;
    std::vector<Girdi> girdiler_;
    struct Akis;
    Akis* akis_ = nullptr;
};

}  // namespace kavlen
