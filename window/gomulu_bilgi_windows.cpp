/*
 * Reports on the WebView2 runtime for diagnostics. The version text comes from the same kind of
 * lookup result that names where the runtime was found, and the crash folders come from scanning
 * the data folder for window profiles. Neither needs an open window.
 */
#include <filesystem>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"
#include "window/gomulu_bilgi.hpp"
#include "window/webview2_windows.hpp"

namespace fs = std::filesystem;

namespace kavlen {

std::string gomuluSurum(const Yerler& y) {
    auto g = webView2Bul(y);
    // The answer is text in every case: a missing runtime and an unknown version each get wording
    // of their own in place of an error.
    if (!g) return "WebView2 bulunamadı";
    return "WebView2 " + (g->surum.empty() ? std::string("(sürüm bilinmiyor)") : g->surum) + ", " + g->nereden;
}

// The runtime keeps its crash reports in the user data folder of each window profile.
std::vector<std::string> gomuluCokmeKlasorleri(const Yerler& y) {
    std::vector<std::string> v;
    // With an error code the scan does not throw when the data folder cannot be opened; the loop
    // then runs zero times and the list is empty.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(y.veri), ec)) {
        const std::string ad = yolMetni(e.path().filename());
        if (!Yerler::webview2ProfiliAdiMi(ad)) continue;
        const std::string k = yolBirlestir({yolMetni(e.path()), "EBWebView", "Crashpad", "reports"});
        // A profile gets this folder only once the runtime has made it, so profiles without one
        // are left out.
        if (fs::is_directory(yol(k), ec)) v.push_back(k);
    }
    return v;
}

}  // namespace kavlen
