#pragma once
#include <string>
#include <vector>

// The program's own arguments after its name, as UTF-8.
std::vector<std::string> yardimciArgumanlari();
// Every "NAME=VALUE" entry of the environment, as UTF-8.
std::vector<std::string> yardimciOrtami();
// Standard input and output without text translation.
void ikiliKip();
