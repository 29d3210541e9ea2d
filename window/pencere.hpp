// The application window: embedded web view or browser application mode.
#pragma once
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/hata.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"

namespace kavlen {

class Surec;

// The application's address for a window opened while its server starts: the window shows
// "Başlatılıyor…" meanwhile, goes to the address the moment it is given, and closes when the
// start gives up (the run then says why). The first of ver and vazgec counts; any thread.
class AcilisAdresi {
public:
    void ver(std::string adres);
    void vazgec();
    // Waits for the outcome; none when the start gave up.
    std::optional<std::string> bekle() const;
    // `f` gets the outcome once: at once on this thread when it is known, otherwise on the thread
    // that gives it. A later call replaces a listener not yet called.
    void dinle(std::function<void(std::optional<std::string>)> f);

private:
    void bildir(std::optional<std::string> adres);
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool belli_ = false;
    std::optional<std::string> adres_;
    std::function<void(std::optional<std::string>)> dinleyici_;
};

struct PencereAyar {
    std::string Adres;
    std::string Profil;  // "uygulama" or "sihirbaz"
    std::string Baslik;  // empty: the product's Ad
    bool TamEkr = false;
    bool Kiosk = false;
    int Genislik = 0;
    int Yukseklik = 0;
    // The window's profile folders, its health markers and the web view loader are there.
    kavlen::Yerler Yerler;
    // Set when the window opens before its address is known; Adres is empty then.
    std::shared_ptr<AcilisAdresi> Acilis;
};

// The window's outer size when the settings name none; the browser mode always uses it.
inline constexpr int olaganPencereGenisligi = 1366;
inline constexpr int olaganPencereYuksekligi = 820;

struct PencereBoyutu {
    int genislik = 0, yukseklik = 0;
    bool operator==(const PencereBoyutu&) const = default;
};
// Genislik by Yukseklik, or the default size when Genislik is not set; a height that is not
// set under a given width takes the default height.
PencereBoyutu pencereBoyutu(const PencereAyar& ayar);

// Shows the window and returns when it has closed (main thread).
Sonuc<void> uygulamaPenceresi(const PencereAyar& ayar);
// Whether the last window was the browser's (which may have handed the page to a browser that
// was already running) rather than the embedded one.
bool sonPencereTarayicidaydi();
// Whether an application window is open now: the embedded one, or a browser that still runs.
bool pencereAcik();
// Closes whichever window is open (embedded or browser); safe from any thread. A request made
// while a window is still being opened closes it as soon as it is there.
void pencereKapat();
// While one lives, a window is being opened: uygulamaPenceresi and tarayiciPenceresi hold one.
// A close request made meanwhile is kept for the window; one made with no window opening is not.
class PencereAcilisi {
public:
    PencereAcilisi();
    ~PencereAcilisi();
    PencereAcilisi(const PencereAcilisi&) = delete;
    PencereAcilisi& operator=(const PencereAcilisi&) = delete;
};
// Notes a close request for the window being opened (the first step of pencereKapat).
void kapatmaIsteginiKaydet();
// Whether a close was asked since the window's opening began; a window that has just made itself
// reachable for pencereKapat asks this and closes itself when it is so.
bool kapatmaIstendi();
// Queues a function for the window thread; false when no embedded window exists.
bool uiDa(std::function<void()> is);

// Shell and tray services used by the bridge.
void disAc(const std::string& adres);
void bildirimGoster(const std::string& baslik, const std::string& govde);
void okunmamisGoster(int n);
// Stores the start-in-full-screen choice (defined by the bridge).
void tamEkranKaydet(bool v);
// Whether a window with these settings starts in full screen.
bool tamEkranTercihi(const PencereAyar& ayar);

// ---- embedded window ---------------------------------------------------------------------
// An embedded-window error carries a kind, so the "not available" sentinel is told apart
// from other errors without comparing texts.
struct YerlesikHata {
    // yok: not available; cokme: the runtime died under an open window, which is opened again
    enum class Tur { yok, cokme, diger };
    Tur tur = Tur::diger;
    Hata hata;
};
using YerlesikSonuc = std::expected<void, YerlesikHata>;
inline constexpr const char* yerlesikYokMetni = "yerleşik pencere bileşeni yok";
inline constexpr const char* yerlesikCokmeMetni = "yerleşik pencerenin tarayıcı süreci sonlandı";
inline YerlesikHata yerlesikYok() { return {YerlesikHata::Tur::yok, Hata{yerlesikYokMetni}}; }
inline bool yerlesikYokMu(const YerlesikSonuc& s) { return !s && s.error().tur == YerlesikHata::Tur::yok; }

// Opens the embedded window and runs its message loop until it closes; yerlesikYok when
// the embedded window cannot come up. Main thread only.
YerlesikSonuc yerlesikCalistir(const PencereAyar& ayar);

// ---- browser application mode ------------------------------------------------------------
// Microsoft's download of the WebView2 runtime (the Evergreen bootstrapper).
inline constexpr const char* webView2IndirmeAdresi = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";
// What is missing, and what to install, on this platform; an error of kind bilesenYok.
inline constexpr const char* tarayiciYokMetni =
    windowsMu ? "Pencere bileşeni bulunamadı: ne Microsoft Edge WebView2 çalışma zamanı ne de Microsoft Edge "
                "veya Google Chrome var.\n\nWebView2 çalışma zamanını Microsoft'un indirme sayfasından kurup programı "
                "yeniden açın:\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"
              : "Pencere açılamadı: Microsoft Edge, Google Chrome ya da Chromium bulunamadı. Birini kurup "
                "(örneğin \"sudo apt install chromium\") tekrar deneyin.";
// Full path of the first browser found; empty when none.
std::string tarayiciBul();
// The browser's arguments for an application window.
std::vector<std::string> tarayiciArgumanlari(const Yerler& y, const std::string& adres, const std::string& profil,
                                             bool tamEkran);
// The preferences a new window profile starts with: no translation, no password manager, no
// form autofill.
std::string profilTercihleri();
// Starts the browser without waiting.
Sonuc<std::shared_ptr<Surec>> pencereAc(const Yerler& y, const std::string& adres, const std::string& profil,
                                        bool tamEkran);
// Opens the browser window and returns when the browser has ended.
Sonuc<void> tarayiciPenceresi(const PencereAyar& ayar);
// Kills the tracked browser, if any.
void tarayiciKapat();
// Opens `adres` in another application window of the running browser: a second start on the
// same profile hands it to the running browser and ends. False when no browser window of ours
// is open.
Sonuc<bool> tarayicidaAc(const Yerler& y, const std::string& adres, const std::string& profil);
// Whether the host runs with administrator rights that the browser's sandbox refuses (root).
bool tarayiciYoneticiMi();

// ---- window choice -----------------------------------------------------------------------
// The two ways of opening a window; uygulamaPenceresi uses the real ones.
struct PencereYollari {
    std::function<YerlesikSonuc(const PencereAyar&)> yerlesik;
    std::function<Sonuc<void>(const PencereAyar&)> tarayici;
};
// The window choice with crash markers over the given ways.
Sonuc<void> pencereSec(const PencereAyar& ayar, const PencereYollari& yollar);
// Queues bringing the embedded window to the front; nothing without one.
void oneGetirIstegi();
// Whether this build has an embedded window at all.
bool yerlesikDestekli();

// The session ends with the window open: no crash to count at the next start.
void calisiyorIsaretiniSil(const Yerler& y);

namespace test {
// Shortens the run after which the count of abnormal ends is cleared (10 minutes in the program).
void saglikliCalismaSuresiAyarla(std::chrono::milliseconds sure);
}  // namespace test

}  // namespace kavlen
