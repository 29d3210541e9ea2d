#include "server/port_sahibi.hpp"

namespace kavlen {

std::string portSahibiMetni(const std::optional<PortSahibi>& s) {
    if (!s) return "kullanan program öğrenilemedi";
    std::string n = "süreç " + std::to_string(s->surec);
    return s->ad.empty() ? n : s->ad + " (" + n + ")";
}

}  // namespace kavlen
