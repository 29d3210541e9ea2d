// Serial ports on Windows: the SERIALCOMM map of the registry and the Win32 comm calls.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "bridge/seri.hpp"
#include "core/tembel_windows.hpp"
#include "bridge/tutamak_windows.hpp"
#include "core/metin.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

// The DCB as we declare it: Bayraklar is the record's bit-field word.
struct dcb {
    std::uint32_t DCBlength;
    std::uint32_t BaudRate;
    std::uint32_t Bayraklar;
    std::uint16_t wReserved;
    std::uint16_t XonLim;
    std::uint16_t XoffLim;
    std::uint8_t ByteSize;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    std::uint16_t wReserved1;
};
static_assert(sizeof(dcb) == 28 && sizeof(dcb) == sizeof(DCB));

struct commTimeouts {
    std::uint32_t ReadIntervalTimeout;
    std::uint32_t ReadTotalTimeoutMultiplier;
    std::uint32_t ReadTotalTimeoutConstant;
    std::uint32_t WriteTotalTimeoutMultiplier;
    std::uint32_t WriteTotalTimeoutConstant;
};
static_assert(sizeof(commTimeouts) == sizeof(COMMTIMEOUTS));

constinit TembelIslev<LSTATUS(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY)> regOpenKeyExW{L"advapi32.dll", "RegOpenKeyExW"};
constinit TembelIslev<LSTATUS(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)> regEnumValueW{
    L"advapi32.dll", "RegEnumValueW"};
constinit TembelIslev<LSTATUS(HKEY)> regCloseKey{L"advapi32.dll", "RegCloseKey"};
constinit TembelIslev<BOOL(HANDLE, dcb*)> getCommState{L"kernel32.dll", "GetCommState"};
constinit TembelIslev<BOOL(HANDLE, dcb*)> setCommState{L"kernel32.dll", "SetCommState"};
constinit TembelIslev<BOOL(HANDLE, commTimeouts*)> setCommTimeouts{L"kernel32.dll", "SetCommTimeouts"};
constinit TembelIslev<BOOL(HANDLE, DWORD)> purgeComm{L"kernel32.dll", "PurgeComm"};

constexpr const wchar_t* seriAnahtari = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD enFazlaDeger = 256;
constexpr DWORD degerAdiU = 256;  // UTF-16 characters
constexpr DWORD degerVeriU = 512;  // bytes

constexpr std::uint32_t hatBayraklari = 0x1011;  // fBinary, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE
constexpr std::uint32_t okumaBeklemeMs = 250;     // bounds how long a closed port's reader keeps waiting
constexpr std::uint32_t yazmaBeklemeMs = 1000;
constexpr DWORD tamponlariBosalt = PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr auto kapatmaSiniri = std::chrono::milliseconds(2 * yazmaBeklemeMs);

std::string aciklamaSec(const std::string& aygitYolu) {
    std::string k = harfKatla(aygitYolu);
    for (const char* s : {"usbser", "vcp", "ch34", "prolific", "silab", "ftdi"})
        if (k.find(s) != std::string::npos) return "USB-seri dönüştürücü (terazi olabilir)";
    if (k.find("serial") != std::string::npos) return "Bilgisayarın seri portu";
    return "Seri port";
}

