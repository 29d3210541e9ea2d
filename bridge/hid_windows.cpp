// USB HID scales on Windows: SetupAPI lists the HID interfaces, hid.dll tells which is a scale.
#include <windows.h>
// After windows.h.
#include <hidsdi.h>
#include <setupapi.h>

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

// hid.dll and setupapi.dll are loaded only when scales are listed, not with every start.
constinit TembelIslev<decltype(::HidD_GetHidGuid)> hidD_GetHidGuid{L"hid.dll", "HidD_GetHidGuid"};
constinit TembelIslev<decltype(::HidD_GetPreparsedData)> hidD_GetPreparsedData{L"hid.dll", "HidD_GetPreparsedData"};
constinit TembelIslev<decltype(::HidD_FreePreparsedData)> hidD_FreePreparsedData{L"hid.dll", "HidD_FreePreparsedData"};
constinit TembelIslev<decltype(::HidP_GetCaps)> hidP_GetCaps{L"hid.dll", "HidP_GetCaps"};
constinit TembelIslev<decltype(::HidD_GetProductString)> hidD_GetProductString{L"hid.dll", "HidD_GetProductString"};
constinit TembelIslev<decltype(::SetupDiGetClassDevsW)> setupDiGetClassDevsW{L"setupapi.dll", "SetupDiGetClassDevsW"};
constinit TembelIslev<decltype(::SetupDiEnumDeviceInterfaces)> setupDiEnumDeviceInterfaces{
    L"setupapi.dll", "SetupDiEnumDeviceInterfaces"};
constinit TembelIslev<decltype(::SetupDiGetDeviceInterfaceDetailW)> setupDiGetDeviceInterfaceDetailW{
    L"setupapi.dll", "SetupDiGetDeviceInterfaceDetailW"};
constinit TembelIslev<decltype(::SetupDiDestroyDeviceInfoList)> setupDiDestroyDeviceInfoList{
    L"setupapi.dll", "SetupDiDestroyDeviceInfoList"};

constexpr DWORD mevcutArayuzler = 0x12;  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE
constexpr DWORD enFazlaArayuz = 256;
constexpr DWORD enKucukAyrinti = 8, enBuyukAyrinti = 4096;
// Windows wants the size of the fixed record in cbSize, not that of the whole buffer: 8 in a
// 64-bit build, 6 in a 32-bit one.
constexpr DWORD ayrintiKaydiBoyutu = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
constexpr std::uint16_t teraziKullanimSayfasi = 0x8D;
constexpr ULONG urunAdiBaytlari = 256;        // 128 UTF-16 characters
constexpr int enKucukRapor = 6, varsayilanRapor = 64;
constexpr auto iptalYinelemesi = std::chrono::milliseconds(50);
constexpr auto iptalSiniri = std::chrono::seconds(1);

// Reads one scale through a synchronous handle. Reads enter and leave through k_, which lets
// Kapat, called from another thread, cancel a blocked ReadFile before the handle goes.
class winHid final : public hidOkuyucu {
public:
    winHid(SistemTutamagi h, int uzunluk) : h_(std::move(h)), uzunluk_(uzunluk) {}
    ~winHid() override { Kapat(); }

    Sonuc<std::string> RaporOku() override {
        if (!k_.gir()) return hata(std::string(kapaliHatasi));
        std::string b(static_cast<std::size_t>(uzunluk_), '\0');
        DWORD n = 0;
        // Blocks until the device sends a report. The buffer has to hold a full input report, or
        // the HID driver refuses the read.
        BOOL ok = ReadFile(h_.al(), b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
        // Taken before cik(), since a later system call could overwrite the thread's last error.
        DWORD e = ok ? 0 : GetLastError();
        k_.cik();
        if (!ok) return hata(sistemHatasi(e));
        // A report that arrives while the reader is being closed is dropped and answered as
        // closed.
        if (k_.kapali()) return hata(std::string(kapaliHatasi));
        b.resize(n);
        return b;
    }

    // Cancels the waiting read (again, should it start just after a cancel) and closes the
    // handle once no read is left on it; a driver that ignores the cancel gets the close anyway.
    Sonuc<void> Kapat() override {
        if (!k_.kapat(iptalSiniri, iptalYinelemesi, [&] {
                CancelIoEx(h_.al(), nullptr);
            }))
            return {};
        if (!h_.kapat()) return hata(sistemHatasi(GetLastError()));
        return {};
    }

private:
    SistemTutamagi h_;
    int uzunluk_;
    TutamakKullanimi k_;
};

// Every function must resolve before listing starts, so a missing library gives an empty list
// instead of a walk that stops halfway.
bool hidHazir() {
    return hidD_GetHidGuid.var() && hidD_GetPreparsedData.var() && hidD_FreePreparsedData.var() && hidP_GetCaps.var() &&
           hidD_GetProductString.var() && setupDiGetClassDevsW.var() && setupDiEnumDeviceInterfaces.var() &&
           setupDiGetDeviceInterfaceDetailW.var() && setupDiDestroyDeviceInfoList.var();
}

}  // namespace

