// The diagnostic archive a technician asks for: one ZIP with the logs, the versions, the
// installation's file list and the crash files, with every secret taken out. It only reads,
// so it can be written beside a running instance.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

struct Yerler;

// How much of the PHP error log goes in, from its end.
inline constexpr int taniPhpSatirlari = 2000;
// How many months of the program log go in, besides the current one.
inline constexpr int taniGunlukAylari = 3;

// "MEROX-tani-20251231-235959.zip" on the user's desktop, or in the data folder when there is
// no desktop folder.
std::string varsayilanTaniYolu(const Yerler& y, std::chrono::system_clock::time_point t = std::chrono::system_clock::now());
// The user's desktop folder, or empty.
std::string masaustuKlasoru();

// Writes the archive to `hedef` (replacing it); the path written.
Sonuc<std::string> taniYaz(const Yerler& y, const std::string& hedef);

// The application's configuration with the values of password-, key- and secret-like settings
// replaced by "***"; everything else as it is.
std::string ayarMaskele(std::string_view php);
// The state file with the secrets taken out: keys of that kind removed, token-like texts under
// any key masked. Empty when the text is not a JSON object (then nothing of it goes in).
std::string durumTemizle(std::string_view json);
// Whether a setting's name says that its value grants access or hides something.
bool gizliAdMi(std::string_view ad);

}  // namespace kavlen
