#include "window/mesaj.hpp"

namespace kavlen {

// The system's box (core) shows the program's icon and opens a page on Yes.
std::function<bool(const MesajIcerigi&)> programMesajKutusu() { return {}; }

}  // namespace kavlen
