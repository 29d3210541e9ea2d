// The host's interface ids and method slots against a second table written from Microsoft's
// published SDK declarations (WebView2.h of Microsoft.Web.WebView2 1.0.2903.40, whose target
// runtime is 131.0.2903.40, read as the C declarations and their generated bindings). Slots are
// counted in declaration order from IUnknown's QueryInterface (0), AddRef (1), Release (2); the
// documentation lists methods in another order. A new slot of ours needs its row here too.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "window/webview2_windows.hpp"

using namespace kavlen;

namespace {

struct SdkArayuz {
    const char* ad;
    const wchar_t* kimlik;
    unsigned yuvalar;  // the whole table: IUnknown and every method the interface declares
};

struct SdkYontem {
    const char* arayuz;
    const char* ad;
    unsigned yuva;
};

const SdkArayuz sdkArayuzleri[] = {
    {"ICoreWebView2", L"{76ECEACB-0462-4D94-AC83-423A6793775E}", 61},
    {"ICoreWebView2Controller", L"{4D00C0D1-9434-4EB6-8078-8697A560334F}", 26},
    {"ICoreWebView2Controller2", L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}", 28},
    {"ICoreWebView2Environment", L"{B96D755E-0319-4E92-A296-23436F46A1FC}", 8},
    {"ICoreWebView2Settings", L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}", 21},
    {"ICoreWebView2Settings2", L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}", 23},
    {"ICoreWebView2Settings3", L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}", 25},
    {"ICoreWebView2WebMessageReceivedEventArgs", L"{0F99A40C-E962-4207-9E92-E3D542EFF849}", 6},
    {"ICoreWebView2NewWindowRequestedEventArgs", L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}", 11},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}", 9},
    {"ICoreWebView2NavigationStartingEventArgs", L"{5B495469-E119-438A-9B18-7604F25F2E49}", 10},
    // get_IsErrorPage, get_NavigationId.
    {"ICoreWebView2ContentLoadingEventArgs", L"{0C8A1275-9B6B-4901-87AD-70DF25BAFA6E}", 5},
    {"ICoreWebView2ProcessFailedEventArgs", L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}", 4},
    {"ICoreWebView2Deferral", L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}", 4},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}", 4},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}", 4},
    {"ICoreWebView2WebMessageReceivedEventHandler", L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}", 4},
    {"ICoreWebView2NewWindowRequestedEventHandler", L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}", 4},
    {"ICoreWebView2WindowCloseRequestedEventHandler", L"{5C19E9E0-092F-486B-AFFA-CA8231913039}", 4},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}", 4},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}",
     4},
    {"ICoreWebView2ExecuteScriptCompletedHandler", L"{49511172-CC67-4BCA-9923-137112F4C4CC}", 4},
    {"ICoreWebView2NavigationStartingEventHandler", L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}", 4},
    {"ICoreWebView2ContentLoadingEventHandler", L"{364471E7-F2BE-4910-BDBA-D72077D51C4B}", 4},
    {"ICoreWebView2ProcessFailedEventHandler", L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}", 4},
    // ICoreWebView2_2 to _15 add 7+5+4+2+1+1+7+9+2+3+3+1+3+4 = 52 slots to the 61 of
    // ICoreWebView2; _16 adds Print, ShowPrintUI, PrintToPdfStream.
    {"ICoreWebView2_16", L"{0EB34DC9-9F91-41E1-8639-95CD5943906B}", 116},
    // Environment2 to 5 add 1+2+1+2 slots to the 8 of the environment; 6 adds CreatePrintSettings.
    {"ICoreWebView2Environment6", L"{E59EE362-ACBD-4857-9A8E-D3644D9459A9}", 15},
    // Thirteen get/put pairs; PrintSettings2 adds eight pairs.
    {"ICoreWebView2PrintSettings", L"{377F3721-C74E-48CA-8DB1-DF68E51D60E2}", 29},
    {"ICoreWebView2PrintSettings2", L"{CA7F0E1F-3484-41D1-8C1A-65CD44A63F8D}", 45},
    {"ICoreWebView2PrintCompletedHandler", L"{8FD80075-ED08-42DB-8570-F5D14977461E}", 4},
};

