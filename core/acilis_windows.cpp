#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>

#include "core/acilis.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surum_secimi.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {
namespace {

constexpr const wchar_t* calistirAnahtari = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The same name the uninstaller removes: "Kavlen-" and the product code.
std::wstring degerAdi() { return genis("Kavlen-" + etkinUrun().Kod); }

}  // namespace

std::string acilisKaydi() { return "HKCU\\" + dar(calistirAnahtari) + "\\" + dar(degerAdi()); }

namespace {

bool degerVar(HKEY k) {
    DWORD tur = 0;
    LONG r = RegQueryValueExW(k, degerAdi().c_str(), nullptr, &tur, nullptr, nullptr);
    return r == ERROR_SUCCESS && (tur == REG_SZ || tur == REG_EXPAND_SZ);
}

// The Run key held open and the last answer with the key's last write time: the wizard's page
// asks several times a second, and a value set or removed changes that time.
struct SonAcilisOkumasi {
    std::mutex m;
    HKEY k = nullptr;
    std::optional<std::uint64_t> yazilma;  // the time the answer belongs to; empty: none kept
    bool acik = false;
};

std::uint64_t sayi(const FILETIME& f) { return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

}  // namespace

bool acilistaBasliyor() {
    static auto* son = new SonAcilisOkumasi();
    std::lock_guard l(son->m);
    FILETIME simdi{};
    GetSystemTimeAsFileTime(&simdi);
    if (!son->k && RegOpenKeyExW(HKEY_CURRENT_USER, calistirAnahtari, 0, KEY_QUERY_VALUE, &son->k) != ERROR_SUCCESS) {
        son->k = nullptr;
        return false;
    }
    FILETIME yazilma{};
    if (RegQueryInfoKeyW(son->k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &yazilma) != ERROR_SUCCESS) {
        // The key went away under us (removed and made again): look afresh next time.
        RegCloseKey(son->k);
        son->k = nullptr;
        son->yazilma.reset();
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, calistirAnahtari, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
        const bool acik = degerVar(k);
        RegCloseKey(k);
        return acik;
    }
    if (son->yazilma && *son->yazilma == sayi(yazilma)) return son->acik;
    son->acik = degerVar(son->k);
    // A change within the clock's step of this look might come with the same time: such an
    // answer is not kept (100 ns steps).
    constexpr std::uint64_t guvenPayi = 3ull * 10000000ull;
    if (sayi(yazilma) + guvenPayi < sayi(simdi)) son->yazilma = sayi(yazilma);
    else son->yazilma.reset();
    return son->acik;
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
        // In the versions' layout the login start names the stable entry point: this version's
        // folder goes with the next update.
        std::string yolu = *p;
        if (const std::string kok = kurulumKoku(yolMetni(yol(yolu).parent_path())); !kok.empty())
            yolu = yolBirlestir({kok, yolu.substr(yolu.find_last_of("\\/") + 1)});
        // Quoted, so that a folder with a space in its name is not read as a program and arguments.
        const std::wstring deger = L"\"" + genis(yolu) + L"\"";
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
