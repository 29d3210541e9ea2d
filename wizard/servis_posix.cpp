#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "wizard/servis.hpp"

namespace kavlen {
namespace {

// The single-instance lock file of the product, as the program's start takes it.
std::string tekOrnekDosyasi() {
    std::string kok = ortamDegiskeni("XDG_RUNTIME_DIR");
    if (kok.empty()) kok = ortamDegiskeni("TMPDIR");
    if (kok.empty()) kok = "/tmp";
    return yolBirlestir({kok, "Kavlen-" + urunKodu + ".kilit"});
}

// Whether every flock on the inode is held by this process (then the "other" instance is us).
bool yalnizBizTutuyoruz(const struct stat& st) {
    std::ifstream f("/proc/locks");
    if (!f) return false;
    std::string satir;
    bool baskasi = false, biz = false;
    while (std::getline(f, satir)) {
        std::istringstream s(satir);
        std::string no, tur, danisma, yon, kimlik;
        long long pid = 0;
        s >> no >> tur;
        if (tur == "->") s >> tur;  // a waiter
        s >> danisma >> yon >> pid >> kimlik;
        if (tur != "FLOCK") continue;
        // major:minor:inode, major and minor in hexadecimal
        auto p = bol(kimlik, ':');
        if (p.size() != 3) continue;
        try {
            unsigned long long ino = std::stoull(p[2]);
            unsigned maj = static_cast<unsigned>(std::stoul(p[0], nullptr, 16));
            unsigned min = static_cast<unsigned>(std::stoul(p[1], nullptr, 16));
            if (ino != st.st_ino || maj != major(st.st_dev) || min != minor(st.st_dev)) continue;
        } catch (const std::exception&) {
            continue;
        }
        (pid == getpid() ? biz : baskasi) = true;
    }
    return biz && !baskasi;
}

}  // namespace

// On Linux a rename replaces a database that the running program still holds open, and that
// program would go on writing into the old, unlinked file.
bool anaOrnekCalisiyor() {
    std::string y = tekOrnekDosyasi();
    int fd = open(y.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool tutuluyor = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!tutuluyor) flock(fd, LOCK_UN);
    struct stat st {};
    bool bizmiyiz = tutuluyor && fstat(fd, &st) == 0 && yalnizBizTutuyoruz(st);
    close(fd);
    return tutuluyor && !bizmiyiz;
}

}  // namespace kavlen
