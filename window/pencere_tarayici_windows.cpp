// The browser application mode on Windows: where Edge and Chrome are installed.
#include <filesystem>
#include <system_error>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "window/pencere.hpp"

namespace kavlen {

std::string tarayiciBul() {
    struct Aday {
        const char* degisken;
        const char* yol;
    };
    // Edge before Chrome; Chrome's 64-bit folder before the 32-bit one, per-user last.
    static constexpr Aday adaylar[] = {
        {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
        {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
        {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
    };
    for (const auto& a : adaylar) {
        std::string kok = ortamDegiskeni(a.degisken);
        if (kok.empty()) continue;
        std::string y = yolBirlestir({kok, a.yol});
        std::error_code ec;
        if (std::filesystem::exists(yol(y), ec)) return y;
    }
    return {};
}

// The browser's sandbox runs under an administrator account on Windows.
bool tarayiciYoneticiMi() { return false; }

}  // namespace kavlen
