#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/acilis.hpp"
#include "core/dosya_imzasi.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

// An argument of Exec: quoted, the characters the quoting gives a meaning escaped, and the
// backslashes of that escaping doubled once more for the desktop entry's own string rules.
std::string execArgumani(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$') o += "\\\\";
        else if (c == '\\') o += "\\\\\\";
        if (c == '%') o += '%';
        o += c;
    }
    return o + "\"";
}

}  // namespace

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart, as desktops read it.
std::string acilisKaydi() {
    std::string k = ortamDegiskeni("XDG_CONFIG_HOME");
    if (k.empty()) k = yolBirlestir({ortamDegiskeni("HOME"), ".config"});
    return yolBirlestir({k, "autostart", "kavlen-" + etkinUrun().Kod + ".desktop"});
}

namespace {

bool kayitAcik(const std::string& d) {
    std::ifstream f(yol(d));
    if (!f) return false;
    std::string satir;
    while (std::getline(f, satir)) {
        satir = kirp(satir);
        // An entry the desktop has been told to skip does not start anything.
        if (esitHarfsiz(satir, "Hidden=true") || esitHarfsiz(satir, "X-GNOME-Autostart-enabled=false")) return false;
    }
    return true;
}

}  // namespace

bool acilistaBasliyor() {
    // Read again only when the entry looks changed: the wizard's page asks several times a second.
    static auto* son = new DegisinceOkunan<bool>();
    const std::string d = acilisKaydi();
    return son->al(d, [&] { return kayitAcik(d); });
}

Sonuc<void> acilistaBaslat(bool acik) {
    const std::string d = acilisKaydi();
    if (!acik) {
        std::error_code ec;
        fs::remove(yol(d), ec);
        if (ec) return hata("Açılış kaydı silinemedi: " + d + ": " + hataKoduMetni(ec));
        return {};
    }
    auto p = programYolu();
    if (!p) return hata("Program yolu bulunamadı: ", p.error());
    if (auto r = klasorOlustur(yolMetni(yol(d).parent_path())); !r) return hata("Açılış klasörü oluşturulamadı: ", r.error());
    const Urun u = etkinUrun();
    std::string metin = "[Desktop Entry]\nType=Application\nName=" + u.Ad + "\nComment=" + u.Aciklama +
                        "\nExec=" + execArgumani(*p) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    if (auto r = dosyaYaz(d, metin); !r) return hata("Açılış kaydı yazılamadı: ", r.error());
    return {};
}

}  // namespace kavlen
