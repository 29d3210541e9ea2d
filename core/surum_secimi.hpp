// The installed versions on Windows: each version whole in a folder of its own under
// <root>\surumler, and <root>\secim naming the one that runs, the previous one kept for a
// return, and a new one on trial until it has shown its page. The installer and the start
// switch change the choice by writing a new file and renaming it over the old one: a power
// cut leaves the old or the new choice, and a folder is named only once it is complete.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

inline constexpr int olaganSaglikBeklemesi = 90;  // seconds

struct SurumSecimi {
    std::string etkin;   // folder under surumler
    std::string onceki;  // folder of the previous version, "" when none is kept
    std::string deneme;  // the folder of etkin while it is on trial
    int bekleme = olaganSaglikBeklemesi;
    bool operator==(const SurumSecimi&) const = default;
};

// "name=value" lines; unknown names are ignored. No etkin: not a choice.
std::optional<SurumSecimi> secimCoz(std::string_view metin);
std::string secimMetni(const SurumSecimi& s);

std::string surumlerKlasoru(const std::string& kok);
std::string secimDosyasi(const std::string& kok);
std::optional<SurumSecimi> secimOku(const std::string& kok);
Sonuc<void> secimYaz(const std::string& kok, const SurumSecimi& s);

// A version folder is whole when the installer's last file, "tamam", is there beside the program.
bool surumTamMi(const std::string& kok, const std::string& klasor, const std::string& programAdi);
// The version text the installer wrote into the folder ("surum"); the folder name otherwise.
std::string klasorSurumu(const std::string& kok, const std::string& klasor);

// What to run: the chosen version when whole, else the previous one, else the whole folder
// whose name sorts last. `degisti` says the choice must be written back.
struct SurumKarari {
    SurumSecimi secim;
    bool degisti = false;
};
std::optional<SurumKarari> surumSec(const std::string& kok, const std::string& programAdi);

// The installed root when `programKlasoru` is a version folder of that layout, else "".
std::string kurulumKoku(const std::string& programKlasoru);

}  // namespace kavlen
