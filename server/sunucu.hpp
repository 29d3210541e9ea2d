// The local PHP server process and the application's command script.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/hata.hpp"
#include "core/kanca.hpp"
#include "core/json.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"

namespace kavlen {

class Surec;

enum class SunucuYoklamasi {
    yok,        // no process of ours, or it has ended
    yanitsiz,   // it runs, but the router's own question went unanswered in time
    yanitVerdi,
};

class Sunucu {
public:
    // Where PHP, the application and its data are; set by the program before the first start.
    void yerleriAyarla(const Yerler& y);
    Yerler yerler();
    // Starts (or restarts) the server; the address "http://127.0.0.1:PORT/".
    Sonuc<std::string> baslat(bool portuKoru);
    // Our process runs and the router answers over HTTP.
    bool calisiyor();
    // The same question with its own time limit, telling an ended process from a silent one.
    SunucuYoklamasi yokla(std::chrono::milliseconds sure);
    void durdur();
    void durdurKilitsiz();
    // Runs one command of cli/masaustu.php with `girdi` on standard input.
    json cli(const std::string& komutAdi, const json& girdi);
    int port();
    // Waits up to `sure` for the end of our PHP process; true at once when it has ended or
    // none runs. Wakes the moment the process ends.
    bool bitisiBekle(std::chrono::milliseconds sure);

private:
    std::mutex kilit;
    Yerler yerler_;
    std::shared_ptr<Surec> komut;
    int port_ = 0;
    // A start that keeps failing is logged once per streak.
    GunlukSerisi hatalar{std::chrono::hours(1)};
};

extern Sunucu yerelSunucu;

int sabitPort();
int bosPort();
bool portHazirMi(int port, std::chrono::milliseconds sure);
std::vector<std::string> phpArg(const Yerler& y);
// Rotation of PHP's error log at start: a log larger than `sinir` becomes php-hata.log.1,
// replacing the one before.
void phpHataGunluguDondur(const Yerler& y, std::uintmax_t sinir = 8u << 20);
std::vector<std::pair<std::string, std::string>> ortam(const Yerler& y);

// Set by the program at start, before the first PHP process; the server library cannot
// reach the service code itself. Unset: no service login, empty device identity.
extern Kanca<bool()> servisAcikKancasi;
extern Kanca<std::string()> donanimKimligiKancasi;

// A start that had to leave the remembered (or the fixed) port for another one: the page's
// origin changed, and with it what the page keeps on this computer (local storage, cookies).
// The program tells the person; unset, only the log says it.
struct AdresDegisimi {
    int eskiPort = 0;
    int yeniPort = 0;
    std::string sahip;  // who holds the old port, as portSahibiMetni says it
};
extern Kanca<void(const AdresDegisimi&)> adresDegistiKancasi;

// How long a taken port is tried again before another is chosen: a program of ours that is
// just ending, or a moment's use by another, frees it soon (2 s); shorter only in tests.
void portBeklemesiAyarla(std::chrono::milliseconds sure);

// Bound of one command of the command script (15 minutes); shorter only in tests.
void cliSiniriAyarla(std::chrono::milliseconds sinir);

}  // namespace kavlen
