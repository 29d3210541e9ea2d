// SHA-256 and the system's cryptographic random source (OpenSSL/getrandom; BCrypt on Windows).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

// Incremental SHA-256: feed with guncelle, read once with bitir.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void guncelle(const void* veri, std::size_t n);
    void guncelle(std::string_view veri) { guncelle(veri.data(), veri.size()); }
    // 64 lower-case hexadecimal digits. The object is spent afterwards.
    std::string bitir();
    // The 32 raw bytes of the digest. The object is spent afterwards.
    std::string bitirHam();

private:
    struct Ic;
    std::unique_ptr<Ic> ic_;
};

// Digest of a whole text, as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view veri);

// `n` bytes from the operating system's cryptographic random source. An error only when the
// source itself fails; callers must not fall back to anything weaker.
Sonuc<std::string> rastgeleBaytlar(std::size_t n);

}  // namespace kavlen
