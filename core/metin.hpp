// Text helpers: UTF-8 is the text form everywhere; UTF-16 only at Win32 calls.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavlen {

// Invalid UTF-8 sequences become U+FFFD; unpaired surrogates likewise.
std::u16string utf16(std::string_view s);
std::string utf8(std::u16string_view s);

// Paths from UTF-8 text and back; never through the ANSI code page.
std::filesystem::path yol(std::string_view utf8Metin);
std::string yolMetni(const std::filesystem::path& p);

// Unicode simple case folding (lower case) and the default upper-case mapping
// ("i" -> "I", not the Turkish dotted form), for the scripts a user may type here.
std::string harfKatla(std::string_view s);
std::string buyukHarf(std::string_view s);
bool esitHarfsiz(std::string_view a, std::string_view b);
bool basliyorHarfsiz(std::string_view s, std::string_view onek);

std::string kirp(std::string_view s);  // white space at both ends removed
std::vector<std::string> bol(std::string_view s, char ayrac);
bool basliyor(std::string_view s, std::string_view onek);
bool bitiyor(std::string_view s, std::string_view son);

std::string base64(std::string_view veri, bool urlGuvenli = false, bool dolgu = true);
// Standard alphabet with or without padding; false on any other byte.
bool base64Coz(std::string_view metin, std::string& cikti);

std::string onaltilik(const unsigned char* veri, std::size_t n);  // lower case

}  // namespace kavlen
