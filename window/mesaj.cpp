/*
 * Builds the box's content from the error; its address stays empty except for a missing component
 * on Windows.
 */
#include "window/mesaj.hpp"

#include "core/platform.hpp"
#include "window/pencere.hpp"

namespace kavlen {

MesajIcerigi pencereHatasiIletisi(const std::string& baslik, const Hata& h) {
    MesajIcerigi m{baslik, h.metin, {}};
    if (windowsMu && h.tur == HataTuru::bilesenYok) m.adres = webView2IndirmeAdresi;
    return m;
}

}  // namespace kavlen
