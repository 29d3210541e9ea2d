/*
 * Holds at most one waiting notice behind a mutex; each new one gets the next number, so closing
 * an older notice leaves its successor up.
 */
#include "bridge/bekleyen_uyari.hpp"

#include <mutex>

namespace kavlen {

namespace {
std::mutex uyariKilidi;
std::optional<BekleyenUyari> uyari;
long long sonNo = 0;
}  // namespace

void uyariBirak(std::string metin) {
    std::lock_guard l(uyariKilidi);
    uyari = BekleyenUyari{++sonNo, std::move(metin)};
}

std::optional<BekleyenUyari> bekleyenUyari() {
    std::lock_guard l(uyariKilidi);
    return uyari;
}

void uyariKapandi(long long no) {
    std::lock_guard l(uyariKilidi);
    if (uyari && uyari->no == no) uyari.reset();
}

}  // namespace kavlen
