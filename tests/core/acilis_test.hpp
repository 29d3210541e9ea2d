#pragma once
#include <string>

namespace kavlen::test {

// A place of the test's own for the entry where the platform allows it (Linux: the folder of
// user settings); on Windows the user's Run key of the test's Wine prefix, cleaned at the end.
class AcilisOrtami {
public:
    AcilisOrtami();
    ~AcilisOrtami();

private:
    struct Ic;
    Ic* ic_;
};
// The command the system would run at login, read the way the system reads it; empty when none.
std::string acilisKomutu();
// Leaves an entry as another program would.
void acilisKaydiYaz(const std::string& komut);

}  // namespace kavlen::test
