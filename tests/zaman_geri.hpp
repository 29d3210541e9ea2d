// Ages a file or folder for tests of what is read again only when it changes.
#pragma once
#include <chrono>
#include <string>

namespace kavlen::test {

// Puts the time of the contents of a file or folder (the last write) `kadar` back from now, as
// that of one left alone for long. False when the system refused.
bool zamaniGeriAl(const std::string& yol, std::chrono::seconds kadar = std::chrono::hours(1));

}  // namespace kavlen::test
