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

// Hooks the program sets at start, before the first PHP process; the server library cannot
// reach the service code itself. Defaults: no service login, empty device identity.
void servisAcikAyarla(std::function<bool()> f);
void donanimKimligiAyarla(std::function<std::string()> f);

// Bound of one command of the command script (15 minutes); shorter only in tests.
void cliSiniriAyarla(std::chrono::milliseconds sinir);

}  // namespace kavlen
