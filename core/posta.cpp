#include "core/posta.hpp"

#include <filesystem>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/giris.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

namespace kavlen {

std::string bulutBaslangicAdresi() {
    std::string a = ortamDegiskeni("KAVLEN_BULUT_ADRES");
    if (!a.empty()) return a;
    Urun u = etkinUrun();
    return u.BulutAdres + u.Baslangic;
}

std::string sorguKacis(std::string_view s) {
    static constexpr char h[] = "0123456789ABCDEF";
    std::string o;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            o += static_cast<char>(c);
        } else if (c == ' ') {
            o += '+';
        } else {
            o += '%';
            o += h[c >> 4];
            o += h[c & 15];
        }
    }
    return o;
}

std::string postaYazAdresi(const std::string& taban, const std::string& baglanti) {
    return taban + "posta?yaz=" + sorguKacis(baglanti);
}

std::string postaBetigi(const std::string& adres) { return "location.href=" + jsonYaz(json(adres)); }

void postaIzleyiciBaslat(const std::string& dosya, const std::string& taban,
                         std::function<void(const std::string& adres)> ac, std::chrono::milliseconds aralik) {
    (void)arkaPlandaCalistir("posta isteği izleyicisi", [=] {
        for (;;) {
            std::this_thread::sleep_for(aralik);
            // Not there yet, or cut short by a read error: tried again on the next round.
            auto metin = dosyaTamOku(dosya);
            if (!metin) continue;
            std::error_code ec;
            std::filesystem::remove(yol(dosya), ec);
            const std::string baglanti = kirp(*metin);
            gunluk("ikinci açılıştan e-posta bağlantısı alındı: %s", baglanti);
            ac(postaYazAdresi(taban, baglanti));
        }
    });
}

}  // namespace kavlen
