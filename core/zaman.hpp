#pragma once
#include <chrono>
#include <ctime>
#include <string>

namespace kavlen {

// Local time as RFC 3339 with seconds and the zone offset ("Z" at zero offset).
std::string rfc3339(std::chrono::system_clock::time_point t);
inline std::string simdiRfc3339() { return rfc3339(std::chrono::system_clock::now()); }

// Broken-down local and UTC time, safe on any thread.
std::tm yerelZaman(std::chrono::system_clock::time_point t);
std::tm utcZaman(std::chrono::system_clock::time_point t);
// The platform's thread-safe conversion under both (in the platform files).
std::tm tmParcala(std::time_t s, bool yerel);

}  // namespace kavlen
