// The application window: embedded web view or browser application mode.
#pragma once
#include <functional>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

struct PencereAyar {
    std::string Adres;
    std::string Profil;  // "uygulama" or "sihirbaz"
    std::string Baslik;  // empty: the product's Ad
    bool TamEkr = false;
    bool Kiosk = false;
    int Genislik = 0;
    int Yukseklik = 0;
};

// Shows the window and returns when it has closed (main thread).
Sonuc<void> uygulamaPenceresi(const PencereAyar& ayar);
// Closes whichever window is open (embedded or browser); safe from any thread.
void pencereKapat();
// Queues a function for the window thread; false when no embedded window exists.
bool uiDa(std::function<void()> is);

// Shell and tray services used by the bridge.
void disAc(const std::string& adres);
void bildirimGoster(const std::string& baslik, const std::string& govde);
void okunmamisGoster(int n);
// Stores the start-in-full-screen choice.
void tamEkranKaydet(bool v);

}  // namespace kavlen
