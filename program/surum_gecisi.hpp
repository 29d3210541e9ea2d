// What the start does about versions: the data copy at a version change, the return to a
// previous version after a failed update, and the health mark of a version that came up.
#pragma once
#include <string>

#include "core/yerler.hpp"

namespace kavlen {

// Before PHP starts. Finishes a return to this version left by the start switch or the service
// panel (the data copy put back, the user told without stopping the start); otherwise, when this
// version is not the one that ran last and there is data, copies the data first. false: the
// start must stop; the user has been told why.
bool surumGecisi(const Yerler& y);

// What counts as the page answering for the health mark.
enum class SaglikSayfasi {
    uygulama,  // the application: a page (2xx or 3xx), not an error
    sihirbaz,  // the wizard: any reply; its guard refuses whoever lacks the window's key
};
// Writes the health mark with this version once `adres` answers and the window is open; on a
// thread of its own, ending with the process.
void saglikDenetiminiBaslat(const Yerler& y, std::string adres, SaglikSayfasi tur = SaglikSayfasi::uygulama);

}  // namespace kavlen
