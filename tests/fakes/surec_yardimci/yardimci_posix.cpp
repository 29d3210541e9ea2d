/*
 * Reads the arguments back from /proc/self/cmdline, where a NUL byte ends each one, and the
 * environment from environ, both as unconverted bytes.
 */
#include <fstream>
#include <iterator>

#include "yardimci.hpp"

extern char** environ;

std::vector<std::string> yardimciArgumanlari() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> o;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find('\0', i);
        if (j == std::string::npos) j = s.size();
        o.push_back(s.substr(i, j - i));
        // Stepping past one NUL keeps empty arguments: "p\0\0b\0" gives "p", "" and "b".
        i = j + 1;
    }
    if (!o.empty()) o.erase(o.begin());
    return o;
}

std::vector<std::string> yardimciOrtami() {
    std::vector<std::string> o;
    for (char** e = environ; e && *e; ++e) o.emplace_back(*e);
    return o;
}

void ikiliKip() {}
