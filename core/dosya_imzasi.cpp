#include "core/dosya_imzasi.hpp"

namespace kavlen {
namespace {

// Longer than the coarsest time step of the file systems a data folder may be on (FAT: 2 s).
constexpr auto guvenPayi = std::chrono::seconds(3);

}  // namespace

bool imzaGuvenilir(const DosyaImzasi& i, std::chrono::system_clock::time_point bakildi) {
    // Nothing there: whatever is made later has times, and so another look.
    if (!i.var) return true;
    return i.enYeni < bakildi - guvenPayi;
}

}  // namespace kavlen
