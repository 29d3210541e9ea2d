// Full-screen geometry and the window's system menu.
#include <windows.h>

#include "window/yerlesik_windows.hpp"

namespace kavlen {

namespace {
HWND pencereHwnd(const windowsPenceresi& p) { return static_cast<HWND>(p.hwnd.load()); }
}  // namespace

rect windowsPenceresi::ekranAlani() {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    HMONITOR m = MonitorFromWindow(pencereHwnd(*this), MONITOR_DEFAULTTONEAREST);
    if (!GetMonitorInfoW(m, &mi)) return {};
    // The whole monitor, not the work area, so the taskbar is covered too.
    return {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
}

void windowsPenceresi::tamEkranYerlesimi(bool ac) {
    HWND h = pencereHwnd(*this);
    if (ac) {
        rect r = ekranAlani();
        SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(h, HWND_TOP, r.Sol, r.Ust, r.Sag - r.Sol, r.Alt - r.Ust, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        SetWindowLongPtrW(h, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        ShowWindow(h, SW_MAXIMIZE);
    }
    boyutla();
    if (sistemMenu)
        CheckMenuItem(static_cast<HMENU>(sistemMenu), tamEkranKomutu, MF_BYCOMMAND | (ac ? MF_CHECKED : MF_UNCHECKED));
}

void windowsPenceresi::sistemMenusuKur() {
    if (!uygulamaPenceresi()) return;
    HMENU m = GetSystemMenu(pencereHwnd(*this), FALSE);
    if (!m) return;
    sistemMenu = m;
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, tamEkranKomutu, L"Tam ekran\tF11");
    AppendMenuW(m, MF_STRING, ayarlarKomutu, L"Uygulama ayarlar\u0131\u2026\tCtrl+,");
    if (ayar.Kiosk) EnableMenuItem(m, tamEkranKomutu, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace kavlen
