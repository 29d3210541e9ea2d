// The page bridge: the injected script text, the page message dispatcher and page events.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/json.hpp"

namespace kavlen {

class SeriPort;

// The bridge script for every document of the embedded window.
std::string kopruBetigiUret();

// Handles one page message (JSON text). `tamEkranAc` toggles full screen and `kapatAc`
// closes the window; either may be empty. Results go back through sayfayaGonder.
void sayfaIletisi(const std::string& mesajMetni, std::function<void()> tamEkranAc, std::function<void()> kapatAc);

// Runs "window.__kavlenAl && window.__kavlenAl(<json>)" in the page; dropped without a runner.
void sayfayaGonder(const json& ileti);

// Whether `yeniAdres` lies outside the application started at `taban`.
bool disAdresMi(const std::string& taban, const std::string& yeniAdres);

// The page-script runner slot (betikKilidi): set by the window when ready, cleared at teardown.
using BetikCalistirici = std::function<void(const std::string& betik)>;
void betikCalistiriciAyarla(BetikCalistirici f);
// Runs a script in the current page when a runner is installed; returns at once.
void betikCalistir(const std::string& betik);

// Reader of one open port (key k); seriHepsiniKapat closes every open port.
void seriOku(long long k, std::shared_ptr<SeriPort> port);
void seriHepsiniKapat();

}  // namespace kavlen
