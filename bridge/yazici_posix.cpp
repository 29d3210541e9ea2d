// Printers through CUPS. libcups is loaded on the first printer request, not linked: most
// starts print nothing, and a machine without CUPS still runs (its pages get a clear error).
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "bridge/yazici.hpp"

namespace kavlen {

namespace {

constexpr const char* cupsKutuphanesi = "libcups.so.2";
// Connecting to the print service; it is local (or a print server on the shop's network).
constexpr int baglantiSuresiMs = 5000;
constexpr const char* hamIsAdi = "Kavlen ham iş";

#define KAVLEN_CUPS_ISLEVLERI(X) \
    X(cupsServer)                \
    X(cupsSetServer)             \
    X(ippPort)                   \
    X(cupsEncryption)            \
    X(httpConnect2)              \
    X(httpClose)                 \
    X(cupsGetDests2)             \
    X(cupsFreeDests)             \
    X(cupsGetOption)             \
    X(cupsCreateJob)             \
    X(cupsStartDocument)         \
    X(cupsWriteRequestData)      \
    X(cupsFinishDocument)        \
    X(cupsCancelJob2)            \
    X(cupsLastError)             \
    X(cupsLastErrorString)

struct CupsIslevleri {
#define KAVLEN_ALAN(ad) decltype(&::ad) ad = nullptr;
    KAVLEN_CUPS_ISLEVLERI(KAVLEN_ALAN)
#undef KAVLEN_ALAN
};

CupsIslevleri cu;

Sonuc<void> cupsHazirla() {
    static std::once_flag bir;
    static std::string neden;
    std::call_once(bir, [] {
        void* k = ::dlopen(cupsKutuphanesi, RTLD_NOW | RTLD_LOCAL);
        if (!k) {
            neden = std::string(biriktiriciYokHatasi) + " (" + cupsKutuphanesi + " yüklenemedi)";
            return;
        }
        CupsIslevleri t;
#define KAVLEN_BAGLA(ad)                                                            \
    if (neden.empty()) {                                                            \
        t.ad = reinterpret_cast<decltype(t.ad)>(::dlsym(k, #ad));                   \
        if (!t.ad) neden = std::string(cupsKutuphanesi) + ": " #ad " bulunamadı";   \
    }
        KAVLEN_CUPS_ISLEVLERI(KAVLEN_BAGLA)
#undef KAVLEN_BAGLA
        if (neden.empty()) cu = t;
    });
    if (!neden.empty()) return hata(neden);
    return {};
}

// One connection per request: libcups keeps its state per thread, and the requests of the
// page come on tasks of their own. The server is CUPS_SERVER or the client's configuration.
struct Baglanti {
    http_t* h = nullptr;
    Baglanti() = default;
    Baglanti(const Baglanti&) = delete;
    Baglanti& operator=(const Baglanti&) = delete;
    ~Baglanti() {
        if (h) cu.httpClose(h);
    }
};

Sonuc<void> baglan(Baglanti& b) {
    if (auto r = cupsHazirla(); !r) return r;
    // libcups keeps the server it found per thread; a pooled thread would keep it for good.
    cu.cupsSetServer(nullptr);
    b.h = cu.httpConnect2(cu.cupsServer(), cu.ippPort(), nullptr, AF_UNSPEC, cu.cupsEncryption(), 1,
                          baglantiSuresiMs, nullptr);
    if (!b.h) return hata(std::string(biriktiriciYokHatasi));
    return {};
}

std::string cupsHatasi() {
    const char* m = cu.cupsLastErrorString();
    return m && *m ? std::string(m) : "CUPS hatası " + std::to_string(static_cast<int>(cu.cupsLastError()));
}

Sonuc<std::vector<YaziciBilgi>> listele(http_t* h) {
    cups_dest_t* hedefler = nullptr;
    int n = cu.cupsGetDests2(h, &hedefler);
    std::vector<YaziciBilgi> l;
    if (n <= 0) {
        ipp_status_t s = cu.cupsLastError();
        // No printers at all is an answer; a server that stopped answering is not.
        if (s == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || s == IPP_STATUS_ERROR_INTERNAL)
            return hata(std::string(biriktiriciYokHatasi));
        return l;
    }
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = hedefler[i];
        if (d.instance) continue;  // the user's saved option sets, not printers
        YaziciBilgi y;
        y.ad = d.name;
        y.varsayilan = d.is_default != 0;
        const char* durum = cu.cupsGetOption("printer-state", d.num_options, d.options);
        std::string nedenler;
        if (const char* r = cu.cupsGetOption("printer-state-reasons", d.num_options, d.options)) nedenler = r;
        y.duraklatildi = durum && std::string(durum) == "5";
        y.kapali = nedenler.find("offline") != std::string::npos;
        if (y.kapali) y.durum = "kapalı";
        else if (y.duraklatildi) y.durum = "duraklatıldı";
        else if (durum && std::string(durum) == "4") y.durum = "yazdırıyor";
        else if (durum && std::string(durum) == "3") y.durum = "hazır";
        l.push_back(std::move(y));
    }
    cu.cupsFreeDests(n, hedefler);
    return l;
}

}  // namespace

Sonuc<std::vector<YaziciBilgi>> yazicilar() {
    Baglanti b;
    if (auto r = baglan(b); !r) return std::unexpected(r.error());
    return listele(b.h);
}

Sonuc<void> hamYazdir(const std::string& yazici, std::string_view veri) {
    Baglanti b;
    if (auto r = baglan(b); !r) return r;
    auto l = listele(b.h);
    if (!l) return std::unexpected(l.error());
    auto y = yaziciSec(*l, yazici);
    if (!y) return std::unexpected(y.error());
    const char* ad = y->ad.c_str();
    int is = cu.cupsCreateJob(b.h, ad, hamIsAdi, 0, nullptr);
    if (is <= 0) return hata(std::string(yazdirmaHatasi) + cupsHatasi());
    if (cu.cupsStartDocument(b.h, ad, is, hamIsAdi, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        std::string m = cupsHatasi();
        cu.cupsCancelJob2(b.h, ad, is, 0);
        return hata(std::string(yazdirmaHatasi) + m);
    }
    if (!veri.empty() && cu.cupsWriteRequestData(b.h, veri.data(), veri.size()) != HTTP_STATUS_CONTINUE) {
        std::string m = cupsHatasi();
        (void)cu.cupsFinishDocument(b.h, ad);
        cu.cupsCancelJob2(b.h, ad, is, 0);
        return hata(std::string(yazdirmaHatasi) + m);
    }
    if (cu.cupsFinishDocument(b.h, ad) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return hata(std::string(yazdirmaHatasi) + cupsHatasi());
    return {};
}

}  // namespace kavlen
