// Error values: operations return Sonuc<T> instead of throwing across modules.
#pragma once
#include <expected>
#include <string>

namespace kavlen {

// What a caller may branch on. The text is for people; code looks at the kind only.
enum class HataTuru {
    genel,       // nothing to branch on
    durduruldu,  // the work was stopped on request, not by a fault of its own
    baglanti,    // no reply from the other side (connection, name, TLS, time-out)
    kesildi,     // a transfer broke off after it had started
    dosyaAcma,   // a file could not be created or opened
    dosyaYazma,  // writing or closing a file failed
    buyuk,       // more than was allowed or announced
    bilesenYok,  // a component the program needs is not installed (the window's runtime)
};

struct Hata {
    std::string metin;
    HataTuru tur = HataTuru::genel;
};

template <class T>
using Sonuc = std::expected<T, Hata>;

inline std::unexpected<Hata> hata(std::string metin) { return std::unexpected<Hata>(Hata{std::move(metin)}); }
inline std::unexpected<Hata> hata(HataTuru tur, std::string metin) {
    return std::unexpected<Hata>(Hata{std::move(metin), tur});
}

// "Prefix: underlying text", the usual shape of a user-facing error; the kind stays.
inline std::unexpected<Hata> hata(std::string onek, const Hata& neden) {
    return std::unexpected<Hata>(Hata{std::move(onek) + neden.metin, neden.tur});
}

}  // namespace kavlen
