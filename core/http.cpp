#include "core/http.hpp"

#include "core/metin.hpp"

namespace kavlen {

std::string HttpYanit::baslik(std::string_view ad) const {
    for (const auto& [a, d] : basliklar)
        if (esitHarfsiz(a, ad)) return d;
    return {};
}

namespace {

// The target of a Location header against the address it came from.
std::string adresCozumle(const std::string& taban, const std::string& konum) {
    auto sema = taban.find("://");
    if (konum.find("://") != std::string::npos) return konum;
    if (sema == std::string::npos) return konum;
    std::string semaOnu = taban.substr(0, sema);
    if (konum.starts_with("//")) return semaOnu + ":" + konum;
    auto yolBasi = taban.find('/', sema + 3);
    std::string kok = yolBasi == std::string::npos ? taban : taban.substr(0, yolBasi);
    if (konum.starts_with("/")) return kok + konum;
    std::string yol = yolBasi == std::string::npos ? "/" : taban.substr(yolBasi);
    if (auto s = yol.find_first_of("?#"); s != std::string::npos) yol.resize(s);
    if (konum.starts_with("?")) return kok + yol + konum;
    yol.resize(yol.rfind('/') + 1);
    return kok + yol + konum;
}

// Scheme and authority ("https", "host:port") of an absolute address, lower case, the
// scheme's default port left out and credentials dropped; empty scheme when it has none.
std::pair<std::string, std::string> semaVeYetki(const std::string& adres) {
    auto sema = adres.find("://");
    if (sema == std::string::npos) return {};
    std::string s = harfKatla(adres.substr(0, sema));
    std::string y = adres.substr(sema + 3);
    y = y.substr(0, y.find_first_of("/?#\\"));
    if (auto at = y.rfind('@'); at != std::string::npos) y.erase(0, at + 1);
    y = harfKatla(y);
    if ((s == "http" && y.ends_with(":80")) || (s == "https" && y.ends_with(":443"))) y.resize(y.rfind(':'));
    return {s, y};
}

}  // namespace

bool yonlendirmeDurumu(int durum) { return durum == 301 || durum == 302 || durum == 303 || durum == 307 || durum == 308; }

Sonuc<Yonlendirme> yonlendirmeAdimi(const std::string& adres, const std::string& yontem, bool govdeVar, int durum,
                                    const std::string& konum) {
    Yonlendirme y{adresCozumle(adres, konum), yontem, govdeVar};
    const auto [eskiSema, eskiYetki] = semaVeYetki(adres);
    const auto [yeniSema, yeniYetki] = semaVeYetki(y.adres);
    if (yeniSema != "http" && yeniSema != "https") return hata("yönlendirme desteklenmeyen bir adrese: " + y.adres);
    // What went over TLS never continues in the clear.
    if (eskiSema == "https" && yeniSema != "https") return hata("güvenli bağlantıdan güvensiz adrese yönlendirme reddedildi");
    // As browsers do: 303 always, and 301/302 after a POST, continue with a bodiless GET.
    if (durum == 303 || ((durum == 301 || durum == 302) && yontem == "POST")) {
        y.yontem = "GET";
        y.govdeVar = false;
    }
    // A body (the device's identity among it) goes only where it was sent.
    if (y.govdeVar && (yeniSema != eskiSema || yeniYetki != eskiYetki))
        return hata("istek gövdesi başka bir sunucuya yönlendirilmedi");
    return y;
}

Sonuc<HttpYanit> HttpIstemci::al(const HttpIstek& istek, std::size_t sinir) {
    std::string govde;
    bool fazla = false;
    auto yanit = gonder(
        istek, [](const HttpYanit&) {},
        [&](const char* p, std::size_t n) {
            if (n > sinir - govde.size()) {
                fazla = true;
                return false;
            }
            govde.append(p, n);
            return true;
        });
    if (fazla) return hata("yanıt gövdesi " + std::to_string(sinir) + " baytı aşıyor");
    if (!yanit) return yanit;
    yanit->govde = std::move(govde);
    return yanit;
}

}  // namespace kavlen
