// Between the log, the state file and ortam.cpp, which keeps where they are and their write
// warnings.
#pragma once
#include <string>

#include "core/hata.hpp"

namespace kavlen::ortam_ic {

std::string gunlukKlasoru();
std::string durumDosyasi();
// A write worked (the failure streak is over) or failed (told as yazma_uyarisi.hpp allows).
void gunlukYazildi();
void gunlukYazilamadi(const std::string& dosya);
void durumYazildi();
void durumYazilamadi(const Hata& h);

}  // namespace kavlen::ortam_ic
