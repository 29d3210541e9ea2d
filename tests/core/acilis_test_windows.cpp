#include <windows.h>

#include <gtest/gtest.h>

#include "acilis_test.hpp"
#include "core/acilis.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen::test {
namespace {
constexpr const wchar_t* anahtar = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
std::wstring ad() { return genis("Kavlen-" + etkinUrun().Kod); }
void sil() {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, anahtar, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
        RegDeleteValueW(k, ad().c_str());
        RegCloseKey(k);
    }
}
}  // namespace

struct AcilisOrtami::Ic {};
AcilisOrtami::AcilisOrtami() : ic_(nullptr) { sil(); }
AcilisOrtami::~AcilisOrtami() { sil(); }

std::string acilisKomutu() {
    wchar_t b[2048] = {};
    DWORD n = sizeof b;
    if (RegGetValueW(HKEY_CURRENT_USER, anahtar, ad().c_str(), RRF_RT_REG_SZ, nullptr, b, &n) != ERROR_SUCCESS) return "";
    return dar(b);
}

void acilisKaydiYaz(const std::string& komut) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, anahtar, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
    std::wstring d = genis(komut);
    RegSetValueExW(k, ad().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(d.c_str()),
                   static_cast<DWORD>((d.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

}  // namespace kavlen::test
