// Printers through the Windows spooler (winspool), bound by name on the first printer request.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/yazici.hpp"
#include "core/metin.hpp"
#include "core/tembel_windows.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

constinit TembelIslev<decltype(::EnumPrintersW)> enumPrintersW{L"winspool.drv", "EnumPrintersW"};
constinit TembelIslev<decltype(::GetDefaultPrinterW)> getDefaultPrinterW{L"winspool.drv", "GetDefaultPrinterW"};
constinit TembelIslev<decltype(::OpenPrinterW)> openPrinterW{L"winspool.drv", "OpenPrinterW"};
constinit TembelIslev<decltype(::ClosePrinter)> closePrinter{L"winspool.drv", "ClosePrinter"};
constinit TembelIslev<decltype(::GetPrinterW)> getPrinterW{L"winspool.drv", "GetPrinterW"};
constinit TembelIslev<decltype(::StartDocPrinterW)> startDocPrinterW{L"winspool.drv", "StartDocPrinterW"};
constinit TembelIslev<decltype(::StartPagePrinter)> startPagePrinter{L"winspool.drv", "StartPagePrinter"};
constinit TembelIslev<decltype(::WritePrinter)> writePrinter{L"winspool.drv", "WritePrinter"};
constinit TembelIslev<decltype(::EndPagePrinter)> endPagePrinter{L"winspool.drv", "EndPagePrinter"};
constinit TembelIslev<decltype(::EndDocPrinter)> endDocPrinter{L"winspool.drv", "EndDocPrinter"};
constinit TembelIslev<decltype(::AbortPrinter)> abortPrinter{L"winspool.drv", "AbortPrinter"};

constexpr const wchar_t* hamIsAdi = L"Kavlen ham iş";
// WritePrinter takes a DWORD length; large jobs go in pieces of this size.
constexpr std::size_t yazmaParcasi = 1 << 20;

bool biriktiriciHatasi(DWORD e) { return e == RPC_S_SERVER_UNAVAILABLE || e == RPC_S_CALL_FAILED; }

std::unexpected<Hata> sistemdenHata(DWORD e, const std::string& ad) {
    if (biriktiriciHatasi(e)) return hata(std::string(biriktiriciYokHatasi));
    if (e == ERROR_INVALID_PRINTER_NAME) return hata(std::string(yaziciYokHatasi) + ad);
    return hata(std::string(yazdirmaHatasi) + sistemHatasi(e));
}

struct YaziciTutamagi {
    HANDLE h = nullptr;
    YaziciTutamagi() = default;
    YaziciTutamagi(const YaziciTutamagi&) = delete;
    YaziciTutamagi& operator=(const YaziciTutamagi&) = delete;
    ~YaziciTutamagi() {
        if (h) (void)closePrinter(h);
    }
};

// State from level 2 of an open printer: local for a local printer, one call to the server for
// a connection.
void yaziciDurumu(HANDLE h, YaziciBilgi& y) {
    DWORD gerek = 0;
    (void)getPrinterW(h, 2, nullptr, 0, &gerek);
    if (gerek == 0) return;
    std::vector<BYTE> t(gerek);
    if (!getPrinterW(h, 2, t.data(), gerek, &gerek).value_or(FALSE)) return;
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(t.data());
    y.duraklatildi = (p->Status & PRINTER_STATUS_PAUSED) != 0;
    y.kapali = (p->Status & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE)) != 0 ||
               (p->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
    if (y.kapali) y.durum = "kapalı";
    else if (y.duraklatildi) y.durum = "duraklatıldı";
    else if (p->Status & PRINTER_STATUS_ERROR) y.durum = "hata";
    else if (p->Status & PRINTER_STATUS_PRINTING) y.durum = "yazdırıyor";
    else if (p->Status == 0) y.durum = "hazır";
}

std::wstring varsayilanAd() {
    DWORD n = 0;
    (void)getDefaultPrinterW(nullptr, &n);
    if (n == 0) return {};
    std::wstring s(n, L'\0');
    if (!getDefaultPrinterW(s.data(), &n).value_or(FALSE)) return {};
    s.resize(wcsnlen(s.c_str(), s.size()));
    return s;
}

}  // namespace

