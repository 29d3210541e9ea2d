// USB HID scales on Windows: SetupAPI lists the HID interfaces, hid.dll tells which is a scale.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/tembel_windows.hpp"
#include "bridge/tutamak_windows.hpp"
#include "bridge/terazi_hid.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

struct guid {
    std::uint32_t A;
    std::uint16_t B;
    std::uint16_t C;
    std::uint8_t D[8];
};
static_assert(sizeof(guid) == sizeof(GUID));

struct spDeviceInterfaceData {
    std::uint32_t Boyut;
    guid Sinif;
    std::uint32_t Bayrak;
    std::uintptr_t Ayrilmis;
};
static_assert(sizeof(spDeviceInterfaceData) == 32);

struct hidpCaps {
    std::uint16_t Usage;
    std::uint16_t UsagePage;
    std::uint16_t InputReportByteLength;
    std::uint16_t OutputReportByteLength;
    std::uint16_t FeatureReportLength;
    std::uint16_t Ayrilmis[17];
    std::uint16_t Diger[10];
};
static_assert(sizeof(hidpCaps) == 64);

constinit TembelIslev<void(guid*)> hidD_GetHidGuid{L"hid.dll", "HidD_GetHidGuid"};
constinit TembelIslev<BOOLEAN(HANDLE, void**)> hidD_GetPreparsedData{L"hid.dll", "HidD_GetPreparsedData"};
constinit TembelIslev<BOOLEAN(void*)> hidD_FreePreparsedData{L"hid.dll", "HidD_FreePreparsedData"};
constinit TembelIslev<LONG(void*, hidpCaps*)> hidP_GetCaps{L"hid.dll", "HidP_GetCaps"};
constinit TembelIslev<BOOLEAN(HANDLE, void*, ULONG)> hidD_GetProductString{L"hid.dll", "HidD_GetProductString"};
constinit TembelIslev<HANDLE(const guid*, PCWSTR, HWND, DWORD)> setupDiGetClassDevsW{L"setupapi.dll",
                                                                                    "SetupDiGetClassDevsW"};
constinit TembelIslev<BOOL(HANDLE, void*, const guid*, DWORD, spDeviceInterfaceData*)> setupDiEnumDeviceInterfaces{
    L"setupapi.dll", "SetupDiEnumDeviceInterfaces"};
constinit TembelIslev<BOOL(HANDLE, spDeviceInterfaceData*, void*, DWORD, DWORD*, void*)>
    setupDiGetDeviceInterfaceDetailW{L"setupapi.dll", "SetupDiGetDeviceInterfaceDetailW"};
constinit TembelIslev<BOOL(HANDLE)> setupDiDestroyDeviceInfoList{L"setupapi.dll", "SetupDiDestroyDeviceInfoList"};
constinit TembelIslev<BOOL(HANDLE, LPOVERLAPPED)> cancelIoEx{L"kernel32.dll", "CancelIoEx"};

constexpr DWORD mevcutArayuzler = 0x12;  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE
constexpr DWORD enFazlaArayuz = 256;
constexpr DWORD enKucukAyrinti = 8, enBuyukAyrinti = 4096;
constexpr std::uint32_t ayrintiKaydiBoyutu = 8;  // SP_DEVICE_INTERFACE_DETAIL_DATA_W on 64-bit
constexpr LONG hidpBasarili = 0x00110000;       // HIDP_STATUS_SUCCESS
constexpr std::uint16_t teraziKullanimSayfasi = 0x8D;
constexpr ULONG urunAdiBaytlari = 256;        // 128 UTF-16 characters
constexpr int enKucukRapor = 6, varsayilanRapor = 64;
constexpr auto iptalYinelemesi = std::chrono::milliseconds(50);
constexpr auto iptalSiniri = std::chrono::seconds(1);

class winHid final : public hidOkuyucu {
public:
    winHid(HANDLE h, int uzunluk) : h_(h), uzunluk_(uzunluk) {}
    ~winHid() override { Kapat(); }

