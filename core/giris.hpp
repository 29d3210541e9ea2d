// Command line, single instance, message box and the hand-over between instances.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/esz.hpp"
#include "core/hata.hpp"
#include "core/kanca.hpp"

namespace kavlen {

// The arguments after the program name, as UTF-8; set once by the entry.
void argumanlariAyarla(std::vector<std::string> argumanlar);
const std::vector<std::string>& argumanlar();
// Whole argument compared without regard to case, at any position.
bool argumanVar(std::string_view ad);

// A failure told to a person outside the application window. `metin` says what happened and
// what to do; a part after the first empty line is the detail for a technician, shown smaller.
// `adres`, when set, is a page the box offers to open (a download page).
struct MesajIcerigi {
    std::string baslik;
    std::string metin;
    std::string adres;
};
void mesajKutusu(const std::string& baslik, const std::string& metin);
void iletiKutusu(const MesajIcerigi& m);
// The program's own box (the GTK dialog on Linux), set by the program; it returns false when it
// cannot show one here (no display, no GTK, not the main thread), and the system's box is used.
extern Kanca<bool(const MesajIcerigi& m)> mesajKutusuKancasi;
bool kioskAcik();
std::string mailtoArg();
bool tekOrnek();

struct Yerler;

// What a second instance leaves for the first: the mail link or the bring-to-front request.
void ikinciOrnekIstegi(const Yerler& y);
// A service panel that has started an update asks the running instance to close through a
// hand-off file (Yerler::kapatIstek), which the bring-to-front watcher turns into a close request.
void calisanOrnegiKapat(const Yerler& y);

// Brings the application window to the front; the program connects it to the window, and the
// wizard puts its own in while it waits on a page another browser took over. Unset: nothing
// happens.
extern Kanca<void()> oneGetirKancasi;
// Starts the bring-to-front watcher (first instance only); `aralik` is 700 ms in the program.
// It also takes the close request of a service panel.
void oneIzleyiciBaslat(const Yerler& y, std::chrono::milliseconds aralik = std::chrono::milliseconds(700));

// The close request's watcher for one window's life (the wizard's or the application's), on the
// core pool. Until `bitti` fires it waits for a close request (kapatIstegi); one taken is told to
// `alindi` once and closes through `kapat`, again every 250 ms until `bitti`, as the window may
// still be opening. A request taken after `bitti` fired is sent again: it belongs to what runs
// next. An error when no thread could be had.
Sonuc<void> kapatmaIzleyicisiBaslat(std::shared_ptr<const Sinyal> bitti, std::function<void()> kapat,
                                     std::function<void()> alindi = {});

}  // namespace kavlen
