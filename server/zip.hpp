// ZIP unpacking of our own over zlib: central directory, stored and deflated entries, data
// descriptors, ZIP64 sizes, CRC-32 checked on every entry.
#pragma once
#include <cstdint>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

// What one archive may inflate to in all, so a crafted archive cannot fill the disk.
inline constexpr std::uint64_t zipEnCokAcilan = 4ull << 30;

// Unpacks every entry of `zipYolu` under `hedef`. Every name is checked first; one that would
// land outside `hedef` (or that Windows would read as something else) fails the whole archive
// with "zip içinde geçersiz yol" before anything is written.
Sonuc<void> zipAc(const std::string& zipYolu, const std::string& hedef);

}  // namespace kavlen
