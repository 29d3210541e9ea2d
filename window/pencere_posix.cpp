// The browser application mode and the system opener on POSIX; the embedded window is in
// pencere_linux.cpp.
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
#include "window/test_kancalari.hpp"

namespace kavlen {

namespace {

// Search order on PATH: Edge first, then Chrome, then Chromium; the launcher itself does not search.
constexpr const char* tarayiciAdlari[] = {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                                          "google-chrome-stable", "chromium", "chromium-browser"};

}  // namespace

std::string tarayiciBul() {
    for (const char* ad : tarayiciAdlari)
        if (std::string y = yoldaBul(ad); !y.empty()) return y;
    return {};
}

bool tarayiciYoneticiMi() { return ::geteuid() == 0; }

void disAc(const std::string& adres) {
    if (test::kabukAcKancasi.bagli()) {
        test::kabukAcKancasi(adres);
        return;
    }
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

Kanca<void(const std::string&)> test::kabukAcKancasi;

}  // namespace kavlen