const SdkYontem sdkYontemleri[] = {
    // ICoreWebView2Environment: 3 CreateCoreWebView2Controller, 4 CreateWebResourceResponse,
    // 5 get_BrowserVersionString, 6-7 NewBrowserVersionAvailable.
    {"ICoreWebView2Environment", "CreateCoreWebView2Controller", 3},
    // ICoreWebView2Controller: visibility 3-4, bounds 5-6, zoom 7-11, MoveFocus 12, focus events
    // 13-18, accelerator keys 19-20, parent window 21-23, Close 24, get_CoreWebView2 25.
    {"ICoreWebView2Controller", "put_IsVisible", 4},
    {"ICoreWebView2Controller", "put_Bounds", 6},
    {"ICoreWebView2Controller", "MoveFocus", 12},
    {"ICoreWebView2Controller", "add_AcceleratorKeyPressed", 19},
    {"ICoreWebView2Controller", "NotifyParentWindowPositionChanged", 23},
    {"ICoreWebView2Controller", "Close", 24},
    {"ICoreWebView2Controller", "get_CoreWebView2", 25},
    {"ICoreWebView2Controller2", "put_DefaultBackgroundColor", 27},
    // ICoreWebView2: get_Settings 3, get_Source 4, Navigate 5, NavigateToString 6, then event
    // pairs NavigationStarting 7, ContentLoading 9, SourceChanged 11, HistoryChanged 13,
    // NavigationCompleted 15, FrameNavigationStarting 17, FrameNavigationCompleted 19,
    // ScriptDialogOpening 21, PermissionRequested 23, ProcessFailed 25; scripts 27-29,
    // CapturePreview 30, Reload 31, PostWebMessage 32-33, WebMessageReceived 34-35, ...,
    // NewWindowRequested 44-45, ..., WindowCloseRequested 59-60.
    {"ICoreWebView2", "get_Settings", 3},
    {"ICoreWebView2", "Navigate", 5},
    {"ICoreWebView2", "add_NavigationStarting", 7},
    {"ICoreWebView2", "add_ContentLoading", 9},
    {"ICoreWebView2", "add_FrameNavigationStarting", 17},
    {"ICoreWebView2", "add_ProcessFailed", 25},
    {"ICoreWebView2", "AddScriptToExecuteOnDocumentCreated", 27},
    {"ICoreWebView2", "ExecuteScript", 29},
    {"ICoreWebView2", "Reload", 31},
    {"ICoreWebView2", "add_WebMessageReceived", 34},
    {"ICoreWebView2", "add_NewWindowRequested", 44},
    {"ICoreWebView2", "add_WindowCloseRequested", 59},
    // ICoreWebView2Settings: nine get/put pairs from IsScriptEnabled (3) to IsBuiltInErrorPageEnabled (19).
    {"ICoreWebView2Settings", "put_IsStatusBarEnabled", 10},
    {"ICoreWebView2Settings", "put_AreDevToolsEnabled", 12},
    {"ICoreWebView2Settings", "put_IsZoomControlEnabled", 18},
    {"ICoreWebView2Settings2", "get_UserAgent", 21},
    {"ICoreWebView2Settings2", "put_UserAgent", 22},
    {"ICoreWebView2Settings3", "put_AreBrowserAcceleratorKeysEnabled", 24},
    // get_Source, get_WebMessageAsJson, TryGetWebMessageAsString.
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_Source", 3},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_WebMessageAsJson", 4},
    // get_Uri, put_NewWindow, get_NewWindow, put_Handled, get_Handled, get_IsUserInitiated,
    // GetDeferral, get_WindowFeatures.
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_Uri", 3},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_NewWindow", 4},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_Handled", 6},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_IsUserInitiated", 8},
    {"ICoreWebView2NewWindowRequestedEventArgs", "GetDeferral", 9},
    // get_KeyEventKind, get_VirtualKey, get_KeyEventLParam, get_PhysicalKeyStatus, get_Handled, put_Handled.
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_KeyEventKind", 3},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_VirtualKey", 4},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "get_KeyEventLParam", 5},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs", "put_Handled", 8},
    // get_Uri, get_IsUserInitiated, get_IsRedirected, get_RequestHeaders, get_Cancel, put_Cancel, get_NavigationId.
    {"ICoreWebView2NavigationStartingEventArgs", "get_Uri", 3},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsUserInitiated", 4},
    {"ICoreWebView2NavigationStartingEventArgs", "put_Cancel", 8},
    {"ICoreWebView2ProcessFailedEventArgs", "get_ProcessFailedKind", 3},
    {"ICoreWebView2Deferral", "Complete", 3},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", 3},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", 3},
    {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", 3},
    {"ICoreWebView2NewWindowRequestedEventHandler", "Invoke", 3},
    {"ICoreWebView2WindowCloseRequestedEventHandler", "Invoke", 3},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", "Invoke", 3},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", "Invoke", 3},
    {"ICoreWebView2ExecuteScriptCompletedHandler", "Invoke", 3},
    {"ICoreWebView2NavigationStartingEventHandler", "Invoke", 3},
    {"ICoreWebView2ContentLoadingEventHandler", "Invoke", 3},
    {"ICoreWebView2ProcessFailedEventHandler", "Invoke", 3},
    {"ICoreWebView2_16", "Print", 113},
    {"ICoreWebView2Environment6", "CreatePrintSettings", 14},
    // Orientation 3-4, ScaleFactor 5-6, PageWidth 7-8, PageHeight 9-10, MarginTop 11-12,
    // MarginBottom 13-14, MarginLeft 15-16, MarginRight 17-18, ShouldPrintBackgrounds 19-20,
    // ShouldPrintSelectionOnly 21-22, ShouldPrintHeaderAndFooter 23-24, HeaderTitle 25-26, FooterUri 27-28.
    {"ICoreWebView2PrintSettings", "put_PageWidth", 8},
    {"ICoreWebView2PrintSettings", "put_PageHeight", 10},
    {"ICoreWebView2PrintSettings", "put_MarginTop", 12},
    {"ICoreWebView2PrintSettings", "put_MarginBottom", 14},
    {"ICoreWebView2PrintSettings", "put_MarginLeft", 16},
    {"ICoreWebView2PrintSettings", "put_MarginRight", 18},
    {"ICoreWebView2PrintSettings", "put_ShouldPrintBackgrounds", 20},
    {"ICoreWebView2PrintSettings", "put_ShouldPrintHeaderAndFooter", 24},
    // PageRanges 29-30, PagesPerSide 31-32, Copies 33-34, Collation 35-36, ColorMode 37-38,
    // Duplex 39-40, MediaSize 41-42, PrinterName 43-44.
    {"ICoreWebView2PrintSettings2", "put_Copies", 34},
    {"ICoreWebView2PrintSettings2", "put_MediaSize", 42},
    {"ICoreWebView2PrintSettings2", "put_PrinterName", 44},
    {"ICoreWebView2PrintCompletedHandler", "Invoke", 3},
};

