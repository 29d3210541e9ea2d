#pragma once

namespace kavlen::test {
// The crashes only one platform has; false for an unknown name.
bool platformaOzgu(const char* tur);
}
