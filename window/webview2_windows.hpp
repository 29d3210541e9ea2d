// What the host uses of the WebView2 interfaces: interface ids and method-table slots, as
// the SDK's WebView2.h declares them. Included only by *_windows.cpp.
#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/yerler.hpp"
#include "window/com_windows.hpp"

namespace kavlen::wv2 {

// Interface ids. The handlers are the host's own objects; the others are the runtime's.
inline constexpr comKimlik iidWebGorunum{0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
inline constexpr comKimlik iidDenetleyici{0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
inline constexpr comKimlik iidDenetleyici2{0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
inline constexpr comKimlik iidOrtam{0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
inline constexpr comKimlik iidAyar{0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
inline constexpr comKimlik iidAyar2{0xEE9A0F68, 0xF46C, 0x4E32, {0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A}};
inline constexpr comKimlik iidAyar3{0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
inline constexpr comKimlik iidMesajArg{0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
inline constexpr comKimlik iidYeniPencereArg{0x34ACB11C, 0xFC37, 0x4418, {0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E, 0xAF, 0xB9}};
inline constexpr comKimlik iidTusArg{0x9F760F8A, 0xFB79, 0x42BE, {0x99, 0x90, 0x7B, 0x56, 0x90, 0x0F, 0xA9, 0xC7}};
inline constexpr comKimlik iidGezinmeArg{0x5B495469, 0xE119, 0x438A, {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
inline constexpr comKimlik iidIcerikArg{0x0C8A1275, 0x9B6B, 0x4901, {0x87, 0xAD, 0x70, 0xDF, 0x25, 0xBA, 0xFA, 0x6E}};
inline constexpr comKimlik iidSurecHatasiArg{0x8155A9A4, 0x1474, 0x4A86, {0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8, 0xCA}};
inline constexpr comKimlik iidErteleme{0xC10E7F7B, 0xB585, 0x46F0, {0xA6, 0x23, 0x8B, 0xEF, 0xBF, 0x3E, 0x4E, 0xE0}};

// Printing: the web view's Print (ICoreWebView2_16), the settings made by the environment.
inline constexpr comKimlik iidWebGorunum16{0x0EB34DC9, 0x9F91, 0x41E1, {0x86, 0x39, 0x95, 0xCD, 0x59, 0x43, 0x90, 0x6B}};
inline constexpr comKimlik iidOrtam6{0xE59EE362, 0xACBD, 0x4857, {0x9A, 0x8E, 0xD3, 0x64, 0x4D, 0x94, 0x59, 0xA9}};
inline constexpr comKimlik iidYazdirmaAyari{0x377F3721, 0xC74E, 0x48CA, {0x8D, 0xB1, 0xDF, 0x68, 0xE5, 0x1D, 0x60, 0xE2}};
inline constexpr comKimlik iidYazdirmaAyari2{0xCA7F0E1F, 0x3484, 0x41D1,
                                             {0x8C, 0x1A, 0x65, 0xCD, 0x44, 0xA6, 0x3F, 0x8D}};
inline constexpr comKimlik iidYazdirmaBitti{0x8FD80075, 0xED08, 0x42DB, {0x85, 0x70, 0xF5, 0xD1, 0x49, 0x77, 0x46, 0x1E}};

inline constexpr comKimlik iidOrtamHazir{0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
inline constexpr comKimlik iidDenetleyiciHazir{0x6C4819F3, 0xC9B7, 0x4260,
                                               {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr comKimlik iidMesaj{0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr comKimlik iidYeniPencere{0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
inline constexpr comKimlik iidKapatIstegi{0x5C19E9E0, 0x092F, 0x486B, {0xAF, 0xFA, 0xCA, 0x82, 0x31, 0x91, 0x30, 0x39}};
inline constexpr comKimlik iidTus{0xB29C7E28, 0xFA79, 0x41A8, {0x8E, 0x44, 0x65, 0x81, 0x1C, 0x76, 0xDC, 0xB2}};
inline constexpr comKimlik iidBetikEklendi{0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
inline constexpr comKimlik iidBetikCalisti{0x49511172, 0xCC67, 0x4BCA, {0x99, 0x23, 0x13, 0x71, 0x12, 0xF4, 0xC4, 0xCC}};
inline constexpr comKimlik iidGezinme{0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr comKimlik iidIcerik{0x364471E7, 0xF2BE, 0x4910, {0xBD, 0xBA, 0xD7, 0x20, 0x77, 0xD5, 0x1C, 0x4B}};
inline constexpr comKimlik iidSurecHatasi{0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};

// Slots, counted from IUnknown's QueryInterface (0), AddRef (1) and Release (2).
namespace ortamY {
inline constexpr unsigned CreateController = 3;
// ICoreWebView2Environment6
inline constexpr unsigned CreatePrintSettings = 14;
}  // namespace ortamY
namespace ctrlY {
inline constexpr unsigned PutIsVisible = 4, PutBounds = 6, MoveFocus = 12, AddAcceleratorKeyPressed = 19,
                          NotifyParentWindowPositionChanged = 23, Close = 24, GetCoreWebView2 = 25;
// ICoreWebView2Controller2
inline constexpr unsigned PutDefaultBackgroundColor = 27;
}  // namespace ctrlY
namespace wvY {
inline constexpr unsigned GetSettings = 3, Navigate = 5, AddNavigationStarting = 7, AddContentLoading = 9,
                          AddFrameNavigationStarting = 17, AddProcessFailed = 25,
                          AddScriptOnDocumentCreated = 27, ExecuteScript = 29, Reload = 31,
                          AddWebMessageReceived = 34, AddNewWindowRequested = 44, AddWindowCloseRequested = 59;
// ICoreWebView2_16, after the 52 slots that ICoreWebView2_2 to _15 add.
inline constexpr unsigned Print = 113;
}  // namespace wvY
// ICoreWebView2PrintSettings (lengths in inches), then PrintSettings2 from 29.
namespace yazdirmaY {
inline constexpr unsigned PutPageWidth = 8, PutPageHeight = 10, PutMarginTop = 12, PutMarginBottom = 14,
                          PutMarginLeft = 16, PutMarginRight = 18, PutShouldPrintBackgrounds = 20,
                          PutShouldPrintHeaderAndFooter = 24, PutCopies = 34, PutMediaSize = 42, PutPrinterName = 44;
}
// ICoreWebView2Settings up to 20, Settings2 adds 21-22, Settings3 23-24.
namespace ayarY {
inline constexpr unsigned PutIsStatusBarEnabled = 10, PutAreDevToolsEnabled = 12, PutIsZoomControlEnabled = 18,
                          GetUserAgent = 21, PutUserAgent = 22, PutAreBrowserAcceleratorKeysEnabled = 24;
}
// Event arguments.
namespace mesajY {
inline constexpr unsigned GetSource = 3, GetWebMessageAsJson = 4;
}
namespace yeniY {
inline constexpr unsigned GetUri = 3, PutNewWindow = 4, PutHandled = 6, GetIsUserInitiated = 8, GetDeferral = 9;
}
namespace tusY {
inline constexpr unsigned GetKeyEventKind = 3, GetVirtualKey = 4, GetKeyEventLParam = 5, PutHandled = 8;
}
namespace gezinmeY {
inline constexpr unsigned GetUri = 3, GetIsUserInitiated = 4, PutCancel = 8;
}
namespace surecY {
inline constexpr unsigned GetProcessFailedKind = 3;
}
namespace ertelemeY {
inline constexpr unsigned Complete = 3;
}
// Every handler's own table: IUnknown, then Invoke.
inline constexpr unsigned isleyiciInvoke = 3;

// One interface: its id and the length of its method table, IUnknown's three slots included.
struct Arayuz {
    const char* ad;
    comKimlik kimlik;
    unsigned yuvalar;
};
// One method the host or the stand-in runtime calls, by its slot in its interface's table.
struct Yontem {
    const char* arayuz;
    const char* ad;
    unsigned yuva;
};

// Every interface and slot the host and the stand-in use, in one place; a new slot is a new row.
inline constexpr Arayuz arayuzler[] = {
    {"ICoreWebView2", iidWebGorunum, 61},
    {"ICoreWebView2Controller", iidDenetleyici, 26},
    {"ICoreWebView2Controller2", iidDenetleyici2, 28},
    {"ICoreWebView2Environment", iidOrtam, 8},
    {"ICoreWebView2Settings", iidAyar, 21},
    {"ICoreWebView2Settings2", iidAyar2, 23},
    {"ICoreWebView2Settings3", iidAyar3, 25},
    {"ICoreWebView2WebMessageReceivedEventArgs", iidMesajArg, 6},
    {"ICoreWebView2NewWindowRequestedEventArgs", iidYeniPencereArg, 11},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", iidTusArg, 9},
    {"ICoreWebView2NavigationStartingEventArgs", iidGezinmeArg, 10},
    {"ICoreWebView2ContentLoadingEventArgs", iidIcerikArg, 5},
    {"ICoreWebView2ProcessFailedEventArgs", iidSurecHatasiArg, 4},
    {"ICoreWebView2Deferral", iidErteleme, 4},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", iidOrtamHazir, 4},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", iidDenetleyiciHazir, 4},
    {"ICoreWebView2WebMessageReceivedEventHandler", iidMesaj, 4},
    {"ICoreWebView2NewWindowRequestedEventHandler", iidYeniPencere, 4},
    {"ICoreWebView2WindowCloseRequestedEventHandler", iidKapatIstegi, 4},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", iidTus, 4},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", iidBetikEklendi, 4},
    {"ICoreWebView2ExecuteScriptCompletedHandler", iidBetikCalisti, 4},
    {"ICoreWebView2NavigationStartingEventHandler", iidGezinme, 4},
    {"ICoreWebView2ContentLoadingEventHandler", iidIcerik, 4},
    {"ICoreWebView2ProcessFailedEventHandler", iidSurecHatasi, 4},
    {"ICoreWebView2_16", iidWebGorunum16, 116},
    {"ICoreWebView2Environment6", iidOrtam6, 15},
    {"ICoreWebView2PrintSettings", iidYazdirmaAyari, 29},
    {"ICoreWebView2PrintSettings2", iidYazdirmaAyari2, 45},
    {"ICoreWebView2PrintCompletedHandler", iidYazdirmaBitti, 4},
};

inline constexpr Yontem yontemler[] = {
    {"ICoreWebView2Environment", "CreateCoreWebView2Controller", ortamY::CreateController},
    {"ICoreWebView2Controller", "put_IsVisible", ctrlY::PutIsVisible},
    {"ICoreWebView2Controller", "put_Bounds", ctrlY::PutBounds},
    {"ICoreWebView2Controller", "MoveFocus", ctrlY::MoveFocus},
    {"ICoreWebView2Controller", "add_AcceleratorKeyPressed", ctrlY::AddAcceleratorKeyPressed},
    {"ICoreWebView2Controller", "NotifyParentWindowPositionChanged", ctrlY::NotifyParentWindowPositionChanged},
    {"ICoreWebView2Controller", "Close", ctrlY::Close},
    {"ICoreWebView2Controller", "get_CoreWebView2", ctrlY::GetCoreWebView2},
    {"ICoreWebView2Controller2", "put_DefaultBackgroundColor", ctrlY::PutDefaultBackgroundColor},
    {"ICoreWebView2", "get_Settings", wvY::GetSettings},
    {"ICoreWebView2", "Navigate", wvY::Navigate},
    {"ICoreWebView2", "add_NavigationStarting", wvY::AddNavigationStarting},
    {"ICoreWebView2", "add_ContentLoading", wvY::AddContentLoading},
    {"ICoreWebView2", "add_FrameNavigationStarting", wvY::AddFrameNavigationStarting},
    {"ICoreWebView2", "add_ProcessFailed", wvY::AddProcessFailed},
    {"ICoreWebView2", "AddScriptToExecuteOnDocumentCreated", wvY::AddScriptOnDocumentCreated},
    {"ICoreWebView2", "ExecuteScript", wvY::ExecuteScript},
    {"ICoreWebView2", "Reload", wvY::Reload},
    {"ICoreWebView2", "add_WebMessageReceived", wvY::AddWebMessageReceived},
    {"ICoreWebView2", "add_NewWindowRequested", wvY::AddNewWindowRequested},
    {"ICoreWebView2", "add_WindowCloseRequested", wvY::AddWindowCloseRequested},
    {"ICoreWebView2Settings", "put_IsStatusBarEnabled", ayarY::PutIsStatusBarEnabled},
    {"ICoreWebView2Settings", "put_AreDevToolsEnabled", ayarY::PutAreDevToolsEnabled},
    {"ICoreWebView2Settings", "put_IsZoomControlEnabled", ayarY::PutIsZoomControlEnabled},
    {"ICoreWebView2Settings2", "get_UserAgent", ayarY::GetUserAgent},
    {"ICoreWebView2Settings2", "put_UserAgent", ayarY::PutUserAgent},
    {"ICoreWebView2Settings3", "put_AreBrowserAcceleratorKeysEnabled", ayarY::PutAreBrowserAcceleratorKeysEnabled},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_Source", mesajY::GetSource},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_WebMessageAsJson", mesajY::GetWebMessageAsJson},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_Uri", yeniY::GetUri},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_NewWindow", yeniY::PutNewWindow},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_Handled", yeniY::PutHandled},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_IsUserInitiated", yeniY::GetIsUserInitiated},
    {"ICoreWebView2NewWindowRequestedEventArgs", "GetDeferral", yeniY::GetDeferral},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_KeyEventKind", tusY::GetKeyEventKind},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_VirtualKey", tusY::GetVirtualKey},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_KeyEventLParam", tusY::GetKeyEventLParam},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "put_Handled", tusY::PutHandled},
    {"ICoreWebView2NavigationStartingEventArgs", "get_Uri", gezinmeY::GetUri},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsUserInitiated", gezinmeY::GetIsUserInitiated},
    {"ICoreWebView2NavigationStartingEventArgs", "put_Cancel", gezinmeY::PutCancel},
    {"ICoreWebView2ProcessFailedEventArgs", "get_ProcessFailedKind", surecY::GetProcessFailedKind},
    {"ICoreWebView2Deferral", "Complete", ertelemeY::Complete},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2NewWindowRequestedEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2WindowCloseRequestedEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2ExecuteScriptCompletedHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2NavigationStartingEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2ContentLoadingEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2ProcessFailedEventHandler", "Invoke", isleyiciInvoke},
    {"ICoreWebView2_16", "Print", wvY::Print},
    {"ICoreWebView2Environment6", "CreatePrintSettings", ortamY::CreatePrintSettings},
    {"ICoreWebView2PrintSettings", "put_PageWidth", yazdirmaY::PutPageWidth},
    {"ICoreWebView2PrintSettings", "put_PageHeight", yazdirmaY::PutPageHeight},
    {"ICoreWebView2PrintSettings", "put_MarginTop", yazdirmaY::PutMarginTop},
    {"ICoreWebView2PrintSettings", "put_MarginBottom", yazdirmaY::PutMarginBottom},
    {"ICoreWebView2PrintSettings", "put_MarginLeft", yazdirmaY::PutMarginLeft},
    {"ICoreWebView2PrintSettings", "put_MarginRight", yazdirmaY::PutMarginRight},
    {"ICoreWebView2PrintSettings", "put_ShouldPrintBackgrounds", yazdirmaY::PutShouldPrintBackgrounds},
    {"ICoreWebView2PrintSettings", "put_ShouldPrintHeaderAndFooter", yazdirmaY::PutShouldPrintHeaderAndFooter},
    {"ICoreWebView2PrintSettings2", "put_Copies", yazdirmaY::PutCopies},
    {"ICoreWebView2PrintSettings2", "put_MediaSize", yazdirmaY::PutMediaSize},
    {"ICoreWebView2PrintSettings2", "put_PrinterName", yazdirmaY::PutPrinterName},
    {"ICoreWebView2PrintCompletedHandler", "Invoke", isleyiciInvoke},
};

// The row of interface `ad`; none for an interface outside the table.
constexpr const Arayuz* arayuzBul(std::string_view ad) {
    for (const auto& a : arayuzler)
        if (std::string_view(a.ad) == ad) return &a;
    return nullptr;
}

// COREWEBVIEW2_PRINT_MEDIA_SIZE_CUSTOM; COREWEBVIEW2_PRINT_STATUS
inline constexpr int ozelKagit = 1;
inline constexpr std::uint32_t yazdirmaTamam = 0, yaziciKullanilamaz = 1;

// COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
inline constexpr std::uint32_t tusBasildi = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND
inline constexpr std::uint32_t tarayiciSureciBitti = 0, gorunturSureciBitti = 1, gorunturSureciYanitsiz = 2;

}  // namespace kavlen::wv2

namespace kavlen {

// The oldest runtime the host works with; an older installation counts as missing.
inline constexpr const char* enDusukWebView2Surumu = "86.0.616.0";

// The way to the runtime: Microsoft's loader beside the program, or else the runtime's own
// entry point, found as the loader finds it.
struct WebView2Girisi {
    using Yukleyici = long(__stdcall*)(const wchar_t* tarayici, const wchar_t* veri, void* secenek, void* isleyici);
    using CalismaZamani = long(__stdcall*)(bool kosanaBak, int tur, const wchar_t* veri, void* secenek,
                                           void* isleyici);
    Yukleyici yukleyici = nullptr;
    CalismaZamani calismaZamani = nullptr;
    int tur = 0;          // for the runtime's entry point: installed (0) or a fixed-version copy (1)
    std::string surum;    // the runtime's version, when known
    std::string nereden;  // for the log: which way and where
    // Asks for the environment with this user data folder; the handler gets it as from the loader.
    long ortamIste(const wchar_t* veri, void* isleyici) const;
};

// The loader in the program folder wins; none (logged) when no way to a runtime is found, also
// after one more look a moment later.
std::optional<WebView2Girisi> webView2Bul(const Yerler& y);

// A WebView2 creation result for the log and the user, by name where it has one: E_ABORT,
// the profile in use by another process (ERROR_INVALID_STATE), access denied, runtime missing.
std::string webView2HataAdi(std::uint32_t hr);

// Sets the runtime's extra browser arguments: ours after an administrator's own, which stay.
// The value is this process's only; children see the administrator's value or none.
void webView2ArgumanlariniKoy(const std::string& bizim);

// "a.b.c.d" as four numbers; none for anything else.
std::optional<std::array<unsigned, 4>> webView2Surumu(const std::string& metin);

namespace test {
// Shortens the pause before the second look for a runtime (500 ms in the program).
void webView2YenidenAramaAyarla(std::chrono::milliseconds sure);
}  // namespace test

}  // namespace kavlen
