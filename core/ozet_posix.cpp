#include "core/ozet.hpp"

// The digest's own functions, not the EVP interface: EVP's first use loads the library's
// configuration and providers, about a millisecond on every start (the device identity is a
// digest, and the PHP server waits for it). The same assembly does the work either way.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/metin.hpp"
#include "core/platform.hpp"

namespace kavlen {

struct Sha256::Ic {
    SHA256_CTX ctx;
    bool hazir = false;
    bool bitti = false;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) { ic_->hazir = SHA256_Init(&ic_->ctx) == 1; }

Sha256::~Sha256() = default;

void Sha256::guncelle(const void* veri, std::size_t n) {
    if (ic_->hazir && !ic_->bitti && n) SHA256_Update(&ic_->ctx, veri, n);
}

std::string Sha256::bitirHam() {
    unsigned char d[SHA256_DIGEST_LENGTH];
    std::size_t n = SHA256_DIGEST_LENGTH;
    if (!ic_->hazir || ic_->bitti || SHA256_Final(d, &ic_->ctx) != 1) n = 0;
    ic_->bitti = true;
    return std::string(reinterpret_cast<const char*>(d), n);
}

Sonuc<std::string> rastgeleBaytlar(std::size_t n) {
    std::string sonuc(n, '\0');
    std::size_t alinan = 0;
    while (alinan < n) {
        ssize_t r = getrandom(sonuc.data() + alinan, n - alinan, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return hata("rastgele sayı üretilemedi: " + errnoMetni(errno));
        }
        alinan += static_cast<std::size_t>(r);
    }
    return sonuc;
}

}  // namespace kavlen
