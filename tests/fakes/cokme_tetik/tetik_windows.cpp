#include "tetik.hpp"

namespace kavlen::test {

// Windows has no crash of its own beyond the shared ones: a fault, abort, a pure call and an
// exception nobody catches.
bool platformaOzgu(const char*) { return false; }

}  // namespace kavlen::test
