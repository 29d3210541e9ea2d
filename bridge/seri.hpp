// Serial ports and USB HID scales as seen by the page bridge.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

// A listed port, {"ad", "aciklama"} towards the page.
struct SeriBilgi {
    std::string ad;
    std::string aciklama;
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

}  // namespace kavlen
