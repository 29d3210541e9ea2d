#include "core/zaman.hpp"

#include <cstdio>
#include <ctime>

namespace kavlen {

std::tm yerelZaman(std::chrono::system_clock::time_point t) {
    return tmParcala(std::chrono::system_clock::to_time_t(t), true);
}

std::tm utcZaman(std::chrono::system_clock::time_point t) {
    return tmParcala(std::chrono::system_clock::to_time_t(t), false);
}

std::string rfc3339(std::chrono::system_clock::time_point t) {
    std::tm yerel = yerelZaman(t);
    std::tm utc = utcZaman(t);
    // Offset from the two broken-down forms; works where tm_gmtoff does not exist.
    utc.tm_isdst = yerel.tm_isdst;
    long fark = static_cast<long>(std::difftime(std::mktime(&yerel), std::mktime(&utc)));
    if (yerel.tm_isdst > 0) {
        std::tm u2 = utcZaman(t);
        u2.tm_isdst = 0;
        std::tm y2 = yerel;
        y2.tm_isdst = 0;
        fark = static_cast<long>(std::difftime(std::mktime(&y2), std::mktime(&u2)));
    }
    char b[40];
    int n = std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", yerel.tm_year + 1900, yerel.tm_mon + 1,
                          yerel.tm_mday, yerel.tm_hour, yerel.tm_min, yerel.tm_sec);
    std::string o(b, n);
    if (fark == 0) return o + "Z";
    char isaret = fark < 0 ? '-' : '+';
    if (fark < 0) fark = -fark;
    fark /= 60;
    std::snprintf(b, sizeof b, "%c%02ld:%02ld", isaret, fark / 60, fark % 60);
    return o + b;
}

}  // namespace kavlen
