#include "core/ozet.hpp"

// libcrypto is loaded on the first digest, not linked: mapping it cost about a millisecond of
// every start before the program's first line ran. Its digest's own functions, not the EVP
// interface: EVP's first use loads the library's configuration and providers, another
// millisecond (the device identity is a digest, and the PHP server waits for it). The same
// assembly does the work either way.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <dlfcn.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"

namespace kavlen {

namespace {

constexpr const char* kriptoKutuphanesi = "libcrypto.so.3";

struct KriptoIslevleri {
    decltype(&::SHA256_Init) init = nullptr;
    decltype(&::SHA256_Update) update = nullptr;
    decltype(&::SHA256_Final) final_ = nullptr;
};

// The table, or null for the whole run when the library cannot be had (logged once); every
// digest is then empty, which matches no expected one.
const KriptoIslevleri* kripto() {
    static const KriptoIslevleri* k = []() -> const KriptoIslevleri* {
        void* h = ::dlopen(kriptoKutuphanesi, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = ::dlerror();
            gunluk("%s yüklenemedi: %s", kriptoKutuphanesi, e ? e : "");
            return nullptr;
        }
        auto* t = new KriptoIslevleri;  // for the whole run
        t->init = reinterpret_cast<decltype(t->init)>(::dlsym(h, "SHA256_Init"));
        t->update = reinterpret_cast<decltype(t->update)>(::dlsym(h, "SHA256_Update"));
        t->final_ = reinterpret_cast<decltype(t->final_)>(::dlsym(h, "SHA256_Final"));
        if (!t->init || !t->update || !t->final_) {
            gunluk("%s: SHA-256 işlevleri bulunamadı", kriptoKutuphanesi);
            return nullptr;
        }
        return t;
    }();
    return k;
}

}  // namespace

struct Sha256::Ic {
    const KriptoIslevleri* k = nullptr;
    SHA256_CTX ctx;
    bool bitti = false;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
    ic_->k = kripto();
    if (ic_->k && ic_->k->init(&ic_->ctx) != 1) ic_->k = nullptr;
}

Sha256::~Sha256() = default;

void Sha256::guncelle(const void* veri, std::size_t n) {
    if (ic_->k && !ic_->bitti && n) ic_->k->update(&ic_->ctx, veri, n);
}

std::string Sha256::bitirHam() {
    unsigned char d[SHA256_DIGEST_LENGTH];
    std::size_t n = SHA256_DIGEST_LENGTH;
    if (!ic_->k || ic_->bitti || ic_->k->final_(d, &ic_->ctx) != 1) n = 0;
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
