// Verified download of one file: streamed through SHA-256, progress into `hazirlik`.
#pragma once
#include <string>

#include "core/hata.hpp"

namespace kavlen {

// GETs `adres` into `hedef` (created or truncated). `beklenenOzet` is hexadecimal in either
// case; empty turns verification off. Progress maps the transfer onto basYuzde..sonYuzde.
Sonuc<void> indir(const std::string& adres, const std::string& hedef, const std::string& beklenenOzet,
                  const std::string& etiket, int basYuzde, int sonYuzde);

}  // namespace kavlen
