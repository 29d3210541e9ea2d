// Tray icon, balloons and the unread count. Not in this build yet: the window calls these
// at the right moments, and they change nothing until the tray arrives.
#include <windows.h>

#include "window/yerlesik_windows.hpp"

namespace kavlen {

void yerlesikPencere::tepsiEkle() {}
void yerlesikPencere::tepsiKaldir() {}
void yerlesikPencere::balon(const std::string&, const std::string&) {}
void yerlesikPencere::okunmamis(int) {}
void yerlesikPencere::tepsiOlayi(std::intptr_t) {}

void yerlesikPencere::one() {
    HWND h = static_cast<HWND>(hwnd.load());
    ShowWindow(h, SW_RESTORE);
    if (tamEkran) tamEkranUygula(true);
    SetForegroundWindow(h);
}

}  // namespace kavlen
