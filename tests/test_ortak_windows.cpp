// Environment of the test process, Windows: the wide CRT call also sets the process
// environment that GetEnvironmentVariableW and started programs see.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/windows_yardim.hpp"

namespace kavlen::test {

void ortamYaz(const char* ad, const char* deger) {
    // An empty value removes the variable; Windows keeps no empty variables.
    _wputenv_s(genis(ad).c_str(), deger ? genis(deger).c_str() : L"");
}

std::optional<std::string> ortamOku(const char* ad) {
    std::wstring w = genis(ad);
    DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring b(n, L'\0');
    n = GetEnvironmentVariableW(w.c_str(), b.data(), n);
    b.resize(n);
    return dar(b);
}

bool wineAltinda() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace kavlen::test
