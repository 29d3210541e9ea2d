// Component preparation: PHP found or downloaded, unpacked, configured and tested.
#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

struct Yerler;

struct Hazirlik {
    std::mutex kilit;
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hata;
    bool tamam = false;  // a run has succeeded in this process; never cleared
    // Sees every report in order, under kilit (tests follow a run's steps through it).
    std::function<void(const std::string& adim, int yuzde)> izleyici;
    void yaz(const std::string& adim, int yuzde);
};

extern Hazirlik hazirlik;

struct HazirlikGorunumu {
    bool calisiyor = false;
    std::string adim;
    int yuzde = 0;
    std::string hata;
};
// The four fields copied under the lock, for the wizard's status reply.
HazirlikGorunumu hazirlikGorunumu();

// One preparation run; returns at once when a run is under way or has succeeded.
void bilesenHazirla(const Yerler& y);
// Whether a PHP the application can run on is there: one set up here or shipped (tested when
// it was put in place), or the system's when it brings the SQLite driver.
bool phpHazir(const Yerler& y);
// What a failed download adds: the way out with a package placed by hand beside the program.
std::string bilesenIpucu(const Yerler& y);
// Finds, or unpacks and configures, the PHP runtime; no error means it is ready.
Sonuc<void> phpKur(const Yerler& y);

struct PhpSurumu {
    std::string adres;   // package address on the download site
    std::string sha256;  // expected digest as hexadecimal text; empty: none published
};
// Chooses the package to download from the site's release listing (branch 8.3, then 8.4, 8.2).
Sonuc<PhpSurumu> phpSurumBul();

}  // namespace kavlen
