// The wiring of the program: the one place that fills the hooks and dependencies of the
// lower folders.
#pragma once
#include <string>

#include "wizard/sihirbaz.hpp"

namespace kavlen {

// Connects every hook of the lower folders to the program's parts; once, at start, before any
// other thread runs.
void baglantilariKur();

// The wizard's pieces over the real program parts.
SihirbazKaynaklari gercekKaynaklar(const Yerler& y);

// Opens the wizard in mode "kurulum" or "servis" and returns how it ended, once it has closed.
SihirbazSonu sihirbazAc(const Yerler& y, const std::string& kip);

}  // namespace kavlen
