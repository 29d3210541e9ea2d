// Pieces shared by the Linux serial and hidraw code.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

std::string sysKoku();
std::string devKoku();

// A device descriptor whose waiting reads a close from another thread ends at once. The
// descriptor is closed only after every read and write in progress has left it, so a
// reused descriptor number is never read by mistake.
class KesilebilirFd {
public:
    explicit KesilebilirFd(int fd);  // takes ownership; fd must be non-blocking
    ~KesilebilirFd();
    KesilebilirFd(const KesilebilirFd&) = delete;
    KesilebilirFd& operator=(const KesilebilirFd&) = delete;

    // Waits at most sureMs (-1: no limit) for data. 0 bytes: the time passed without data.
    Sonuc<std::size_t> oku(char* tampon, std::size_t boyut, int sureMs);
    // Writes what fits within sureMs; the count written is the result.
    Sonuc<std::size_t> yaz(const char* veri, std::size_t boyut, int sureMs);
    Sonuc<void> kapat();
    int fd() const { return fd_; }

private:
    bool gir();
    void cik();
    std::mutex m_;
    std::condition_variable cv_;
    int fd_;
    int boru_[2] = {-1, -1};
    bool kapali_ = false;
    int aktif_ = 0;
};

// Usage page of the first top-level collection of a HID report descriptor; 0 when none.
unsigned hidKullanimSayfasi(std::string_view tanim);

}  // namespace kavlen
