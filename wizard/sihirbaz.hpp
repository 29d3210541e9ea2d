// The setup and service wizard on the loopback interface.
#pragma once
#include <string>

namespace kavlen {

// Opens the wizard in mode "kurulum" or "servis" and returns when it has closed:
// true when the user chose to start the program.
bool sihirbazAc(const std::string& kip);

}  // namespace kavlen