    Sonuc<std::string> RaporOku() override {
        if (!k_.gir()) return hata(std::string(kapaliHatasi));
        std::string b(static_cast<std::size_t>(uzunluk_), '\0');
        DWORD n = 0;
        BOOL ok = ReadFile(h_, b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
        DWORD e = ok ? 0 : GetLastError();
        k_.cik();
        if (!ok) return hata(sistemHatasi(e));
        if (k_.kapali()) return hata(std::string(kapaliHatasi));
        b.resize(n);
        return b;
    }

    // Cancels the waiting read (again, should it start just after a cancel) and closes the
    // handle once no read is left on it; a driver that ignores the cancel gets the close anyway.
    Sonuc<void> Kapat() override {
        if (!k_.kapat(iptalSiniri, iptalYinelemesi, [&] {
                if (cancelIoEx.var()) cancelIoEx(h_, nullptr);
            }))
            return {};
        if (!CloseHandle(h_)) return hata(sistemHatasi(GetLastError()));
        return {};
    }

private:
    HANDLE h_;
    int uzunluk_;
    TutamakKullanimi k_;
};

bool hidHazir() {
    return hidD_GetHidGuid.var() && hidD_GetPreparsedData.var() && hidD_FreePreparsedData.var() && hidP_GetCaps.var() &&
           hidD_GetProductString.var() && setupDiGetClassDevsW.var() && setupDiEnumDeviceInterfaces.var() &&
           setupDiGetDeviceInterfaceDetailW.var() && setupDiDestroyDeviceInfoList.var();
}

}  // namespace

std::vector<SeriBilgi> hidTeraziler() {
    if (!hidHazir()) return {};
    guid g{};
    hidD_GetHidGuid(&g);
    HANDLE liste = setupDiGetClassDevsW(&g, nullptr, nullptr, mevcutArayuzler);
    if (!liste || liste == INVALID_HANDLE_VALUE) return {};

    std::lock_guard l(hidKilidi());
    std::vector<hidAygit> bulunan;
    for (DWORD i = 0; i < enFazlaArayuz; ++i) {
        spDeviceInterfaceData arayuz{};
        arayuz.Boyut = sizeof(arayuz);
        if (!setupDiEnumDeviceInterfaces(liste, nullptr, &g, i, &arayuz)) break;
        DWORD boyut = 0;
        setupDiGetDeviceInterfaceDetailW(liste, &arayuz, nullptr, 0, &boyut, nullptr);
        if (boyut < enKucukAyrinti || boyut > enBuyukAyrinti) continue;
        std::string ayrinti(boyut, '\0');
        std::memcpy(ayrinti.data(), &ayrintiKaydiBoyutu, sizeof ayrintiKaydiBoyutu);
        if (!setupDiGetDeviceInterfaceDetailW(liste, &arayuz, ayrinti.data(), boyut, nullptr, nullptr)) continue;
        std::wstring yol((boyut - 4) / 2, L'\0');
        std::memcpy(yol.data(), ayrinti.data() + 4, yol.size() * sizeof(wchar_t));
        yol.resize(std::wcslen(yol.c_str()));

        HANDLE h = CreateFileW(yol.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        bool terazi = false;
        hidpCaps caps{};
        void* on = nullptr;
        if (hidD_GetPreparsedData(h, &on)) {
            terazi = hidP_GetCaps(on, &caps) == hidpBasarili && caps.UsagePage == teraziKullanimSayfasi;
            hidD_FreePreparsedData(on);
        }
        std::string aciklama = "USB terazi";
        if (terazi) {
            wchar_t urun[urunAdiBaytlari / sizeof(wchar_t) + 1] = {};
            if (hidD_GetProductString(h, urun, urunAdiBaytlari)) {
                std::wstring_view u(urun, wcsnlen(urun, urunAdiBaytlari / sizeof(wchar_t)));
                if (!u.empty()) aciklama = "USB terazi — " + dar(u);
            }
        }
        CloseHandle(h);
        if (terazi) bulunan.push_back({dar(yol), aciklama, caps.InputReportByteLength});
    }
    setupDiDestroyDeviceInfoList(liste);
    return hidKaydet(bulunan);
}

Sonuc<std::shared_ptr<hidOkuyucu>> hidAygitAc(const hidAygit& a) {
    HANDLE h = CreateFileW(genis(a.yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return hata(sistemHatasi(GetLastError()));
    try {
        return std::make_shared<winHid>(h, a.girdiU >= enKucukRapor ? a.girdiU : varsayilanRapor);
    } catch (const std::exception& e) {
        CloseHandle(h);
        return hata(std::string("terazi açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