std::string kimlikMetni(const comKimlik& k) {
    GUID g;
    std::memcpy(&g, &k, sizeof g);
    wchar_t t[40] = {};
    StringFromGUID2(g, t, 40);
    std::string r;
    for (wchar_t c : std::wstring(t)) r += static_cast<char>(c);
    return r;
}

}  // namespace

// Both tables name the same interfaces with the same ids and table lengths: a slip in either,
// or an interface one table lacks, fails here.
TEST(WebView2Sdk, ArayuzKimlikleriVeUzunluklari) {
    std::map<std::string, const SdkArayuz*> sdk;
    for (const auto& a : sdkArayuzleri) EXPECT_TRUE(sdk.emplace(a.ad, &a).second) << "twice in the SDK table: " << a.ad;
    std::set<std::string> bizde, kimlikler;
    for (const auto& a : wv2::arayuzler) {
        SCOPED_TRACE(a.ad);
        EXPECT_TRUE(bizde.insert(a.ad).second) << "twice in our table";
        EXPECT_TRUE(kimlikler.insert(kimlikMetni(a.kimlik)).second) << "two interfaces with one id";
        auto it = sdk.find(a.ad);
        if (it == sdk.end()) {
            ADD_FAILURE() << "not in the SDK table";
            continue;
        }
        GUID g{};
        ASSERT_EQ(IIDFromString(it->second->kimlik, &g), S_OK);
        EXPECT_EQ(std::memcmp(&g, &a.kimlik, sizeof g), 0) << "ours " << kimlikMetni(a.kimlik) << ", SDK "
                                                            << std::string(it->second->kimlik,
                                                                           it->second->kimlik + 38);
        EXPECT_EQ(a.yuvalar, it->second->yuvalar) << "table length";
    }
    for (const auto& a : sdkArayuzleri) EXPECT_TRUE(bizde.count(a.ad)) << "SDK row nobody uses: " << a.ad;
}

TEST(WebView2Sdk, YontemYuvalari) {
    std::map<std::pair<std::string, std::string>, unsigned> sdk;
    for (const auto& y : sdkYontemleri)
        EXPECT_TRUE(sdk.emplace(std::pair{std::string(y.arayuz), std::string(y.ad)}, y.yuva).second)
            << "twice in the SDK table: " << y.arayuz << "::" << y.ad;
    std::set<std::pair<std::string, std::string>> bizde;
    for (const auto& y : wv2::yontemler) {
        const std::string ad = std::string(y.arayuz) + "::" + y.ad;
        SCOPED_TRACE(ad);
        std::pair<std::string, std::string> k{y.arayuz, y.ad};
        EXPECT_TRUE(bizde.insert(k).second) << "twice in our table";
        const wv2::Arayuz* a = wv2::arayuzBul(y.arayuz);
        ASSERT_NE(a, nullptr) << "method of an interface our table lacks";
        EXPECT_GE(y.yuva, 3u) << "IUnknown's slots are not methods of the interface";
        EXPECT_LT(y.yuva, a->yuvalar) << "slot past the end of the table";
        auto it = sdk.find(k);
        if (it == sdk.end()) {
            ADD_FAILURE() << "not in the SDK table";
            continue;
        }
        EXPECT_EQ(y.yuva, it->second);
    }
    for (const auto& y : sdkYontemleri)
        EXPECT_TRUE(bizde.count({y.arayuz, y.ad})) << "SDK row nobody uses: " << y.arayuz << "::" << y.ad;
}
