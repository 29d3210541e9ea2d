// Where the program log and the state file are, and who is told when writing them fails.
// Includes the headers of the folders, the log, log streaks and the state file, which most
// parts use together.
#pragma once
#include <string>

#include "core/durum.hpp"
#include "core/gunluk.hpp"
#include "core/gunluk_serisi.hpp"
#include "core/kanca.hpp"
#include "core/yol.hpp"

namespace kavlen {

struct Yerler;

// Every part writes the log and reads the state, so these two are set once by the program at
// start, from its Yerler, rather than handed to each (tests point them at a folder of their
// own). Until then the log drops its lines and the state reads as empty.
void kayitYerleriniAyarla(const Yerler& y);

// Told when the state file, the log or the data folder stops taking writes, and again while
// it lasts (yazma_uyarisi.hpp): the text names the cause. By default a message box (also on
// standard error on POSIX); the program shows it over the page while a window is open.
extern Kanca<void(const std::string& metin)> kayitHatasiBildirici;
// Forgets that they were told (tests).
void kayitHatalariniUnut();

}  // namespace kavlen
