#include <dlfcn.h>

#include "window/gomulu_bilgi.hpp"

namespace kavlen {

// Asked of the library itself, as the window loads it; it is loaded here only for the question.
std::string gomuluSurum(const Yerler&) {
    void* k = ::dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!k) return "WebKitGTK 4.1 bulunamadı";
    using Islev = unsigned (*)();
    auto parca = [&](const char* ad) {
        auto f = reinterpret_cast<Islev>(::dlsym(k, ad));
        return f ? std::to_string(f()) : std::string("?");
    };
    return "WebKitGTK " + parca("webkit_get_major_version") + "." + parca("webkit_get_minor_version") + "." +
           parca("webkit_get_micro_version");
}

// WebKitGTK keeps no crash reports of its own.
std::vector<std::string> gomuluCokmeKlasorleri(const Yerler&) { return {}; }

}  // namespace kavlen
