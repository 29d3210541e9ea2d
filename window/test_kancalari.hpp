// Seams for the window tests only; the program never sets these.
#pragma once
#include <chrono>
#include <string>

#include "core/kanca.hpp"

namespace kavlen::test {

// Shortens the embedded window's readiness limit (25 s in the program).
void hazirlikSiniriAyarla(std::chrono::milliseconds sure);
// Shortens the wait for the bridge script's registration (5 s in the program).
void betikKaydiSiniriAyarla(std::chrono::milliseconds sure);
// While set, shell opens go here instead of the system.
extern Kanca<void(const std::string& adres)> kabukAcKancasi;
// While set, its answer replaces the product's tray decision.
extern Kanca<bool()> tepsiUrunuKancasi;
// The platform handle of the open embedded window (HWND, GtkWindow), or null.
void* etkinPencereTutamagi();
// How many times this process registered the window class.
int pencereSinifiKayitSayisi();
// While set, the clock of the page-health decisions (hangs, deaths).
extern Kanca<std::chrono::steady_clock::time_point()> sayfaSaatiKancasi;
// While set, answers the question about a page that does not answer (true: wait).
extern Kanca<bool()> yanitsizSoruKancasi;

}  // namespace kavlen::test
