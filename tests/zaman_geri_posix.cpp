/*
 * Ages a path by setting its last-write time to the current clock less the given seconds, in one
 * utimensat call that leaves the access time alone.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "zaman_geri.hpp"

namespace kavlen::test {

bool zamaniGeriAl(const std::string& yol, std::chrono::seconds kadar) {
    timespec t[2]{};
    // Entry 0 is the access time; UTIME_OMIT makes the system ignore it, so the zeroed seconds
    // beside it are not written.
    t[0].tv_nsec = UTIME_OMIT;
    clock_gettime(CLOCK_REALTIME, &t[1]);
    t[1].tv_sec -= static_cast<time_t>(kadar.count());
    return utimensat(AT_FDCWD, yol.c_str(), t, 0) == 0;
}

}  // namespace kavlen::test
