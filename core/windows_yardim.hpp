// Helpers shared by the *_windows.cpp files (include after windows.h).
#pragma once
#include <string>
#include <string_view>

namespace kavlen {

std::wstring genis(std::string_view utf8Metin);
std::string dar(std::wstring_view s);
// The system's text for an error code, as UTF-8.
std::string sistemHatasi(unsigned long kod);

}  // namespace kavlen
