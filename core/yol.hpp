// Folders and paths: joining and cleaning paths, the per-user data root, PATH look-up.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace kavlen {

std::string veriKoku();
// The program as a shell finds it on PATH, or empty: a name with a folder in it is taken as it
// is; on Windows "name.exe" is tried before "name" when the name has no extension.
std::string yoldaBul(std::string_view program);
// Joins with the platform separator and cleans the result (no doubled or trailing separator).
std::string yolBirlestir(std::initializer_list<std::string_view> parcalar);
std::string yolTemizle(std::string_view yol);
bool dosyaVar(const std::string& yol);

}  // namespace kavlen
