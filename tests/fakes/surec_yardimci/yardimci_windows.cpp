/*
 * Takes arguments and environment from the wide Win32 calls and narrows them with kavlen::dar, so
 * neither passes through the ANSI code page.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "core/windows_yardim.hpp"
#include "yardimci.hpp"

std::vector<std::string> yardimciArgumanlari() {
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> o;
    for (int i = 1; i < n; ++i) o.push_back(kavlen::dar(w[i]));
    LocalFree(w);
    return o;
}

std::vector<std::string> yardimciOrtami() {
    std::vector<std::string> o;
    if (wchar_t* b = GetEnvironmentStringsW()) {
        for (const wchar_t* p = b; *p; p += wcslen(p) + 1) o.push_back(kavlen::dar(p));
        FreeEnvironmentStringsW(b);
    }
    return o;
}

void ikiliKip() {
    // In text mode the CRT would write \n as \r\n and end input at Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
