// Linux: the identity comes from machine-id and the DMI product UUID, the system name from
// os-release.
#include <unistd.h>

#include <climits>
#include <mutex>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/yol.hpp"
#include "service_client/api.hpp"

namespace kavlen {
namespace {

std::mutex kokKilidi;
std::string sistemKoku;

std::string sistemDosyasi(const std::string& yolu) {
    std::string kok;
    {
        std::lock_guard l(kokKilidi);
        kok = sistemKoku;
    }
    return dosyaTamOku(kok + yolu).value_or("");
}

// The value of KEY=value in os-release, unquoted.
std::string osReleaseDegeri(const std::string& metin, std::string_view anahtar) {
    for (const std::string& satir : bol(metin, '\n')) {
        std::string s = kirp(satir);
        if (!basliyor(s, anahtar) || s.size() <= anahtar.size() || s[anahtar.size()] != '=') continue;
        std::string d = kirp(s.substr(anahtar.size() + 1));
        if (d.size() >= 2 && (d.front() == '"' || d.front() == '\'') && d.back() == d.front()) {
            d = d.substr(1, d.size() - 2);
            // Double-quoted values may escape $ " \ and `.
            std::string o;
            for (std::size_t i = 0; i < d.size(); ++i) {
                if (d[i] == '\\' && i + 1 < d.size()) ++i;
                o += d[i];
            }
            d = o;
        }
        return d;
    }
    return {};
}

}  // namespace

void sistemKokuAyarla(const std::string& kok) {
    std::lock_guard l(kokKilidi);
    sistemKoku = kok;
}

DonanimKaynaklari donanimKaynaklari() {
    return {kirp(sistemDosyasi("/etc/machine-id")), kirp(sistemDosyasi("/sys/class/dmi/id/product_uuid"))};
}

std::string isletimAdi() { return isletimAdiBicimle(osReleaseDegeri(sistemDosyasi("/etc/os-release"), "PRETTY_NAME")); }

std::string makineAdi() {
    char b[HOST_NAME_MAX + 1] = {};
    if (gethostname(b, sizeof b - 1) != 0) return {};
    return b;
}

}  // namespace kavlen
