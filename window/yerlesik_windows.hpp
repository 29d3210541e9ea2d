// The Windows half of the embedded window: the Win32 window and the WebView2 objects, and the
// primitives over them (pencere_windows.cpp, tamekran_windows.cpp, tepsi_windows.cpp). Every
// decision is the core's (window/yerlesik.hpp). Included only by *_windows.cpp; handles are
// opaque here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/esz.hpp"
#include "window/com_windows.hpp"
#include "window/yerlesik.hpp"

namespace kavlen {

inline constexpr unsigned kuyrukMesaji = 0x8001;  // WM_APP + 1: run the window-thread queue
inline constexpr unsigned tepsiMesaji = 0x8002;   // WM_APP + 2: tray icon callback
inline constexpr unsigned tamEkranKomutu = 0x1010;
inline constexpr unsigned ayarlarKomutu = 0x1020;

struct windowsPenceresi final : yerlesikPencere {
    using yerlesikPencere::yerlesikPencere;

    std::atomic<void*> hwnd{nullptr};  // HWND; read by other threads to post to it
    // Runtime objects, window thread only; released by comBirak when the window ends.
    comSahip ortam;
    comSahip ctrl;
    comSahip wv;
    bool bitti = false;  // the run is over: late runtime callbacks are ignored
    bool cokme = false;  // the runtime's browser process died: the window is opened again
    std::optional<std::uint32_t> betikKaydi;  // result of the bridge script's registration
    std::set<std::uint32_t> betikHatalari;     // failed page-script results, logged once each
    isleyici* betikSonucu = nullptr;           // result handler of the page scripts
    std::string sonAdres;                      // the last top-level address the view went to
    void* sistemMenu = nullptr;                // HMENU
    TekYuva<YerlesikSonuc> hazir;
    std::function<void()> kopruSonrasi;  // the first page, once the bridge script is registered

    // The bridge script's registration is over (or its time is up): its log line, then the page.
    void kopruHazir();

    void boyutla();
    void comBirak();
    rect ekranAlani();
    void sistemMenusuKur();
    void tepsiOlayi(std::uintptr_t birinci, std::intptr_t ikinci);

    const char* motor() const override { return "WebView2"; }
    void* tutamak() const override { return hwnd.load(); }
    void uyandir() override;
    void kapatIste() override;
    void ilkGosterim() override;
    void buyut() override;
    void gizle() override;
    void goster() override;
    void oneAl() override;
    void gorunumuAc() override;
    void tamEkranYerlesimi(bool ac) override;
    void baslikYaz(const std::string& metin) override;
    void yukle(const std::string& adres) override;
    void kopruKur(std::function<void()> sonra) override;
    void yenile() override;
    std::string simdikiAdres() override { return sonAdres; }
    void betikYurut(const std::string& betik) override;
    bool tepsiKur() override;
    void tepsiSil() override;
    void tepsiGuncelle() override;
    bool tepsiGorunur() override { return tepside; }
    void balonGoster(const std::string& baslik, const std::string& metin) override;
    bool yanitsizSor() override;
};

// The open embedded window as the Windows files see it, or none.
inline std::shared_ptr<windowsPenceresi> windowsPenceresiAl() {
    return std::static_pointer_cast<windowsPenceresi>(etkinPencereAl());
}

}  // namespace kavlen
