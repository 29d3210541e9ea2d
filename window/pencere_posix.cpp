// The window on POSIX: no embedded web view in this build, so every window is the
// browser application mode.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "window/pencere.hpp"

namespace kavlen {

namespace {

// Search order on PATH: Edge first, then Chrome, then Chromium; the launcher itself does not search.
constexpr const char* tarayiciAdlari[] = {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                                          "google-chrome-stable", "chromium", "chromium-browser"};

}  // namespace

bool yerlesikDestekli() { return false; }

YerlesikSonuc yerlesikCalistir(const PencereAyar&) { return std::unexpected(yerlesikYok()); }

std::string tarayiciBul() {
    for (const char* ad : tarayiciAdlari)
        if (std::string y = yoldaBul(ad); !y.empty()) return y;
    return {};
}

bool tarayiciYoneticiMi() { return ::geteuid() == 0; }

void pencereKapat() { tarayiciKapat(); }

bool uiDa(std::function<void()>) { return false; }

void oneGetirIstegi() {}

void disAc(const std::string& adres) {
    SurecAyar s;
    s.program = yoldaBul("xdg-open");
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
