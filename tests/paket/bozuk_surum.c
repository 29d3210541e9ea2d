/* A new version that fails at its first step: it overwrites the database and exits with an
   error before any page. Built by the package tests with SURUM, AD and KLASOR defined. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i)
        if (!wcscmp(argv[i], L"--surum")) {
            printf("%s %s\n", AD, SURUM);
            return 0;
        }
    wchar_t y[2048];
    if (!GetEnvironmentVariableW(L"KAVLEN_VERI", y, 1024)) {
        GetEnvironmentVariableW(L"LOCALAPPDATA", y, 1024);
        wcscat(y, L"\\Kavlen\\" KLASOR);
    }
    wcscat(y, L"\\depo\\merox.sqlite");
    FILE* f = _wfopen(y, L"wb");
    if (f) {
        fputs("yeni surum bozdu", f);
        fclose(f);
    }
    return 3;
}
