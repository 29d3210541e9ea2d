// What the host uses of the WebView2 interfaces: interface ids and method-table slots, as
// the SDK's WebView2.h declares them. Included only by *_windows.cpp.
#pragma once
#include <optional>
#include <string>

#include "window/com_windows.hpp"

namespace kavlen::wv2 {

// Settings beyond ICoreWebView2Settings live on interfaces of their own.
inline constexpr comKimlik iidAyar2{0xEE9A0F68, 0xF46C, 0x4E32, {0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A}};
inline constexpr comKimlik iidAyar3{0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};

// The handlers the host gives the runtime.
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
inline constexpr comKimlik iidSurecHatasi{0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};

namespace ortamY {
inline constexpr unsigned CreateController = 3;
}
namespace ctrlY {
inline constexpr unsigned PutIsVisible = 4, PutBounds = 6, MoveFocus = 12, AddAcceleratorKeyPressed = 19,
                          NotifyParentWindowPositionChanged = 23, Close = 24, GetCoreWebView2 = 25;
}
namespace wvY {
inline constexpr unsigned GetSettings = 3, Navigate = 5, AddNavigationStarting = 7, AddProcessFailed = 25,
                          AddScriptOnDocumentCreated = 27, ExecuteScript = 29, Reload = 31,
                          AddWebMessageReceived = 34, AddNewWindowRequested = 44, AddWindowCloseRequested = 59;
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
inline constexpr unsigned GetUri = 3, PutHandled = 6;
}
namespace tusY {
inline constexpr unsigned GetKeyEventKind = 3, GetVirtualKey = 4, GetKeyEventLParam = 5, PutHandled = 8;
}
namespace gezinmeY {
inline constexpr unsigned GetUri = 3, PutCancel = 8;
}
namespace surecY {
inline constexpr unsigned GetProcessFailedKind = 3;
}

// COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
inline constexpr std::uint32_t tusBasildi = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND
inline constexpr std::uint32_t tarayiciSureciBitti = 0, gorunturSureciBitti = 1, gorunturSureciYanitsiz = 2;

}  // namespace kavlen::wv2

namespace kavlen {

// The way to the runtime: Microsoft's loader beside the program, or else the installed
// Evergreen runtime's own entry point found through its registration.
struct WebView2Girisi {
    using Yukleyici = long(__stdcall*)(const wchar_t* tarayici, const wchar_t* veri, void* secenek, void* isleyici);
    using CalismaZamani = long(__stdcall*)(bool kosanaBak, int tur, const wchar_t* veri, void* secenek,
                                           void* isleyici);
    Yukleyici yukleyici = nullptr;
    CalismaZamani calismaZamani = nullptr;
    std::string surum;    // the runtime's version, when known
    std::string nereden;  // for the log: which way and where
    // Asks for the environment with this user data folder; the handler gets it as from the loader.
    long ortamIste(const wchar_t* veri, void* isleyici) const;
};

// The loader in the program folder wins; none when neither is there or loads.
std::optional<WebView2Girisi> webView2Bul();

}  // namespace kavlen
