// Folders, paths and files: joining and cleaning paths, the per-user data root, PATH look-up,
// reading a whole file.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

std::string veriKoku();
// The program as a shell finds it on PATH, or empty: a name with a folder in it is taken as it
// is; on Windows "name.exe" is tried before "name" when the name has no extension.
std::string yoldaBul(std::string_view program);
// Joins with the platform separator and cleans the result (no doubled or trailing separator).
std::string yolBirlestir(std::initializer_list<std::string_view> parcalar);
std::string yolTemizle(std::string_view yol);
bool dosyaVar(const std::string& yol);
// A whole file, read to its end (files of /proc and /sys give no true size). Fails with
// HataTuru::dosyaAcma when it cannot be opened (missing, no right), HataTuru::genel when a read
// breaks off, HataTuru::buyuk when it holds more than `enFazla` bytes; never a part of it.
Sonuc<std::string> dosyaTamOku(const std::string& yol,
                               std::size_t enFazla = std::numeric_limits<std::size_t>::max());

}  // namespace kavlen
