// Full screen and the window's system menu.
#include <windows.h>

#include "bridge/yerlesik.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen {

namespace {
HWND tutamak(const yerlesikPencere& p) { return static_cast<HWND>(p.hwnd.load()); }
}  // namespace

rect yerlesikPencere::ekranAlani() {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    HMONITOR m = MonitorFromWindow(tutamak(*this), MONITOR_DEFAULTTONEAREST);
    if (!GetMonitorInfoW(m, &mi)) return {};
    // The whole monitor, not the work area, so the taskbar is covered too.
    return {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
}

void yerlesikPencere::tamEkranUygula(bool ac) {
    HWND h = tutamak(*this);
    tamEkran = ac;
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
    if (ayar.Profil == "uygulama") {
        sayfaTamEkran = ac;
        sayfaKiosk = ayar.Kiosk;
        sayfayaGonder(json{{"olay", "tamekran"}, {"v", ac}, {"kiosk", ayar.Kiosk}});
    }
}

void yerlesikPencere::tamEkranDegistir() {
    if (ayar.Kiosk) return;
    tamEkranUygula(!tamEkran);
}

void yerlesikPencere::sistemMenusuKur() {
    if (ayar.Profil != "uygulama") return;
    HMENU m = GetSystemMenu(tutamak(*this), FALSE);
    if (!m) return;
    sistemMenu = m;
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, tamEkranKomutu, L"Tam ekran\tF11");
    AppendMenuW(m, MF_STRING, ayarlarKomutu, L"Uygulama ayarlar\u0131\u2026\tCtrl+,");
    if (ayar.Kiosk) EnableMenuItem(m, tamEkranKomutu, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace kavlen
