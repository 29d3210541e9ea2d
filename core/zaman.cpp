#include "core/zaman.hpp"

#include <cstdio>
#include <ctime>

namespace kavlen {

std::tm yerelZaman(std::chrono::system_clock::time_point t) {
    return tmParcala(std::chrono::system_clock::to_time_t(t), true);
}

std::string dosyaDamgasi(std::chrono::system_clock::time_point t) {
    std::tm z = yerelZaman(t);
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d-%02d%02d%02d", z.tm_year + 1900, z.tm_mon + 1, z.tm_mday, z.tm_hour,
                  z.tm_min, z.tm_sec);
    return b;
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

std::optional<std::chrono::system_clock::time_point> rfc3339Coz(std::string_view m) {
    using namespace std::chrono;
    std::size_t i = 0;
    auto sayi = [&](std::size_t basamak, int& deger) {
        if (i + basamak > m.size()) return false;
        deger = 0;
        for (std::size_t k = 0; k < basamak; ++k, ++i) {
            if (m[i] < '0' || m[i] > '9') return false;
            deger = deger * 10 + (m[i] - '0');
        }
        return true;
    };
    auto harf = [&](std::string_view secenek) {
        if (i >= m.size() || secenek.find(m[i]) == std::string_view::npos) return false;
        ++i;
        return true;
    };
    int yil, ay, gun, sa, dk, sn;
    if (!sayi(4, yil) || !harf("-") || !sayi(2, ay) || !harf("-") || !sayi(2, gun) || !harf("Tt ") || !sayi(2, sa) ||
        !harf(":") || !sayi(2, dk) || !harf(":") || !sayi(2, sn))
        return std::nullopt;
    // A leap second is taken as the second before it.
    if (sa > 23 || dk > 59 || sn > 60) return std::nullopt;
    if (sn == 60) sn = 59;
    if (i < m.size() && m[i] == '.') {
        ++i;
        const std::size_t bas = i;
        while (i < m.size() && m[i] >= '0' && m[i] <= '9') ++i;
        if (i == bas) return std::nullopt;
    }
    int fark = 0;
    if (harf("Zz")) {
    } else if (i < m.size() && (m[i] == '+' || m[i] == '-')) {
        const int isaret = m[i++] == '-' ? -1 : 1;
        int fs, fd;
        if (!sayi(2, fs) || !harf(":") || !sayi(2, fd) || fs > 23 || fd > 59) return std::nullopt;
        fark = isaret * (fs * 60 + fd);
    } else {
        return std::nullopt;
    }
    if (i != m.size()) return std::nullopt;
    const year_month_day tarih{year(yil), month(static_cast<unsigned>(ay)), day(static_cast<unsigned>(gun))};
    if (!tarih.ok()) return std::nullopt;
    const auto an = sys_days(tarih) + hours(sa) + minutes(dk) + seconds(sn) - minutes(fark);
    return time_point_cast<system_clock::duration>(an);
}

}  // namespace kavlen
