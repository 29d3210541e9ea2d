// Starts yerelSunucu with the data folder of KAVLEN_VERI, prints the address (or the error)
// on one line, then waits to be killed.
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"
#include "server/sunucu.hpp"

int main() {
    // The environment decides the folders as it does for the program (KAVLEN_VERI, KAVLEN_UYGULAMA).
    auto y = kavlen::yerleriBelirle();
    if (!y) {
        std::printf("hata: %s\n", y.error().metin.c_str());
        return 1;
    }
    kavlen::kayitYerleriniAyarla(*y);
    kavlen::yerelSunucu.yerleriAyarla(*y);
    auto r = kavlen::yerelSunucu.baslat(false);
    std::printf("%s\n", r ? r->c_str() : ("hata: " + r.error().metin).c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}