// Walks the HID interfaces present, asks each for its path, opens it briefly to check the usage
// page, and registers the scales found through hidKaydet while hidKilidi is held.
std::vector<SeriBilgi> hidTeraziler() {
    if (!hidHazir()) return {};
    GUID g{};
    if (!hidD_GetHidGuid(&g)) return {};
    HDEVINFO liste = setupDiGetClassDevsW(&g, nullptr, nullptr, mevcutArayuzler).value_or(INVALID_HANDLE_VALUE);
    if (!liste || liste == INVALID_HANDLE_VALUE) return {};

    std::lock_guard l(hidKilidi());
    std::vector<hidAygit> bulunan;
    // The enumeration normally ends by failing past the last interface; the cap bounds it if that
    // never happens.
    for (DWORD i = 0; i < enFazlaArayuz; ++i) {
        SP_DEVICE_INTERFACE_DATA arayuz{};
        arayuz.cbSize = sizeof(arayuz);
        if (!setupDiEnumDeviceInterfaces(liste, nullptr, &g, i, &arayuz).value_or(FALSE)) break;
        // The call without a buffer is expected to fail and only fills in the size. If it fails
        // otherwise, the size stays 0 and the interface is skipped below.
        DWORD boyut = 0;
        (void)setupDiGetDeviceInterfaceDetailW(liste, &arayuz, nullptr, 0, &boyut, nullptr);
        if (boyut < enKucukAyrinti || boyut > enBuyukAyrinti) continue;
        std::string ayrinti(boyut, '\0');
        std::memcpy(ayrinti.data(), &ayrintiKaydiBoyutu, sizeof ayrintiKaydiBoyutu);
        auto* ayrintiKaydi = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(ayrinti.data());
        if (!setupDiGetDeviceInterfaceDetailW(liste, &arayuz, ayrintiKaydi, boyut, nullptr, nullptr).value_or(FALSE))
            continue;
        // The path follows the 4-byte cbSize. With boyut 204, 200 bytes remain, so 100 UTF-16
        // units; the resize then cuts at the terminator.
        std::wstring yol((boyut - 4) / 2, L'\0');
        std::memcpy(yol.data(), ayrinti.data() + 4, yol.size() * sizeof(wchar_t));
        yol.resize(std::wcslen(yol.c_str()));

        // Zero access is enough to query a device, and works even for those the system holds
        // exclusively, such as keyboards.
        SistemTutamagi h(CreateFileW(yol.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!h) continue;
        bool terazi = false;
        HIDP_CAPS caps{};
        PHIDP_PREPARSED_DATA on = nullptr;
        if (hidD_GetPreparsedData(h.al(), &on).value_or(FALSE)) {
            // HIDP_STATUS_SUCCESS is not zero, so the fallback 0 counts as failure.
            terazi = hidP_GetCaps(on, &caps).value_or(0) == HIDP_STATUS_SUCCESS && caps.UsagePage == teraziKullanimSayfasi;
            (void)hidD_FreePreparsedData(on);
        }
        std::string aciklama = "USB terazi";
        if (terazi) {
            // One unit more than the call may fill (129 against 128), so the name stays terminated
            // even at full length.
            wchar_t urun[urunAdiBaytlari / sizeof(wchar_t) + 1] = {};
            if (hidD_GetProductString(h.al(), urun, urunAdiBaytlari).value_or(FALSE)) {
                std::wstring_view u(urun, wcsnlen(urun, urunAdiBaytlari / sizeof(wchar_t)));
                if (!u.empty()) aciklama = "USB terazi — " + dar(u);
            }
        }
        h.kapat();
        // The report length is kept with the path because hidAygitAc sizes its read buffer from
        // it.
        if (terazi) bulunan.push_back({dar(yol), aciklama, caps.InputReportByteLength});
    }
    (void)setupDiDestroyDeviceInfoList(liste);
    return hidKaydet(bulunan);
}

Sonuc<std::shared_ptr<hidOkuyucu>> hidAygitAc(const hidAygit& a) {
    // Opened without FILE_FLAG_OVERLAPPED, so reads block the calling thread; sharing both ways
    // lets other programs keep the device open.
    SistemTutamagi h(CreateFileW(genis(a.yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!h) return hata(sistemHatasi(GetLastError()));
    try {
        // A length below 6 is not believed: 0 or 5 becomes 64, while 6 is used as it is.
        return std::make_shared<winHid>(std::move(h), a.girdiU >= enKucukRapor ? a.girdiU : varsayilanRapor);
    } catch (const std::exception& e) {
        return hata(std::string("terazi açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
