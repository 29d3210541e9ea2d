// Starting the program when the user logs in: the per-user Run key on Windows, an autostart
// desktop entry on Linux. The state is always read from there, never remembered apart.
#pragma once
#include <string>

#include "core/hata.hpp"

namespace kavlen {

// Whether the program starts at login for this user.
bool acilistaBasliyor();
// Switches it on (the running program's path, quoted) or off (the entry removed).
Sonuc<void> acilistaBaslat(bool acik);
// Where the entry lives, for the log and the technician: the registry value or the file.
std::string acilisKaydi();

}  // namespace kavlen
