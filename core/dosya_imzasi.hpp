// What a file or folder looks like from outside (one stat), so that a value read from it is
// read again only when it has changed: the page of the wizard asks several times a second for
// things that live in files and change seldom.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kavlen {

struct DosyaImzasi {
    bool var = false;         // false: there is nothing at the path
    std::uint64_t kimlik = 0;  // device and file number (POSIX), attributes (Windows)
    std::uint64_t boy = 0;
    std::int64_t degisme = 0;  // last change of the contents (of the entries, for a folder)
    std::int64_t durum = 0;    // last change of the file record (POSIX), creation (Windows)
    // `degisme` on the system clock, to tell how recent the contents are.
    std::chrono::system_clock::time_point enYeni{};
    bool operator==(const DosyaImzasi&) const = default;
};

// Empty when the path cannot be looked at (no right to, an error of the system): a reading
// then has nothing to be compared by and is made again every time.
std::optional<DosyaImzasi> dosyaImzasi(const std::string& yol);

// Whether two looks alike mean the same contents. A file written within a file system's time
// step of the look may be written again with the same times (some keep them in seconds or two),
// so a look whose contents are that recent is not trusted: the reading behind it is made again
// until they are older. (A rewrite that puts the old times back still changes the record's
// time on POSIX, which the look compares too.)
bool imzaGuvenilir(const DosyaImzasi& i, std::chrono::system_clock::time_point bakildi);

// A value read from one file or folder, kept while it looks the same. Safe from any thread;
// the reading runs outside the lock, so two threads may both read at a change.
template <class T>
class DegisinceOkunan {
public:
    template <class Oku>
    T al(const std::string& yol, Oku&& oku) {
        const auto bakildi = std::chrono::system_clock::now();
        const auto imza = dosyaImzasi(yol);
        if (imza) {
            std::lock_guard l(m_);
            if (deger_ && yol_ == yol && imza_ == *imza) return *deger_;
        }
        T d = oku();
        std::lock_guard l(m_);
        yol_ = yol;
        if (imza && imzaGuvenilir(*imza, bakildi)) {
            imza_ = *imza;
            deger_ = d;
        } else {
            deger_.reset();
        }
        return d;
    }

private:
    std::mutex m_;
    std::string yol_;
    DosyaImzasi imza_;
    std::optional<T> deger_;  // empty: nothing kept
};

}  // namespace kavlen
