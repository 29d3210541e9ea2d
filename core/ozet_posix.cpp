#include "core/ozet.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/metin.hpp"
#include "core/platform.hpp"

namespace kavlen {

struct Sha256::Ic {
    EVP_MD_CTX* ctx = nullptr;
    bool bitti = false;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
    ic_->ctx = EVP_MD_CTX_new();
    if (ic_->ctx) EVP_DigestInit_ex(ic_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    if (ic_->ctx) EVP_MD_CTX_free(ic_->ctx);
}

void Sha256::guncelle(const void* veri, std::size_t n) {
    if (ic_->ctx && !ic_->bitti && n) EVP_DigestUpdate(ic_->ctx, veri, n);
}

std::string Sha256::bitirHam() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ic_->ctx || ic_->bitti || EVP_DigestFinal_ex(ic_->ctx, d, &n) != 1) n = 0;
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
