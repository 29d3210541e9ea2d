/*
 * Turns one stat call, which follows symbolic links, into a record that callers compare field by
 * field.
 */
#include <sys/stat.h>

#include <cerrno>

#include "core/dosya_imzasi.hpp"

namespace kavlen {

std::optional<DosyaImzasi> dosyaImzasi(const std::string& yol) {
    struct stat s {};
    if (::stat(yol.c_str(), &s) != 0) {
        // A missing path is itself a comparable answer; ENOTDIR means a parent is no folder.
        if (errno == ENOENT || errno == ENOTDIR) return DosyaImzasi{};
        return std::nullopt;
    }
    auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    DosyaImzasi i;
    i.var = true;
    // Mode sits in the top bits, so a permission change also alters the look.
    i.kimlik = (static_cast<std::uint64_t>(s.st_dev) << 32) ^ static_cast<std::uint64_t>(s.st_ino) ^ (static_cast<std::uint64_t>(s.st_mode) << 48);
    i.boy = static_cast<std::uint64_t>(s.st_size);
    i.degisme = ns(s.st_mtim);
    i.durum = ns(s.st_ctim);
    i.enYeni = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(i.degisme)));
    return i;
}

}  // namespace kavlen
