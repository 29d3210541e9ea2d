// A second start gives the foreground to the process that shows the first start's window.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/platform.hpp"

using namespace kavlen;

TEST(OnePlan, IzinYalnizcaPencereninSurecine) {
    const wchar_t* sinif = L"KavlenOnPlanDeneme";
    WNDCLASSEXW c{};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = sinif;
    ASSERT_NE(RegisterClassExW(&c), 0);
    EXPECT_TRUE(oneGetirmeIzniVer(u"KavlenOnPlanDeneme").empty()) << "no window of the class yet";
    // Hidden, as the first start's window is while it waits in the tray.
    HWND h = CreateWindowExW(0, sinif, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(oneGetirmeIzniVer(u"KavlenOnPlanDeneme"), std::vector<long long>{GetCurrentProcessId()});
    EXPECT_TRUE(oneGetirmeIzniVer(u"BaskaSinif").empty());
    DestroyWindow(h);
    UnregisterClassW(sinif, GetModuleHandleW(nullptr));
}
