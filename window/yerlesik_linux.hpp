// The open embedded window on Linux, shared by the window and the tray files.
// GTK objects are held as opaque pointers; only the two GTK files touch them.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "window/pencere.hpp"

namespace kavlen {

struct yerlesikPencere : std::enable_shared_from_this<yerlesikPencere> {
    PencereAyar ayar;
    std::string koken;         // the application's origin: only its pages reach the dispatcher
    void* pencere = nullptr;   // GtkWindow; window thread only
    void* gorunum = nullptr;   // WebKitWebView
    void* dongu = nullptr;     // GMainLoop of this window's run
    bool tamEkran = false;
    bool elleTamEkran = false;  // full screen laid out by us: no window manager does it
    bool f11Basili = false;     // a held key repeats its presses; only the first one toggles
    std::vector<std::function<void()>> kuyruk;
    std::mutex kuyrukKlt;
    void* gosterge = nullptr;   // AppIndicator
    bool tepside = false;
    std::atomic<bool> cikis{false};
    bool ipucu = false;
    int okunmamisSayi = 0;
    std::vector<std::string> reddedilenKokenler;  // foreign origins already logged once
    int cokmeSayisi = 0;

    // Window-thread queue: callable from any thread.
    void uiDa(std::function<void()> is);
    void kuyruguCalistir();

    // Full screen.
    void tamEkranUygula(bool ac);
    void tamEkranDegistir();

    // Tray, notifications and the unread count (tepsi_linux.cpp).
    void tepsiEkle();
    void tepsiKaldir();
    bool tepsiGorunur();
    void balon(const std::string& baslik, const std::string& metin);
    void okunmamis(int n);
    void basligiYaz();
    void one();
};

// The open embedded window, or none; published atomically.
std::shared_ptr<yerlesikPencere> etkinPencereAl();

// Whether the application window of this product keeps running in the tray.
bool tepsiUrunu();

// The program icon as a file (written to the data folder once), for the window and the tray.
std::string ikonDosyasi();

}  // namespace kavlen
