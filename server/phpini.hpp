// php.ini for a provisioned runtime, and the Visual C++ runtime it needs on Windows.
#pragma once
#include <string>

#include "core/hata.hpp"
#include "core/kanca.hpp"

namespace kavlen {

// The php.ini text for the PHP folder `klasor`: only extensions whose DLL is in its ext folder.
std::string phpIniMetni(const std::string& klasor);
// Writes that text to php.ini in `klasor`, replacing it (mode 644).
Sonuc<void> phpIniYaz(const std::string& klasor);
// Makes sure the x64 Visual C++ runtime is present, downloading and running its installer when
// it is not. Always a success where PHP for Windows is not used.
Sonuc<void> vcRuntimeDenetle();
// Windows: whether the downloaded installer carries a valid Authenticode signature of Microsoft
// Corporation; an installer that fails it is removed and never started. Tests of the install
// path replace it, as no signed installer can be had here.
extern Kanca<bool(const std::string& yol)> vcImzaDenetleyici;

// Download addresses: the build settings, replaced by KAVLEN_PHP_SITESI (scheme and host) and
// KAVLEN_VCREDIST (the whole address) when those are set.
std::string phpSitesi();
std::string vcRedistAdresi();

}  // namespace kavlen
