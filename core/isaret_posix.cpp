#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/isaret.hpp"

namespace kavlen {

namespace {
bool kilitle(int fd, int kip) {
    while (flock(fd, kip) != 0)
        if (errno != EINTR) return false;
    return true;
}
}  // namespace

// Written and locked under a name nobody looks at, then moved into place: a marker must never
// be seen before it is held, or a look at that moment would take it for a dead one.
std::unique_ptr<TutulanIsaret> TutulanIsaret::yaz(const std::string& yol, std::string_view icerik) {
    const std::string gecici = yol + ".yaziliyor";
    int fd = ::open(gecici.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    bool tamam = kilitle(fd, LOCK_EX | LOCK_NB);
    for (std::size_t yazilan = 0; tamam && yazilan < icerik.size();) {
        ssize_t n = ::write(fd, icerik.data() + yazilan, icerik.size() - yazilan);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) tamam = false;
        else yazilan += static_cast<std::size_t>(n);
    }
    if (tamam) tamam = ::rename(gecici.c_str(), yol.c_str()) == 0;
    if (!tamam) {
        ::unlink(gecici.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TutulanIsaret>(new TutulanIsaret(yol, fd));
}

TutulanIsaret::~TutulanIsaret() {
    if (tutamak_ >= 0) ::close(static_cast<int>(tutamak_));
}

void TutulanIsaret::sil() {
    if (tutamak_ < 0) return;
    ::unlink(yol_.c_str());
    ::close(static_cast<int>(tutamak_));
    tutamak_ = -1;
}

bool sahipsizIsaretiSil(const std::string& yol) {
    int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file system without locks has no held markers at all (yaz gives none there): what is
    // there was left behind.
    if (!kilitle(fd, LOCK_EX | LOCK_NB) && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    // Another process may have removed it between our open and our lock: then it is not ours
    // to count.
    struct stat acik {}, adda {};
    bool ayni = ::fstat(fd, &acik) == 0 && ::stat(yol.c_str(), &adda) == 0 && acik.st_dev == adda.st_dev &&
                acik.st_ino == adda.st_ino;
    bool silindi = ayni && ::unlink(yol.c_str()) == 0;
    ::close(fd);
    return silindi;
}

}  // namespace kavlen
