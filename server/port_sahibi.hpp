// Which program holds a loopback TCP port, as far as the system tells: for the log line of a
// taken port, so that the technician knows what to stop or move.
#pragma once
#include <optional>
#include <string>

namespace kavlen {

struct PortSahibi {
    long long surec = 0;  // process number
    std::string ad;       // the program's name; empty when the system does not give it
};

// The process listening on (or else bound to) `port` on 127.0.0.1 or every address; none when
// no such socket is found or its process cannot be seen (another user's, on Linux).
std::optional<PortSahibi> portSahibi(int port);

// "nc (süreç 1234)", "süreç 1234", or "kullanan program öğrenilemedi".
std::string portSahibiMetni(const std::optional<PortSahibi>& s);

}  // namespace kavlen
