#include "core/http.hpp"

#include "core/metin.hpp"

namespace kavlen {

std::string HttpYanit::baslik(std::string_view ad) const {
    for (const auto& [a, d] : basliklar)
        if (esitHarfsiz(a, ad)) return d;
    return {};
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
