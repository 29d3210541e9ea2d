#include <csignal>
#include <cstring>

#include "tetik.hpp"

namespace kavlen::test {

bool platformaOzgu(const char* tur) {
    if (!std::strcmp(tur, "fpe")) {
        volatile int pay = 7, sifir = 0;
        volatile int x = pay / sifir;
        (void)x;
    } else if (!std::strcmp(tur, "ill")) {
        __builtin_trap();
    } else if (!std::strcmp(tur, "bus")) {
        std::raise(SIGBUS);
    } else {
        return false;
    }
    return true;
}

}  // namespace kavlen::test
