// The start-up and the two runs of a product; each run returns when the application window
// has closed.
#pragma once
#include <string>
#include <vector>

namespace kavlen {

// The start-up sequence over the arguments after the program name; returns the exit code.
int giris(std::vector<std::string> argumanlar);

void yerelCalistir();
void bulutCalistir();

}  // namespace kavlen
