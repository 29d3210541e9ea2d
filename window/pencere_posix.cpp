// The window on POSIX: no embedded web view in this build, so every window is the
// browser application mode.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "window/pencere.hpp"

namespace kavlen {

namespace {

// Search order on PATH: Edge first, then Chrome, then Chromium.
constexpr const char* tarayiciAdlari[] = {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                                          "google-chrome-stable", "chromium", "chromium-browser"};

bool calistirilabilir(const std::string& y) {
    std::error_code ec;
    return std::filesystem::is_regular_file(yol(y), ec) && ::access(y.c_str(), X_OK) == 0;
}

// First executable of that name on PATH; the launcher itself does not search.
std::string pathtaBul(const char* ad) {
    for (const auto& klasor : bol(ortamDegiskeni("PATH"), ':')) {
        if (klasor.empty()) continue;
        std::string y = klasor + "/" + ad;
        if (calistirilabilir(y)) return y;
    }
    return {};
}

}  // namespace

bool yerlesikDestekli() { return false; }

YerlesikSonuc yerlesikCalistir(const PencereAyar&) { return std::unexpected(yerlesikYok()); }

std::string tarayiciBul() {
    for (const char* ad : tarayiciAdlari)
        if (std::string y = pathtaBul(ad); !y.empty()) return y;
    return {};
}

bool tarayiciYoneticiMi() { return ::geteuid() == 0; }

void pencereKapat() { tarayiciKapat(); }

bool uiDa(std::function<void()>) { return false; }

void oneGetirIstegi() {}

void disAc(const std::string& adres) {
    SurecAyar s;
    s.program = pathtaBul("xdg-open");
    if (s.program.empty()) return;
    s.argumanlar = {adres};
    s.sahibiyleOlsun = false;
    auto p = surecBaslat(s);
    // Collected in the background so the opener leaves no zombie behind.
    if (p) try {
            std::thread([q = *p] { (void)q->bekle(); }).detach();
        } catch (const std::system_error&) {
        }
}

// No tray on POSIX: notifications and the unread count have nowhere to go.
void bildirimGoster(const std::string&, const std::string&) {}
void okunmamisGoster(int) {}

}  // namespace kavlen
