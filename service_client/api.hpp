// Requests to the vendor service, device information and identity.
#pragma once
#include <string>

namespace kavlen {

// The operating system's caption, for the start log line and vendor requests.
std::string isletimAdi();

}  // namespace kavlen
