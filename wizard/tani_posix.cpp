#include <fstream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "wizard/tani.hpp"

namespace kavlen {

// XDG_DESKTOP_DIR of the user's folder settings ("$HOME/Masaüstü" in a Turkish session), else
// ~/Desktop.
std::string masaustuKlasoru() {
    const std::string ev = ortamDegiskeni("HOME");
    if (ev.empty()) return {};
    std::string ayar = ortamDegiskeni("XDG_CONFIG_HOME");
    if (ayar.empty()) ayar = yolBirlestir({ev, ".config"});
    std::ifstream f(yol(yolBirlestir({ayar, "user-dirs.dirs"})));
    std::string satir;
    while (std::getline(f, satir)) {
        satir = kirp(satir);
        if (!basliyor(satir, "XDG_DESKTOP_DIR=")) continue;
        std::string d = satir.substr(16);
        if (d.size() >= 2 && d.front() == '"' && d.back() == '"') d = d.substr(1, d.size() - 2);
        if (basliyor(d, "$HOME")) d = ev + d.substr(5);
        // A desktop set to the home folder itself means "no desktop".
        if (!d.empty() && d.front() == '/' && yolTemizle(d) != yolTemizle(ev)) return yolTemizle(d);
        return {};
    }
    std::string m = yolBirlestir({ev, "Desktop"});
    return dosyaVar(m) ? m : std::string();
}

}  // namespace kavlen
