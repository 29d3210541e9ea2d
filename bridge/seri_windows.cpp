// Serial ports on Windows: the SERIALCOMM map of the registry and the Win32 comm calls.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "bridge/seri.hpp"
#include "bridge/tutamak_windows.hpp"
#include "core/metin.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

constexpr const wchar_t* seriAnahtari = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD enFazlaDeger = 256;
constexpr DWORD degerAdiU = 256;  // UTF-16 characters
constexpr DWORD degerVeriU = 512;  // bytes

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
    explicit winSeri(SistemTutamagi h) : h_(std::move(h)) {}
    ~winSeri() override { Close(); }

    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        DWORD istek = static_cast<DWORD>(std::min<std::size_t>(boyut, MAXDWORD));
        while (!k_.kapali()) {
            if (!k_.gir()) break;
            DWORD n = 0;
            BOOL ok = ReadFile(h_.al(), tampon, istek, &n, nullptr);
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
        BOOL ok = WriteFile(h_.al(), veri, static_cast<DWORD>(std::min<std::size_t>(boyut, MAXDWORD)), &n, nullptr);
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
        if (!h_.kapat()) return hata(sistemHatasi(GetLastError()));
        return {};
    }

private:
    SistemTutamagi h_;
    TutamakKullanimi k_;
};

}  // namespace

Sonuc<std::vector<SeriBilgi>> seriPortlar() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, seriAnahtari, 0, KEY_READ, &k) != ERROR_SUCCESS) return hidTeraziler();
    std::vector<SeriBilgi> liste;
    for (DWORD i = 0; i < enFazlaDeger; ++i) {
        wchar_t ad[degerAdiU];
        DWORD adU = degerAdiU;
        alignas(wchar_t) BYTE veri[degerVeriU];
        DWORD veriU = degerVeriU, tip = 0;
        if (RegEnumValueW(k, i, ad, &adU, nullptr, &tip, veri, &veriU) != ERROR_SUCCESS) break;
        std::wstring_view v(reinterpret_cast<const wchar_t*>(veri), veriU / sizeof(wchar_t));
        v = v.substr(0, v.find(L'\0'));
        if (v.empty()) continue;
        liste.push_back({dar(v), aciklamaSec(dar(std::wstring_view(ad, std::min(adU, degerAdiU))))});
    }
    RegCloseKey(k);
    seriSirala(liste);
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int baud, int veriBit, int durBit,
                                        const std::string& parite) {
    if (basliyor(ad, teraziOneki)) return hidTeraziAc(ad);
    if (!comAdiMi(ad)) return hata(std::string(gecersizPortHatasi));

    SistemTutamagi h(CreateFileW((L"\\\\.\\" + genis(ad)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!h) return hata(sistemHatasi(GetLastError()));

    DCB d{};
    d.DCBlength = sizeof d;
    if (!GetCommState(h.al(), &d)) return hata(sistemHatasi(GetLastError()));
    HatAyari a = hatAyari(veriBit, durBit, parite);
    d.BaudRate = static_cast<std::uint32_t>(baud);
    d.ByteSize = static_cast<std::uint8_t>(a.veriBit);
    d.Parity = a.parite == HatAyari::Parite::tek ? ODDPARITY : a.parite == HatAyari::Parite::cift ? EVENPARITY : NOPARITY;
    d.StopBits = a.durBit == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // Binary, DTR and RTS on; no flow control, parity check or character replacement.
    d.fBinary = TRUE;
    d.fParity = FALSE;
    d.fOutxCtsFlow = FALSE;
    d.fOutxDsrFlow = FALSE;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fDsrSensitivity = FALSE;
    d.fTXContinueOnXoff = FALSE;
    d.fOutX = FALSE;
    d.fInX = FALSE;
    d.fErrorChar = FALSE;
    d.fNull = FALSE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fAbortOnError = FALSE;
    if (!SetCommState(h.al(), &d)) return hata(sistemHatasi(GetLastError()));

    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, okumaBeklemeMs, 0, yazmaBeklemeMs};
    SetCommTimeouts(h.al(), &t);
    PurgeComm(h.al(), tamponlariBosalt);
    try {
        return std::make_shared<winSeri>(std::move(h));
    } catch (const std::exception& e) {
        return hata(std::string("seri port açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
