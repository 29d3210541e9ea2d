// Temporary: the vendor client brings the real operating-system name.
#include "service_client/api.hpp"

namespace kavlen {

std::string isletimAdi() {
#ifdef _WIN32
    return "Windows";
#else
    return "Linux";
#endif
}

}  // namespace kavlen
