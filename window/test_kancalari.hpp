// Seams for the window tests only; the program never calls these.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace kavlen::test {

// Shortens the embedded window's readiness limit (25 s in the program).
void hazirlikSiniriAyarla(std::chrono::milliseconds sure);
// Sends shell opens to `f` instead of the system; empty restores the shell.
void disAcYakala(std::function<void(const std::string& adres)> f);
// HWND of the open embedded window, or null.
void* etkinPencereTutamagi();
// How many times this process registered the window class.
int pencereSinifiKayitSayisi();

}  // namespace kavlen::test
