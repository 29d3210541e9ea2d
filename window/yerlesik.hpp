// The open embedded window, one type on every platform. It holds the window's state and makes
// every decision: closing into the tray and the first balloon, full screen and kiosk, the
// unread count, the window-thread queue, the origin gate for page messages, the navigation
// rule and what a dead page costs. Each platform's files derive from it (yerlesik_windows.hpp,
// yerlesik_linux.hpp) and write only the primitives at the end: create, navigate, run a
// script, show and hide, title, full-screen geometry, the tray icon.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window/pencere.hpp"
#include "window/sayfa_sagligi.hpp"

namespace kavlen {

// How the page's process ended.
enum class SayfaSureciSonu { coktu, yanitsiz, bellekAsti, sonlandi };

// The tray menu's items, in the order shown; `yok` is the separator.
enum class TepsiSecimi : int { yok = 0, ac = 1, cikis = 2, ayarlar = 3 };
struct TepsiMenuOgesi {
    TepsiSecimi secim;
    std::string metin;
};
std::vector<TepsiMenuOgesi> tepsiMenusu();

// Whether the application window of this product keeps running in the tray.
bool tepsiUrunu();

// What the platform knows of a navigation it asks the rule about.
struct Gezinme {
    bool anaCerceve = true;        // the window's own document, not a frame inside the page
    bool kullaniciEylemi = false;  // started by the user's click or key, not by a script alone
};
// gec: the navigation goes on where it was asked; engelle: it does not happen; disarida: it
// does not happen here, the system's handler has been given the address.
enum class GezinmeKarari { gec, engelle, disarida };

// What a window shows from the moment it is mapped until its page paints: the page's own
// background and text colours (0xRRGGBB), so nothing flashes white, and a short word.
struct AcilisGorunumu {
    std::uint32_t zemin;
    std::uint32_t yazi;
    std::string metin;
};
AcilisGorunumu acilisGorunumu(const std::string& profil);

struct yerlesikPencere : std::enable_shared_from_this<yerlesikPencere> {
    explicit yerlesikPencere(PencereAyar a);
    virtual ~yerlesikPencere() = default;
    yerlesikPencere(const yerlesikPencere&) = delete;
    yerlesikPencere& operator=(const yerlesikPencere&) = delete;

    // Adres is written once, on the window thread, by a window that opened before it was known.
    PencereAyar ayar;
    std::atomic<bool> acik{false};   // reachable: a close goes to the window from now on
    std::atomic<bool> cikis{false};  // a real close was asked: the window does not hide
    bool tamEkran = false;
    bool tepside = false;
    bool ipucu = false;  // the balloon that says the product keeps running was shown
    int okunmamisSayi = 0;
    int sayfaSonuSayisi = 0;

    // ---- decisions (yerlesik.cpp); window thread unless said otherwise ---------------------

    bool uygulamaPenceresi() const { return ayar.Profil == "uygulama"; }
    // The title and the tray's tooltip, with the unread count when there is one.
    std::string baslikMetni() const;
    std::string tepsiMetni() const;

    // Queues work for the window thread; callable from any thread.
    void uiDa(std::function<void()> is);
    void kuyruguCalistir();

    // First show, at once: full screen or maximized, the tray; the start view stays until the
    // page. A window whose address is not known yet waits for it from here on.
    void ac();
    // The platform's web view is made and set up: the page follows once the address is known.
    void gorunumHazir();
    // The address came (none: the start gave up and the window closes).
    void adresGeldi(std::optional<std::string> adres);
    // Sends the window to an address (any thread through uiDa).
    void git(const std::string& adres);
    // The user's close: true when the window hid into the tray, false when it is to close.
    bool kapatmaIstegi();
    // A close that ends the window, also for products that live in the tray; any thread.
    void cik();
    // A stop asked from outside (a signal, the session's end): a normal close, logged.
    void sonlandirmaIstegi();
    // The window is gone.
    void gitti();

    void tamEkranUygula(bool ac);
    void tamEkranDegistir();
    // F11; a held key repeats and only its first press counts.
    void f11(bool tekrar);
    void ayarlarAc();
    void one();

    void tepsiEkle();
    void tepsiKaldir();
    void balon(const std::string& baslik, const std::string& metin);
    void okunmamis(int n);
    void tepsiSecildi(TepsiSecimi s);

