// Process launcher: argument list, working folder, full environment, hidden window,
// standard input from memory, captured output, exit status, termination.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

struct SurecAyar {
    std::string program;                  // path of the executable
    std::vector<std::string> argumanlar;  // arguments after the program name
    std::string klasor;                   // working folder; empty keeps the host's
    // Added after the host's own environment; an entry replaces an inherited variable of the
    // same name (compared without regard to case on Windows).
    std::vector<std::pair<std::string, std::string>> ortamEk;
    // Inherited variables left out of the child's environment (same name rule).
    std::vector<std::string> ortamSil;
    bool gizli = true;                  // hidden window, CREATE_NO_WINDOW on Windows
    std::optional<std::string> girdi;   // standard input from memory; none: the null device
    bool ciktiYakala = false;           // capture standard output; else the null device
    bool hataYakala = false;            // capture standard error into the same text
    // true: ended when the host ends, however it ends (job object; parent-death signal).
    // false: outlives the host (an installer that replaces it): own session, outside the job.
    bool sahibiyleOlsun = true;
};

class Surec {
public:
    virtual ~Surec() = default;
    // Waits for the end; the exit code.
    virtual int bekle() = 0;
    // Exit code when the process ended within `sure`.
    virtual std::optional<int> bekle(std::chrono::milliseconds sure) = 0;
    virtual bool bitti() = 0;
    // Ends the process at once (no request, no wait). Safe to call more than once.
    virtual void sonlandir() = 0;
    // Captured output read so far; complete once bekle has returned.
    virtual std::string cikti() = 0;
    virtual long long kimlik() const = 0;
};

Sonuc<std::shared_ptr<Surec>> surecBaslat(const SurecAyar& ayar);

// Variable `ad` is set for this process only: children get `cocukDegeri` in its place (none:
// left out of their environment) unless their own settings name it. A later call for the
// same name replaces the earlier one.
void yalnizBuSurecte(const std::string& ad, std::optional<std::string> cocukDegeri);
// The settings a child is started with: `ayar` with the variables above put back.
SurecAyar cocukOrtami(const SurecAyar& ayar);

struct SurecSonucu {
    int cikisKodu = -1;
    std::string cikti;
    bool zamanAsimi = false;  // ended by the limit
};
// Runs to the end; a process still running at `sinir` is ended and reported with zamanAsimi.
Sonuc<SurecSonucu> surecCalistir(const SurecAyar& ayar, std::chrono::milliseconds sinir);

// The command line that CommandLineToArgvW splits back into exactly these arguments.
std::string windowsKomutSatiri(const std::string& program, const std::vector<std::string>& argumanlar);

}  // namespace kavlen
