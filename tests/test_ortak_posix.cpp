// Environment of the test process, POSIX.
#include <cstdlib>
#include <optional>
#include <string>

namespace kavlen::test {

void ortamYaz(const char* ad, const char* deger) {
    if (deger) ::setenv(ad, deger, 1);
    else ::unsetenv(ad);
}

std::optional<std::string> ortamOku(const char* ad) {
    const char* v = std::getenv(ad);
    if (!v) return std::nullopt;
    return std::string(v);
}

bool wineAltinda() { return false; }

}  // namespace kavlen::test
