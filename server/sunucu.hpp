// The local PHP server process and the application's command script.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/hata.hpp"
#include "core/kanca.hpp"
#include "core/json.hpp"

namespace kavlen {

class Surec;

class Sunucu {
public:
    // Starts (or restarts) the server; the address "http://127.0.0.1:PORT/".
    Sonuc<std::string> baslat(bool portuKoru);
    bool calisiyor();
    void durdur();
    void durdurKilitsiz();
    // Runs one command of cli/masaustu.php with `girdi` on standard input.
    json cli(const std::string& komutAdi, const json& girdi);
    int port();

private:
    std::mutex kilit;
    std::shared_ptr<Surec> komut;
    int port_ = 0;
};

extern Sunucu yerelSunucu;

int sabitPort();
int bosPort();
bool portHazirMi(int port, std::chrono::milliseconds sure);
std::vector<std::string> phpArg();
std::vector<std::pair<std::string, std::string>> ortam();

// Set by the program at start, before the first PHP process; the server library cannot
// reach the service code itself. Unset: no service login, empty device identity.
extern Kanca<bool()> servisAcikKancasi;
extern Kanca<std::string()> donanimKimligiKancasi;

// Bound of one command of the command script (15 minutes); shorter only in tests.
void cliSiniriAyarla(std::chrono::milliseconds sinir);

}  // namespace kavlen
