// Temporary: the wizard server arrives with its own change; until then it closes at once.
#include "wizard/sihirbaz.hpp"

#include "core/ortam.hpp"

namespace kavlen {

bool sihirbazAc(const std::string& kip) {
    gunluk("sihirbaz bu sürümde yok (%s)", kip);
    return false;
}

}  // namespace kavlen