// "COM" and decimal digits only: the name goes after "\\.\", where anything else could
// name another device.
bool comAdiMi(const std::string& ad) {
    if (ad.size() < 3) return false;
    auto kucuk = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (kucuk(ad[0]) != 'c' || kucuk(ad[1]) != 'o' || kucuk(ad[2]) != 'm') return false;
    return std::all_of(ad.begin() + 3, ad.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class winSeri final : public SeriPort {
public:
    explicit winSeri(HANDLE h) : h_(h) {}
    ~winSeri() override { Close(); }

    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        DWORD istek = static_cast<DWORD>(std::min<std::size_t>(boyut, MAXDWORD));
        while (!k_.kapali()) {
            if (!k_.gir()) break;
            DWORD n = 0;
            BOOL ok = ReadFile(h_, tampon, istek, &n, nullptr);
            DWORD e = ok ? 0 : GetLastError();
            k_.cik();
            if (!ok) return hata(sistemHatasi(e));
            if (n > 0) return static_cast<std::size_t>(n);
        }
        return hata(std::string(kapaliHatasi));
    }
    Sonuc<std::size_t> Write(const char* veri, std::size_t boyut) override {
        if (!k_.gir()) return hata(std::string(kapaliHatasi));
        DWORD n = 0;
        BOOL ok = WriteFile(h_, veri, static_cast<DWORD>(std::min<std::size_t>(boyut, MAXDWORD)), &n, nullptr);
        DWORD e = ok ? 0 : GetLastError();
        k_.cik();
        if (!ok) return hata(sistemHatasi(e));
        return static_cast<std::size_t>(n);
    }
    // The handle is closed once the read or write in progress has returned (a read within
    // its 250 ms), so no call ever reaches a handle value the system has handed out again.
    // A driver that ignores the time-outs gets the close anyway after a while.
    Sonuc<void> Close() override {
        if (!k_.kapat(kapatmaSiniri, kapatmaSiniri, {})) return {};
        if (!CloseHandle(h_)) return hata(sistemHatasi(GetLastError()));
        return {};
    }

private:
    HANDLE h_;
    TutamakKullanimi k_;
};

}  // namespace

Sonuc<std::vector<SeriBilgi>> seriPortlar() {
    HKEY k = nullptr;
    if (regOpenKeyExW(HKEY_LOCAL_MACHINE, seriAnahtari, 0, KEY_READ, &k) != ERROR_SUCCESS) return hidTeraziler();
    std::vector<SeriBilgi> liste;
    for (DWORD i = 0; i < enFazlaDeger; ++i) {
        wchar_t ad[degerAdiU];
        DWORD adU = degerAdiU;
        alignas(wchar_t) BYTE veri[degerVeriU];
        DWORD veriU = degerVeriU, tip = 0;
        if (regEnumValueW(k, i, ad, &adU, nullptr, &tip, veri, &veriU) != ERROR_SUCCESS) break;
        std::wstring_view v(reinterpret_cast<const wchar_t*>(veri), veriU / sizeof(wchar_t));
        v = v.substr(0, v.find(L'\0'));
        if (v.empty()) continue;
        liste.push_back({dar(v), aciklamaSec(dar(std::wstring_view(ad, std::min(adU, degerAdiU))))});
    }
    regCloseKey(k);
    seriSirala(liste);
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int baud, int veriBit, int durBit,
                                        const std::string& parite) {
    if (basliyor(ad, teraziOneki)) return hidTeraziAc(ad);
    if (!comAdiMi(ad)) return hata(std::string(gecersizPortHatasi));

    HANDLE h = CreateFileW((L"\\\\.\\" + genis(ad)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return hata(sistemHatasi(GetLastError()));
    auto kapatHata = [h] {
        DWORD e = GetLastError();
        CloseHandle(h);
        return hata(sistemHatasi(e));
    };

    dcb d{};
    d.DCBlength = sizeof(dcb);
    if (!getCommState(h, &d)) return kapatHata();
    HatAyari a = hatAyari(veriBit, durBit, parite);
    d.BaudRate = static_cast<std::uint32_t>(baud);
    d.ByteSize = static_cast<std::uint8_t>(a.veriBit);
    d.Parity = a.parite == HatAyari::Parite::tek ? ODDPARITY : a.parite == HatAyari::Parite::cift ? EVENPARITY : NOPARITY;
    d.StopBits = a.durBit == 2 ? TWOSTOPBITS : ONESTOPBIT;
    d.Bayraklar = hatBayraklari;
    if (!setCommState(h, &d)) return kapatHata();

    commTimeouts t{MAXDWORD, MAXDWORD, okumaBeklemeMs, 0, yazmaBeklemeMs};
    setCommTimeouts(h, &t);
    purgeComm(h, tamponlariBosalt);
    try {
        return std::make_shared<winSeri>(h);
    } catch (const std::exception& e) {
        CloseHandle(h);
        return hata(std::string("seri port açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
