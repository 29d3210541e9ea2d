// Rules of the port listing and line settings shared by every platform.
#include <algorithm>

#include "bridge/seri.hpp"

namespace kavlen {

HatAyari hatAyari(int veriBit, int durBit, const std::string& parite) {
    HatAyari a{8, HatAyari::Parite::yok, 1};
    if (veriBit >= 5 && veriBit <= 8) a.veriBit = veriBit;
    if (parite == "odd") a.parite = HatAyari::Parite::tek;
    else if (parite == "even") a.parite = HatAyari::Parite::cift;
    if (durBit == 2) a.durBit = 2;
    return a;
}

void seriSirala(std::vector<SeriBilgi>& liste) {
    std::stable_sort(liste.begin(), liste.end(), [](const SeriBilgi& a, const SeriBilgi& b) {
        return a.ad.size() != b.ad.size() ? a.ad.size() < b.ad.size() : a.ad < b.ad;
    });
}

}  // namespace kavlen
