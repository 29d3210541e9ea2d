// The page bridge: the injected script text, the page message dispatcher and page events.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/seri.hpp"
#include "core/hata.hpp"
#include "core/json.hpp"
#include "core/kanca.hpp"

namespace kavlen {

class SeriPort;

// The bridge script for every document of the embedded window.
std::string kopruBetigiUret();

// What the dispatcher reaches of the window the page is in: the one way from the bridge to the
// window's services (the window library sits above this one). Any member may be empty: the
// service is not there and the request only gets its reply.
struct SayfaPenceresi {
    std::function<void()> tamEkranAc;  // toggles full screen
    std::function<void()> kapatAc;     // closes the window
    std::string veriKlasoru;           // shown in the page's settings
    // The page's document the message came from (belgeNo() when it arrived); 0: the current one.
    std::uint64_t belge = 0;
    std::function<void(const std::string& adres)> sistemdeAc;  // the system's browser or mail program
    std::function<void(const std::string& baslik, const std::string& govde)> bildirim;
    std::function<void(int n)> okunmamis;  // the unread count in the title and the tray
};

// The page's document: each new top-level document (a reload, another page) gets the next
// number. A port belongs to the document that opened it; its data, and the replies to an older
// document's requests, never reach the next one.
std::uint64_t belgeNo();
// A new document replaced the page: the ports the old one opened are closed. Window thread.
void yeniBelge();

// Handles one page message (JSON text). Results go back through sayfayaGonder.
void sayfaIletisi(const std::string& mesajMetni, const SayfaPenceresi& pencere);
// The same on a background task of its own, for callers on the window thread; returns at once.
void sayfaIletisiGorev(std::string mesajMetni, SayfaPenceresi pencere);

// Runs "window.__kavlenAl && window.__kavlenAl(<json>)" in the page; dropped without a runner,
// and dropped once the page no longer shows document `belge` (0: whichever it shows).
void sayfayaGonder(const json& ileti, std::uint64_t belge = 0);

// The page-script runner: set by the window when ready, cleared at teardown.
using BetikCalistirici = std::function<void(const std::string& betik)>;
extern Kanca<void(const std::string& betik)> betikCalistirici;
// Sets betikCalistirici; an empty function clears it.
void betikCalistiriciAyarla(BetikCalistirici f);
// Runs a script in the current page when a runner is installed; returns at once.
void betikCalistir(const std::string& betik);
// The window's runner that knows the page's documents: it runs `betik` on the window thread
// only while the page still shows document `belge` (0: whichever it shows). sayfayaGonder
// prefers it to betikCalistirici.
extern Kanca<void(const std::string& betik, std::uint64_t belge)> belgeCalistirici;

// Reader of one open port (key k) of document `belge`; seriHepsiniKapat closes every open port.
void seriOku(long long k, std::shared_ptr<SeriPort> port, std::uint64_t belge = 0);
void seriHepsiniKapat();

// Full-screen state last announced to the page ("tamekran" event); written on the window
// thread, read by "ayar.oku" on message tasks.
extern std::atomic<bool> sayfaTamEkran;
extern std::atomic<bool> sayfaKiosk;
// Stores the start-in-full-screen choice (tam_ekran_baslat); defined here, also declared
// in window/pencere.hpp.
void tamEkranKaydet(bool v);

// Where the dispatcher gets its ports: unset, seriPortlar / seriAc; tests put a fake here.
extern Kanca<Sonuc<std::vector<SeriBilgi>>()> seriPortlariKancasi;
extern Kanca<Sonuc<std::shared_ptr<SeriPort>>(const std::string& ad, int baud, int veriBit, int durBit,
                                              const std::string& parite)>
    seriAcKancasi;

}  // namespace kavlen
