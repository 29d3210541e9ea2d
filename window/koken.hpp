// The origin of a web address (scheme, host and port), as the window compares the page it
// shows with the application it opened.
#pragma once
#include <string>
#include <string_view>

namespace kavlen {

// "scheme://host" or "scheme://host:port" of an absolute http or https address, scheme and
// host in lower case, the scheme's default port left out; empty for anything else (another
// scheme, no host, a malformed authority).
std::string koken(std::string_view adres);

// Whether both addresses have an origin and it is the same one.
bool ayniKoken(std::string_view a, std::string_view b);

}  // namespace kavlen
