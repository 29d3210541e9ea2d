#include <windows.h>


#include "core/dosya_imzasi.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

std::optional<DosyaImzasi> dosyaImzasi(const std::string& yol) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(genis(yol).c_str(), GetFileExInfoStandard, &a)) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return DosyaImzasi{};
        return std::nullopt;
    }
    auto zaman = [](const FILETIME& f) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    DosyaImzasi i;
    i.var = true;
    i.kimlik = a.dwFileAttributes;
    i.boy = (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    i.degisme = zaman(a.ftLastWriteTime);
    // A file put in place by a rename may carry the creation time of the one it replaced; its
    // last write is its own.
    i.durum = zaman(a.ftCreationTime);
    // 100 ns steps since 1601; the system clock counts from 1970.
    constexpr std::int64_t fark1601 = 116444736000000000LL;
    const std::int64_t enYeni = i.degisme - fark1601;
    i.enYeni = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(enYeni * 100)));
    return i;
}

}  // namespace kavlen
