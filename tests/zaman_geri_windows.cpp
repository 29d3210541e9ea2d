/*
 * Ages a path by opening it for attribute writing only, subtracting the given seconds from the
 * current system time and storing the result as its last-write time.
 */
#include <windows.h>

#include <cstdint>

#include "core/windows_yardim.hpp"
#include "zaman_geri.hpp"

namespace kavlen::test {

bool zamaniGeriAl(const std::string& yol, std::chrono::seconds kadar) {
    // A folder opens only with backup semantics.
    HANDLE h = CreateFileW(genis(yol).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME f{};
    GetSystemTimeAsFileTime(&f);
    // The two halves are joined before subtracting so that a borrow from the low half reaches the
    // high one.
    std::uint64_t t = (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    // FILETIME counts steps of 100 nanoseconds, 10,000,000 to a second: the default hour takes
    // away 36,000,000,000.
    t -= static_cast<std::uint64_t>(kadar.count()) * 10000000ull;
    f.dwLowDateTime = static_cast<DWORD>(t);
    f.dwHighDateTime = static_cast<DWORD>(t >> 32);
    // The two nulls leave the creation and access times as they are. The outcome is kept in a
    // variable so that the handle is closed on success and failure alike.
    const bool ok = SetFileTime(h, nullptr, nullptr, &f) != 0;
    CloseHandle(h);
    return ok;
}

}  // namespace kavlen::test
