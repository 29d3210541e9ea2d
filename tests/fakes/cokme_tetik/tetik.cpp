// Crashes on request after installing the host's crash capture, as the program does at start.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/cokme.hpp"
#include "core/ortam.hpp"
#include "core/yerler.hpp"
#include "tetik.hpp"

// What the compiler puts in the method-table slot of a pure virtual function; a call through an
// object under construction lands there.
extern "C" void __cxa_pure_virtual();

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    auto y = kavlen::klasorleriHazirla();
    if (!y) return 3;
    kavlen::cokmeYakalamaKur(*y);
    const char* tur = argv[1];
    if (!std::strcmp(tur, "erisim")) {
        volatile int* p = nullptr;
        *p = 1;
    } else if (!std::strcmp(tur, "abort")) {
        std::abort();
    } else if (!std::strcmp(tur, "saf")) {
        __cxa_pure_virtual();
    } else if (!std::strcmp(tur, "istisna")) {
        throw std::runtime_error("yakalanmadı");
    } else if (!kavlen::test::platformaOzgu(tur)) {
        return 4;
    }
    std::puts("çökmedi");
    return 5;
}