    // The origin gate: whether a message sent by the document at `gonderen` reaches the
    // dispatcher. A refused origin is logged once.
    bool iletiKabul(std::string_view gonderen);
    // A page message from the document at `gonderen`, dispatched when the gate lets it through.
    void iletiGeldi(std::string_view gonderen, std::string metin);
    // The navigation rule. The application's origin stays. An address that leaves it (another
    // site, a mail link) goes to the system's handler only from the window's own document and
    // only for a user's action, at most once per action; a script alone cannot start browsers.
    // A frame inside the page may show another site (it gets no bridge) but never reaches the
    // system's handler.
    GezinmeKarari gezinmeKarari(const std::string& adres, Gezinme g);
    // Whether `adres` leaves the application: another site or a mail link.
    bool uygulamaDisi(const std::string& adres) const;
    // A page asked for a new window (window.open, a link into a new window). There is no bare
    // view without the rule: another site goes to the system's handler (as a top-level
    // navigation), the application's own address opens in this window, anything else is
    // refused. The platform makes no window of its own for it.
    void yeniPencereIstegi(const std::string& adres, bool kullaniciEylemi);
    // The page's process ended: the page comes back, the application's own address when the
    // window was elsewhere, as long as it does not keep dying; then an error page with a reload
    // button. A page that only hangs (yanitsiz) keeps its state: see sayfaYanitsiz.
    void sayfaSureciBitti(SayfaSureciSonu neden);
    // The page stopped answering (reported again every few seconds while it hangs): nothing is
    // lost on the first reports; after a sustained hang the user is asked whether to wait or
    // reload, outside the runtime's handler.
    void sayfaYanitsiz();

    // `betik` for every document of the window, run only in documents of the application's
    // exact origin (scheme, host and port): another site the window shows gets none of it.
    std::string yalnizcaUygulamada(const std::string& betik) const;

    // Installs the page-script runner for sayfayaGonder; kapanis removes it and closes the ports.
    void betikCalistiriciKur();
    // A new top-level document replaced the page (a reload, another address): the serial ports
    // the old one opened close, and nothing meant for it reaches the new one.
    void belgeDegisti();
    void kapanis();

    // ---- primitives (the platform's files) -----------------------------------------------

    // "WebView2", "WebKitGTK": named in the log.
    virtual const char* motor() const = 0;
    // Handle of the platform's window for tests, or null.
    virtual void* tutamak() const = 0;
    // Makes the window thread run kuyruguCalistir soon; any thread.
    virtual void uyandir() = 0;
    // Closes the window for real; any thread.
    virtual void kapatIste() = 0;
    // What the first show needs before full screen or the maximized state (the system menu,
    // showing the toolkit's widgets).
    virtual void ilkGosterim() = 0;
    virtual void buyut() = 0;
    virtual void gizle() = 0;
    virtual void goster() = 0;  // back from hiding
    virtual void oneAl() = 0;   // raised and focused
    virtual void gorunumuAc() = 0;  // the web view visible and focused
    virtual void tamEkranYerlesimi(bool ac) = 0;
    virtual void baslikYaz(const std::string& metin) = 0;
    virtual void yukle(const std::string& adres) = 0;
    // Registers the bridge for the application's origin (yalnizcaUygulamada with ayar.Adres set)
    // and calls `sonra` on the window thread once the view has it, or once waiting longer would
    // only keep the page from the user (a log line says so).
    virtual void kopruKur(std::function<void()> sonra) = 0;
    virtual void yenile() = 0;
    virtual std::string simdikiAdres() = 0;
    virtual void betikYurut(const std::string& betik) = 0;
    // The tray icon with tepsiMetni(); false when the icon could not be made.
    virtual bool tepsiKur() = 0;
    virtual void tepsiSil() = 0;
    virtual void tepsiGuncelle() = 0;  // tooltip and count from tepsiMetni() and okunmamisSayi
    virtual bool tepsiGorunur() = 0;   // a user can reach the icon
    virtual void balonGoster(const std::string& baslik, const std::string& metin) = 0;
    // Asks the user, in Turkish, whether to keep waiting for a page that does not answer; true:
    // wait. Only a platform whose view reports hangs asks; the others never get here.
    virtual bool yanitsizSor() { return true; }

private:
    void ilkSayfa();
    bool gorunumVar = false;
    bool ilkSayfaAcildi = false;
    void sayfayiGeriGetir();
    void gezinmeReddi(const char* neden, const std::string& adres);
    SayfaSagligi saglik;
    std::vector<std::function<void()>> kuyruk;
    std::mutex kuyrukKlt;
    std::set<std::string> yabanciKokenler;  // foreign origins already logged once
    std::set<std::string> engellenenKokenler;  // navigations refused, logged once per origin
    std::optional<SayfaSagligi::Saat> sonDisAcma;  // the last address given to the system
};

// The open embedded window, or none; published atomically.
std::shared_ptr<yerlesikPencere> etkinPencereAl();
// Publishes a window for its lifetime: pencereKapat, uiDa and the tray find it from now on.
class EtkinPencere {
public:
    explicit EtkinPencere(std::shared_ptr<yerlesikPencere> p);
    ~EtkinPencere();
    EtkinPencere(const EtkinPencere&) = delete;
    EtkinPencere& operator=(const EtkinPencere&) = delete;
};

}  // namespace kavlen
