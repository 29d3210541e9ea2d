// Figures and probes every benchmark here uses (POSIX, no library of the program needed).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavlen::olcum {

// The middle value; of an even count, the mean of the two middle ones.
inline double ortanca(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value below which the share `p` (0..1) of the values lie, by nearest lower rank.
inline double yuzdelik(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Whether something listens on 127.0.0.1:`port`, as the program's own probe asks: a connection
// to itself is no listener, and the flag keeps the closed probe from holding the port against
// the next listener.
inline bool baglanir(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    int bir = 1;
    (void)::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    sockaddr_in y{};
    socklen_t n = sizeof y;
    if (ok && ::getsockname(s, reinterpret_cast<sockaddr*>(&y), &n) == 0 && y.sin_port == a.sin_port) ok = false;
    ::close(s);
    return ok;
}

}  // namespace kavlen::olcum
