// The master side of a pseudo-terminal for the POSIX port tests; the port under test opens
// its slave (`uc`), the test reads and writes the other end.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kavlen::test {

class Pty {
public:
    Pty() {
        ana = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(ana, 0);
        EXPECT_EQ(::grantpt(ana), 0);
        EXPECT_EQ(::unlockpt(ana), 0);
        if (const char* ad = ana >= 0 ? ::ptsname(ana) : nullptr) uc = ad;
    }
    ~Pty() { kapat(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void kapat() {
        if (ana >= 0) ::close(ana);
        ana = -1;
    }
    termios ayar() const {
        termios t{};
        EXPECT_EQ(tcgetattr(ana, &t), 0);
        return t;
    }
    void yaz(std::string_view s) const { ASSERT_EQ(::write(ana, s.data(), s.size()), ssize_t(s.size())); }
    // Whatever arrives within the time, until `tamam` holds for it.
    std::string okuKadar(const std::function<bool(const std::string&)>& tamam, std::chrono::milliseconds sure) const {
        std::string o;
        auto bitis = std::chrono::steady_clock::now() + sure;
        while (!tamam(o)) {
            auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(bitis - std::chrono::steady_clock::now());
            if (kalan.count() <= 0) break;
            pollfd p{ana, POLLIN, 0};
            if (::poll(&p, 1, int(kalan.count())) <= 0) break;
            char b[256];
            ssize_t r = ::read(ana, b, sizeof b);
            if (r <= 0) break;
            o.append(b, std::size_t(r));
        }
        return o;
    }
    // Until `n` bytes are there.
    std::string oku(std::size_t n, std::chrono::milliseconds sure = std::chrono::seconds(2)) const {
        return okuKadar([n](const std::string& o) { return o.size() >= n; }, sure);
    }
    // Until a line end.
    std::string satirOku(std::chrono::milliseconds sure) const {
        return okuKadar([](const std::string& o) { return o.find('\n') != std::string::npos; }, sure);
    }
    int ana = -1;
    std::string uc;
};

}  // namespace kavlen::test
