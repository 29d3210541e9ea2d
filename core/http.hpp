// HTTP(S) client over the platform's own stack (WinHTTP on Windows, libcurl elsewhere):
// redirects followed, an overall time limit per client, bodies streamed in chunks.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

struct HttpIstek {
    std::string yontem = "GET";
    std::string adres;
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
};

struct HttpYanit {
    int durum = 0;
    std::vector<std::pair<std::string, std::string>> basliklar;
    long long uzunluk = -1;  // Content-Length, -1 when not given
    std::string govde;       // only filled by HttpIstemci::al
    // Header value by name, compared without regard to case; empty when absent.
    std::string baslik(std::string_view ad) const;
};

// One step of a redirect as both platforms follow it.
struct Yonlendirme {
    std::string adres;   // absolute
    std::string yontem;
    bool govdeVar = false;  // the request body goes again
};
// The step a redirect reply `durum` with Location `konum` asks for after a request to `adres`;
// an error when it must not be followed: from https to anything else, or a body sent again
// to another origin. 303, and 301/302 after a POST, continue with a GET without a body.
Sonuc<Yonlendirme> yonlendirmeAdimi(const std::string& adres, const std::string& yontem, bool govdeVar, int durum,
                                    const std::string& konum);
bool yonlendirmeDurumu(int durum);

class HttpIstemci {
public:
    explicit HttpIstemci(std::chrono::milliseconds toplamSure, int enCokYonlendirme = 10);
    // Streams the body: `basladi` sees the final reply head before any body chunk; `parca`
    // returns false to abort the transfer. The error text is the transport's own.
    Sonuc<HttpYanit> gonder(const HttpIstek& istek, const std::function<void(const HttpYanit&)>& basladi,
                            const std::function<bool(const char*, std::size_t)>& parca);
    // The whole body, at most `sinir` bytes (an error past that).
    Sonuc<HttpYanit> al(const HttpIstek& istek, std::size_t sinir);

private:
    std::chrono::milliseconds sure_;
    int yonlendirme_;
};

}  // namespace kavlen
