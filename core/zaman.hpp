#pragma once
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kavlen {

// Local time as RFC 3339 with seconds and the zone offset ("Z" at zero offset).
std::string rfc3339(std::chrono::system_clock::time_point t);
inline std::string simdiRfc3339() { return rfc3339(std::chrono::system_clock::now()); }
// The instant an RFC 3339 date-time names ("2025-03-01T13:30:00+03:00", "...Z", fractions of
// a second allowed); none for anything else, an out-of-range field included.
std::optional<std::chrono::system_clock::time_point> rfc3339Coz(std::string_view metin);

// Broken-down local and UTC time, safe on any thread.
std::tm yerelZaman(std::chrono::system_clock::time_point t);
// Local time as 20250301-133000: the stamp in the names of backups, crash files and kept copies.
std::string dosyaDamgasi(std::chrono::system_clock::time_point t);
inline std::string simdiDosyaDamgasi() { return dosyaDamgasi(std::chrono::system_clock::now()); }
std::tm utcZaman(std::chrono::system_clock::time_point t);
// The platform's thread-safe conversion under both (in the platform files).
std::tm tmParcala(std::time_t s, bool yerel);

}  // namespace kavlen
