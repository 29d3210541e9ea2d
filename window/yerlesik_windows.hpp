// The open embedded window, shared by the window, full-screen and tray files.
// Included only by *_windows.cpp; handles are opaque here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/esz.hpp"
#include "window/com_windows.hpp"
#include "window/pencere.hpp"

namespace kavlen {

inline constexpr unsigned kuyrukMesaji = 0x8001;  // WM_APP + 1: run the window-thread queue
inline constexpr unsigned tepsiMesaji = 0x8002;   // WM_APP + 2: tray icon callback
inline constexpr unsigned tamEkranKomutu = 0x1010;
inline constexpr unsigned ayarlarKomutu = 0x1020;

struct yerlesikPencere {
    std::atomic<void*> hwnd{nullptr};  // HWND; read by other threads to post to it
    std::atomic<bool> acik{false};     // shown and navigating: a close goes to the window from now on
    PencereAyar ayar;
    // Runtime objects, window thread only; released by comBirak when the window ends.
    comSahip ortam;
    comSahip ctrl;
    comSahip wv;
    bool bitti = false;  // the run is over: late runtime callbacks are ignored
    bool cokme = false;  // the runtime's browser process died: the window is opened again
    std::optional<std::uint32_t> betikKaydi;  // result of the bridge script's registration
    std::set<std::string> yabanciKokenler;     // origins whose messages were refused, logged once
    std::set<std::uint32_t> betikHatalari;     // failed page-script results, logged once each
    bool tamEkran = false;
    void* sistemMenu = nullptr;  // HMENU
    std::vector<std::function<void()>> kuyruk;
    std::mutex kuyrukKlt;
    TekYuva<YerlesikSonuc> hazir;
    bool tepside = false;
    std::atomic<bool> cikis{false};
    bool ipucu = false;

    // Window-thread queue: callable from any thread.
    void uiDa(std::function<void()> is);
    void kuyruguCalistir();
    void boyutla();
    void comBirak();

    // Full screen and system menu.
    void tamEkranUygula(bool ac);
    void tamEkranDegistir();
    rect ekranAlani();
    void sistemMenusuKur();

    // Tray icon and balloons.
    void tepsiEkle();
    void tepsiKaldir();
    void balon(const std::string& baslik, const std::string& metin);
    void okunmamis(int n);
    void one();
    void tepsiOlayi(std::uintptr_t birinci, std::intptr_t ikinci);
};

// The open embedded window, or none; published atomically.
std::shared_ptr<yerlesikPencere> etkinPencereAl();

}  // namespace kavlen
