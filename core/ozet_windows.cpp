#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <string>
#include <vector>

#include "core/metin.hpp"
#include "core/ozet.hpp"

namespace kavlen {

namespace {

// One provider for the process, opened on first use and never closed (globals are never torn down).
BCRYPT_ALG_HANDLE sha256Saglayici() {
    static BCRYPT_ALG_HANDLE h = [] {
        BCRYPT_ALG_HANDLE a = nullptr;
        if (BCryptOpenAlgorithmProvider(&a, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) a = nullptr;
        return a;
    }();
    return h;
}

}  // namespace

struct Sha256::Ic {
    BCRYPT_HASH_HANDLE h = nullptr;
    bool bitti = false;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
    if (BCRYPT_ALG_HANDLE a = sha256Saglayici())
        if (BCryptCreateHash(a, &ic_->h, nullptr, 0, nullptr, 0, 0) < 0) ic_->h = nullptr;
}

Sha256::~Sha256() {
    if (ic_->h) BCryptDestroyHash(ic_->h);
}

void Sha256::guncelle(const void* veri, std::size_t n) {
    if (!ic_->h || ic_->bitti) return;
    auto* p = static_cast<PUCHAR>(const_cast<void*>(veri));
    while (n > 0) {
        ULONG parca = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
        BCryptHashData(ic_->h, p, parca, 0);
        p += parca;
        n -= parca;
    }
}

std::string Sha256::bitirHam() {
    unsigned char d[32];
    bool iyi = ic_->h && !ic_->bitti && BCryptFinishHash(ic_->h, d, sizeof d, 0) >= 0;
    ic_->bitti = true;
    return iyi ? std::string(reinterpret_cast<const char*>(d), sizeof d) : std::string();
}

Sonuc<std::string> rastgeleBaytlar(std::size_t n) {
    std::string sonuc(n, '\0');
    std::size_t alinan = 0;
    while (alinan < n) {
        ULONG parca = n - alinan > 0x10000000u ? 0x10000000u : static_cast<ULONG>(n - alinan);
        NTSTATUS s = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(sonuc.data() + alinan), parca,
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (s < 0) return hata("rastgele sayı üretilemedi: NTSTATUS " + std::to_string(static_cast<long>(s)));
        alinan += parca;
    }
    return sonuc;
}

}  // namespace kavlen
