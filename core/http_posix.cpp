// The calls below go through a table bound at run time; the header's type-checking macros
// would name the linked functions.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "core/http.hpp"
#include "core/metin.hpp"

namespace kavlen {

namespace {

// Our streaming callback reads straight from curl's receive buffer, so this is the one buffer.
constexpr long alimTamponu = 64 * 1024;

// libcurl is loaded on the first request, not linked: with the TLS, Kerberos, LDAP and SSH
// libraries it brings it made every start some 6 ms slower, for a program whose first
// request usually comes long after its window is open.
constexpr const char* curlKutuphanesi = "libcurl.so.4";

#define KAVLEN_CURL_ISLEVLERI(X) \
    X(curl_global_init)          \
    X(curl_easy_init)            \
    X(curl_easy_setopt)          \
    X(curl_easy_perform)         \
    X(curl_easy_getinfo)         \
    X(curl_easy_strerror)        \
    X(curl_easy_cleanup)         \
    X(curl_slist_append)         \
    X(curl_slist_free_all)

struct CurlIslevleri {
#define KAVLEN_ALAN(ad) decltype(&::ad) ad = nullptr;
    KAVLEN_CURL_ISLEVLERI(KAVLEN_ALAN)
#undef KAVLEN_ALAN
};

CurlIslevleri cl;

// The table, or why it could not be had (the same answer for the whole run).
Sonuc<void> curlHazirla() {
    static std::once_flag bir;
    static std::string neden;
    std::call_once(bir, [] {
        void* k = ::dlopen(curlKutuphanesi, RTLD_NOW | RTLD_LOCAL);
        if (!k) {
            const char* e = ::dlerror();
            neden = std::string(curlKutuphanesi) + " yüklenemedi" + (e ? std::string(": ") + e : std::string());
            return;
        }
        CurlIslevleri t;
#define KAVLEN_BAGLA(ad)                                                       \
    if (neden.empty()) {                                                       \
        t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(k, #ad));              \
        if (!t.ad) neden = std::string(curlKutuphanesi) + ": " #ad " bulunamadı"; \
    }
        KAVLEN_CURL_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
        if (!neden.empty()) return;
        if (t.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            neden = "libcurl başlatılamadı";
            return;
        }
        cl = t;
    });
    if (!neden.empty()) return hata(neden);
    return {};
}

struct Aktarim {
    HttpYanit yanit;
    const std::function<void(const HttpYanit&)>* basladi = nullptr;
    const std::function<bool(const char*, std::size_t)>* parca = nullptr;
    CURL* c = nullptr;
    bool basladiCagrildi = false;
    bool durduruldu = false;
    bool yonlendirmeIzlenir = false;  // a redirect reply is followed here: its body is nobody's
    bool yonlendirme = false;         // this reply is one
};

void basiBildir(Aktarim& a) {
    if (a.basladiCagrildi) return;
    a.basladiCagrildi = true;
    long kod = 0;
    cl.curl_easy_getinfo(a.c, CURLINFO_RESPONSE_CODE, &kod);
    a.yanit.durum = static_cast<int>(kod);
    a.yanit.uzunluk = -1;
    if (a.yonlendirmeIzlenir && yonlendirmeDurumu(a.yanit.durum) && !a.yanit.baslik("Location").empty()) {
        a.yonlendirme = true;
        return;
    }
    std::string u = a.yanit.baslik("Content-Length");
    if (!u.empty()) {
        try {
            std::size_t son = 0;
            long long v = std::stoll(u, &son);
            if (son == u.size() && v >= 0) a.yanit.uzunluk = v;
        } catch (...) {
        }
    }
    if (*a.basladi) (*a.basladi)(a.yanit);
}

size_t baslikGeldi(char* p, size_t boy, size_t adet, void* kullanici) {
    auto& a = *static_cast<Aktarim*>(kullanici);
    std::string_view satir(p, boy * adet);
    // Every reply on the way (redirects, 100 Continue) starts a new header block.
    if (satir.starts_with("HTTP/")) {
        a.yanit.basliklar.clear();
    } else if (auto iki = satir.find(':'); iki != std::string_view::npos) {
        a.yanit.basliklar.emplace_back(kirp(satir.substr(0, iki)), kirp(satir.substr(iki + 1)));
    }
    return boy * adet;
}

size_t govdeGeldi(char* p, size_t boy, size_t adet, void* kullanici) {
    auto& a = *static_cast<Aktarim*>(kullanici);
    std::size_t n = boy * adet;
    try {
        basiBildir(a);
        if (a.yonlendirme) return n;
        if (*a.parca && !(*a.parca)(p, n)) {
            a.durduruldu = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } catch (...) {
        a.durduruldu = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// The cause in words a technician can act on; the transport's own text for the rest.
std::string baglantiHatasi(CURL* c, CURLcode r, const char* ayrinti) {
    std::string kendi = ayrinti[0] ? std::string(ayrinti) : std::string(cl.curl_easy_strerror(r));
    switch (r) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return "sunucu adı çözülemedi";
        case CURLE_COULDNT_CONNECT: {
            long e = 0;
            cl.curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &e);
            return e == ECONNREFUSED ? "bağlantı kurulamadı (reddedildi)" : "bağlantı kurulamadı";
        }
        case CURLE_OPERATION_TIMEDOUT: return "zaman aşımı";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return "sunucu sertifikası doğrulanamadı";
        case CURLE_SSL_CONNECT_ERROR: return "güvenli bağlantı kurulamadı";
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR: return "bağlantı koptu";
        default: return kendi;
    }
}

}  // namespace

HttpIstemci::HttpIstemci(std::chrono::milliseconds toplamSure, int enCokYonlendirme)
    : sure_(toplamSure), yonlendirme_(enCokYonlendirme) {}

Sonuc<HttpYanit> HttpIstemci::gonder(const HttpIstek& istek, const std::function<void(const HttpYanit&)>& basladi,
                                     const std::function<bool(const char*, std::size_t)>& parca) {
    if (auto h = curlHazirla(); !h) return hata("HTTP istemcisi başlatılamadı: " + h.error().metin);
    // Redirects are followed here, with the same rules as on Windows; the overall limit
    // covers the whole chain.
    const auto bitis = std::chrono::steady_clock::now() + sure_;
    std::string adres = istek.adres;
    std::string yontem = istek.yontem;
    bool govdeVar = !istek.govde.empty() || yontem == "POST";
    for (int yonlendirme = 0;; ++yonlendirme) {
        const auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(bitis - std::chrono::steady_clock::now());
        if (kalan.count() <= 0) return hata("zaman aşımı");
        CURL* c = cl.curl_easy_init();
        if (!c) return hata("HTTP istemcisi başlatılamadı");
        Aktarim a;
        a.c = c;
        a.basladi = &basladi;
        a.parca = &parca;
        a.yonlendirmeIzlenir = yontem != "HEAD";
        curl_slist* liste = nullptr;
        for (const auto& [ad, deger] : istek.basliklar) liste = cl.curl_slist_append(liste, (ad + ": " + deger).c_str());
        char hataMetni[CURL_ERROR_SIZE] = {0};

        cl.curl_easy_setopt(c, CURLOPT_URL, adres.c_str());
        cl.curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        cl.curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        cl.curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(kalan.count()));
        cl.curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        cl.curl_easy_setopt(c, CURLOPT_BUFFERSIZE, alimTamponu);
        cl.curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hataMetni);
        cl.curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, baslikGeldi);
        cl.curl_easy_setopt(c, CURLOPT_HEADERDATA, &a);
        cl.curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, govdeGeldi);
        cl.curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
        if (liste) cl.curl_easy_setopt(c, CURLOPT_HTTPHEADER, liste);
        if (yontem == "POST") {
            cl.curl_easy_setopt(c, CURLOPT_POST, 1L);
            cl.curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(govdeVar ? istek.govde.size() : 0));
            cl.curl_easy_setopt(c, CURLOPT_POSTFIELDS, govdeVar ? istek.govde.data() : "");
        } else if (yontem == "HEAD") {
            cl.curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        } else if (yontem != "GET") {
            cl.curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, yontem.c_str());
            if (govdeVar && !istek.govde.empty()) {
                cl.curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(istek.govde.size()));
                cl.curl_easy_setopt(c, CURLOPT_POSTFIELDS, istek.govde.data());
            }
        }

        CURLcode r = cl.curl_easy_perform(c);
        // A reply with an empty body never reaches the body callback.
        if (r == CURLE_OK && !a.basladiCagrildi) {
            try {
                basiBildir(a);
            } catch (...) {
            }
        }
        std::string neden = r == CURLE_OK || a.durduruldu ? std::string() : baglantiHatasi(c, r, hataMetni);
        cl.curl_slist_free_all(liste);
        cl.curl_easy_cleanup(c);
        if (r != CURLE_OK) {
            if (a.durduruldu) return hata("aktarım durduruldu");
            return hata(neden);
        }
        if (!a.yonlendirme) return a.yanit;
        if (yonlendirme >= yonlendirme_) return hata("çok fazla yönlendirme");
        auto y = yonlendirmeAdimi(adres, yontem, govdeVar, a.yanit.durum, a.yanit.baslik("Location"));
        if (!y) return std::unexpected(y.error());
        adres = y->adres;
        yontem = y->yontem;
        govdeVar = y->govdeVar;
    }
}

}  // namespace kavlen
