// Web addresses as the host compares them: the origin (scheme, host and port) of a page and
// whether an address leaves the application. One parser for the window, the bridge and the
// wizard, so one security rule never stands on two readings of an address.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kavlen {

// The authority of an absolute address "scheme://[user@]host[:port]...": scheme and host in
// lower case (an IPv6 host keeps its brackets), the port's digits without leading zeros or
// empty. Any scheme; none for a relative or malformed address.
struct AdresParcalari {
    std::string sema;
    std::string ad;
    std::string port;
};
std::optional<AdresParcalari> adresParcala(std::string_view adres);

// "scheme://host" or "scheme://host:port" of an absolute http or https address, scheme and
// host in lower case, the scheme's default port left out; empty for anything else (another
// scheme, no host, a malformed authority).
std::string koken(std::string_view adres);

// Whether both addresses have an origin and it is the same one.
bool ayniKoken(std::string_view a, std::string_view b);

// Whether `yeniAdres` is a web site outside the application started at `taban`: an http or
// https address of another origin. Loopback hosts by name (127.0.0.1, localhost) are never
// outside; other schemes are not web sites and are not outside either.
bool disAdresMi(std::string_view taban, std::string_view yeniAdres);

}  // namespace kavlen
