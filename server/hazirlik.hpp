// Component preparation: PHP found or downloaded, unpacked, configured and tested.
#pragma once
#include <mutex>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

struct Hazirlik {
    std::mutex kilit;
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hata;
    bool basarili = false;
    void yaz(const std::string& adim, int yuzde);
};

extern Hazirlik hazirlik;

struct HazirlikGorunumu {
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hata;
};
// The four fields copied under the lock, for the wizard's status reply.
HazirlikGorunumu hazirlikGorunumu();

// One preparation run; returns at once when a run is under way or has succeeded.
void bilesenHazirla();
Sonuc<void> phpKur();

}  // namespace kavlen