Sonuc<std::vector<YaziciBilgi>> yazicilar() {
    if (!enumPrintersW.var() || !getDefaultPrinterW.var()) return hata(std::string(biriktiriciYokHatasi));
    // Level 4 reads the spooler's own list; level 2 would ask every network printer and can wait
    // for its time-out.
    const DWORD bayrak = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD gerek = 0, adet = 0;
    std::vector<BYTE> t;
    for (int deneme = 0; deneme < 3; ++deneme) {
        if (enumPrintersW(bayrak, nullptr, 4, t.empty() ? nullptr : t.data(), static_cast<DWORD>(t.size()), &gerek,
                          &adet)
                .value_or(FALSE))
            break;
        DWORD e = GetLastError();
        if (e != ERROR_INSUFFICIENT_BUFFER) {
            if (biriktiriciHatasi(e)) return hata(std::string(biriktiriciYokHatasi));
            return hata(std::string(yazdirmaHatasi) + sistemHatasi(e));
        }
        t.resize(gerek);
        adet = 0;
    }
    std::wstring vars = varsayilanAd();
    std::vector<YaziciBilgi> l;
    const auto* p = reinterpret_cast<const PRINTER_INFO_4W*>(t.data());
    for (DWORD i = 0; i < adet && !t.empty(); ++i) {
        if (!p[i].pPrinterName) continue;
        YaziciBilgi y;
        y.ad = dar(p[i].pPrinterName);
        y.varsayilan = !vars.empty() && vars == p[i].pPrinterName;
        if (p[i].Attributes & PRINTER_ATTRIBUTE_LOCAL) {
            YaziciTutamagi h;
            if (openPrinterW(p[i].pPrinterName, &h.h, nullptr).value_or(FALSE)) yaziciDurumu(h.h, y);
        }
        l.push_back(std::move(y));
    }
    return l;
}

Sonuc<void> hamYazdir(const std::string& yazici, std::string_view veri) {
    if (!openPrinterW.var() || !startDocPrinterW.var()) return hata(std::string(biriktiriciYokHatasi));
    std::wstring ad = yazici.empty() ? varsayilanAd() : genis(yazici);
    if (ad.empty()) {
        if (!yazici.empty()) return hata(std::string(yaziciYokHatasi) + yazici);
        DWORD e = GetLastError();
        if (biriktiriciHatasi(e)) return hata(std::string(biriktiriciYokHatasi));
        return hata(std::string(varsayilanYokHatasi));
    }
    std::string adMetni = dar(ad);
    YaziciTutamagi h;
    if (!openPrinterW(ad.data(), &h.h, nullptr).value_or(FALSE)) return sistemdenHata(GetLastError(), adMetni);
    YaziciBilgi y;
    y.ad = adMetni;
    yaziciDurumu(h.h, y);
    if (y.duraklatildi) return hata(std::string(duraklatildiHatasi) + adMetni);
    if (y.kapali) return hata(std::string(kapaliHatasiYazici) + adMetni);

    DOC_INFO_1W belge{};
    belge.pDocName = const_cast<LPWSTR>(hamIsAdi);
    belge.pDatatype = const_cast<LPWSTR>(L"RAW");
    if (startDocPrinterW(h.h, 1, reinterpret_cast<LPBYTE>(&belge)).value_or(0) == 0)
        return sistemdenHata(GetLastError(), adMetni);
    (void)startPagePrinter(h.h);
    std::size_t yazilan = 0;
    while (yazilan < veri.size()) {
        DWORD parca = static_cast<DWORD>(std::min(yazmaParcasi, veri.size() - yazilan));
        DWORD giden = 0;
        if (!writePrinter(h.h, const_cast<char*>(veri.data() + yazilan), parca, &giden).value_or(FALSE) || giden == 0) {
            DWORD e = GetLastError();
            (void)abortPrinter(h.h);
            return sistemdenHata(e, adMetni);
        }
        yazilan += giden;
    }
    (void)endPagePrinter(h.h);
    if (!endDocPrinter(h.h).value_or(FALSE)) return sistemdenHata(GetLastError(), adMetni);
    return {};
}

}  // namespace kavlen
