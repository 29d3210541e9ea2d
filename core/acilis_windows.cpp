#include <windows.h>

#include "core/acilis.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {
namespace {

constexpr const wchar_t* calistirAnahtari = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The same name the uninstaller removes: "Kavlen-" and the product code.
std::wstring degerAdi() { return genis("Kavlen-" + etkinUrun().Kod); }

}  // namespace

std::string acilisKaydi() { return "HKCU\\" + dar(calistirAnahtari) + "\\" + dar(degerAdi()); }

bool acilistaBasliyor() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, calistirAnahtari, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    DWORD tur = 0;
    LONG r = RegQueryValueExW(k, degerAdi().c_str(), nullptr, &tur, nullptr, nullptr);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && (tur == REG_SZ || tur == REG_EXPAND_SZ);
}

Sonuc<void> acilistaBaslat(bool acik) {
    HKEY k = nullptr;
    LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, calistirAnahtari, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                             nullptr, &k, nullptr);
    if (r != ERROR_SUCCESS) return hata("Açılış kaydı açılamadı: " + sistemHatasi(static_cast<DWORD>(r)));
    if (acik) {
        auto p = programYolu();
        if (!p) {
            RegCloseKey(k);
            return hata("Program yolu bulunamadı: ", p.error());
        }
        // Quoted, so that a folder with a space in its name is not read as a program and arguments.
        const std::wstring deger = L"\"" + genis(*p) + L"\"";
        r = RegSetValueExW(k, degerAdi().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(deger.c_str()),
                           static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
    } else {
        r = RegDeleteValueW(k, degerAdi().c_str());
        if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
    }
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return hata("Açılış kaydı yazılamadı: " + sistemHatasi(static_cast<DWORD>(r)));
    return {};
}

}  // namespace kavlen
