// Serial ports and USB HID scales as seen by the page bridge.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

// A listed port, {"ad", "aciklama"} towards the page.
struct SeriBilgi {
    std::string ad;
    std::string aciklama;
    bool operator==(const SeriBilgi&) const = default;
};

// An open serial port or scale. Read blocks until data, a time-out (0 bytes) or an error;
// Close may be called more than once and from another thread, and ends a waiting Read.
class SeriPort {
public:
    virtual ~SeriPort() = default;
    virtual Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) = 0;
    virtual Sonuc<std::size_t> Write(const char* veri, std::size_t boyut) = 0;
    virtual Sonuc<void> Close() = 0;
};

// The error is always empty; an empty list is a valid answer.
Sonuc<std::vector<SeriBilgi>> seriPortlar();
Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int baud, int veriBit, int durBit,
                                        const std::string& parite);

// USB HID scales presented as ports named "USB-TERAZI-" and a number.
std::vector<SeriBilgi> hidTeraziler();
Sonuc<std::shared_ptr<SeriPort>> hidTeraziAc(const std::string& ad);

// The line settings a port is given, after the fall-backs: data bits other than 5 to 8 are
// 8, parity other than exactly "odd" or "even" is none, stop bits other than 2 are one.
struct HatAyari {
    enum class Parite { yok, tek, cift };
    int veriBit;
    Parite parite;
    int durBit;
    bool operator==(const HatAyari&) const = default;
};
HatAyari hatAyari(int veriBit, int durBit, const std::string& parite);
// Listing order: a shorter name first, equal lengths in byte order (COM2 before COM10).
void seriSirala(std::vector<SeriBilgi>& liste);

inline constexpr std::string_view teraziOneki = "USB-TERAZI-";
inline constexpr std::string_view kapaliHatasi = "kapalı";
inline constexpr std::string_view gecersizPortHatasi = "geçersiz port";
inline constexpr std::string_view teraziYokHatasi = "terazi bulunamadı — USB kablosunu çıkarıp takın";

// Report source of a HID scale: one report per call; Kapat ends a waiting RaporOku.
class hidOkuyucu {
public:
    virtual ~hidOkuyucu() = default;
    virtual Sonuc<void> Kapat() = 0;
    virtual Sonuc<std::string> RaporOku() = 0;
};

// The weighing line for one scale report, such as "ST,GS,+    1.250kg"; empty when the
// report is too short to hold a weight.
std::string hidRaporSatir(std::string_view rapor);

// A scale as a port sending weighing lines: each report's line at once and the last line
// again every 400 ms. Starts the report reader and the repeater.
std::shared_ptr<SeriPort> yeniHidTerazi(std::shared_ptr<hidOkuyucu> kaynak);

// Linux only, a test seam: the roots under which the listings look and ports are opened
// (normally "/sys" and "/dev"). Tests point them at a tree of their own.
void aygitKokleriAyarla(std::string sysKoku, std::string devKoku);

}  // namespace kavlen
