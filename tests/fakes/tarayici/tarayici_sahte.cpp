// Stand-in browser for the window tests.
//   KAVLEN_SAHTE_KAYIT  file that receives one line per argument ("arg <text>") and per
//                       environment entry ("env <NAME=value>"), written in one step
//   KAVLEN_SAHTE_BITIR  when this file appears the program exits with the number in it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
extern char** environ;
#endif

namespace {

#ifdef _WIN32
std::string dar(const wchar_t* s) {
    // Length -1 makes the count include the final NUL: "abc" gives n = 4 and a string of 3. A
    // failed conversion gives 0 and so an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string r(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, r.data(), n, nullptr, nullptr);
    return r;
}
// A path built from a plain narrow string would be read in the ANSI code page here, not as UTF-8.
std::filesystem::path yolu(const std::string& s) { return std::filesystem::u8path(s); }
std::string ortam(const wchar_t* ad) {
    const wchar_t* v = _wgetenv(ad);
    return v ? dar(v) : std::string();
}
#else
std::filesystem::path yolu(const std::string& s) { return s; }
std::string ortam(const char* ad) {
    const char* v = std::getenv(ad);
    return v ? v : "";
}
#endif

// Records first, then polls for the exit file every 20 ms; with an empty bitir it runs until it is
// killed.
int calis(const std::vector<std::string>& argumanlar, const std::vector<std::string>& cevre, const std::string& kayit,
          const std::string& bitir) {
    if (!kayit.empty()) {
        std::ostringstream s;
        for (const auto& a : argumanlar) s << "arg " << a << "\n";
        for (const auto& e : cevre) s << "env " << e << "\n";
        // Written under a side name and then renamed, so whoever waits for kayit to appear never
        // reads half a record. The inner block closes the stream before the rename, which Windows
        // refuses for a file still open this way.
        auto gecici = yolu(kayit + ".yaziliyor");
        {
            std::ofstream f(gecici, std::ios::binary);
            f << s.str();
        }
        // The error_code overload keeps a failed rename from throwing; the wait below starts
        // either way.
        std::error_code ec;
        std::filesystem::rename(gecici, yolu(kayit), ec);
    }
    for (;;) {
        std::error_code ec;
        if (!bitir.empty() && std::filesystem::exists(yolu(bitir), ec)) {
            std::ifstream f(yolu(bitir));
            // Stays 0 when the file is empty or cannot be opened, so the exit code is then 0.
            int kod = 0;
            f >> kod;
            return kod;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> a, e;
    for (int i = 1; i < argc; ++i) a.push_back(dar(argv[i]));
    if (wchar_t* b = GetEnvironmentStringsW()) {
        for (wchar_t* p = b; *p; p += wcslen(p) + 1) e.push_back(dar(p));
        FreeEnvironmentStringsW(b);
    }
    return calis(a, e, ortam(L"KAVLEN_SAHTE_KAYIT"), ortam(L"KAVLEN_SAHTE_BITIR"));
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> a, e;
    for (int i = 1; i < argc; ++i) a.emplace_back(argv[i]);
    for (char** p = environ; *p; ++p) e.emplace_back(*p);
    return calis(a, e, ortam("KAVLEN_SAHTE_KAYIT"), ortam("KAVLEN_SAHTE_BITIR"));
}
#endif
