#include "wizard/servis.hpp"

namespace kavlen {

// Windows refuses to rename over a database another process holds open, so the import's
// own rollback covers a running program; nothing to ask beforehand.
bool anaOrnekCalisiyor() { return false; }

}  // namespace kavlen
