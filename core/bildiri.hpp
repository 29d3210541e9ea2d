// What a person reads when a run cannot go on: what happened, in plain words, then what to do.
// The technical detail goes to the log; only where the log cannot be written is it in the text.
#pragma once
#include <string>

#include "core/hata.hpp"

namespace kavlen {

struct Yerler;

// The data folder could not be made (the log lives in it, so the detail is in the text).
std::string veriKlasoruBildirisi(const Hata& h);
// The application server could not be started.
std::string baslatmaBildirisi(const Yerler& y, const Hata& h);
// The application opened on another port than before: what the page keeps on this computer
// belongs to the old address.
std::string adresDegistiBildirisi(int eskiPort, int yeniPort);

}  // namespace kavlen
