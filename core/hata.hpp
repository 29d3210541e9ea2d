// Error values: operations return Sonuc<T> instead of throwing across modules.
#pragma once
#include <expected>
#include <string>

namespace kavlen {

struct Hata {
    std::string metin;
};

template <class T>
using Sonuc = std::expected<T, Hata>;

inline std::unexpected<Hata> hata(std::string metin) { return std::unexpected<Hata>(Hata{std::move(metin)}); }

// "Prefix: underlying text", the usual shape of a user-facing error.
inline std::unexpected<Hata> hata(std::string onek, const Hata& neden) {
    return std::unexpected<Hata>(Hata{std::move(onek) + neden.metin});
}

}  // namespace kavlen
