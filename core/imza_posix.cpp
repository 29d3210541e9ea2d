#include "core/imza.hpp"

namespace kavlen {

// No Authenticode trust store here: a signer that must be checked cannot be confirmed.
bool imzaciDogrula(const std::string&, const std::string&) { return false; }

}  // namespace kavlen
