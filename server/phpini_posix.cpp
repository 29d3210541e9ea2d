#include "server/phpini.hpp"

namespace kavlen {

// Linux uses the distribution's PHP, which brings its own C runtime.
Sonuc<void> vcRuntimeDenetle() { return {}; }

}  // namespace kavlen
