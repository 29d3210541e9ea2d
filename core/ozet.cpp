// The platform-independent part of the digest helpers.
#include "core/ozet.hpp"

#include "core/metin.hpp"

namespace kavlen {

std::string Sha256::bitir() {
    std::string ham = bitirHam();
    return onaltilik(reinterpret_cast<const unsigned char*>(ham.data()), ham.size());
}

std::string sha256Hex(std::string_view veri) {
    Sha256 s;
    s.guncelle(veri);
    return s.bitir();
}

}  // namespace kavlen
