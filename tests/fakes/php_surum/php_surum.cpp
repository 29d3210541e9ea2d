// A php stand-in for the preparation test run: answers the version probe the way PHP with
// pdo_sqlite does. KAVLEN_SAHTE_PHP_CIKTI replaces the output, KAVLEN_SAHTE_PHP_KOD the exit code.
// Started with the redistributable installer's arguments it ends with KAVLEN_SAHTE_KURULUM_KOD.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* beklenen = "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';";
    const char* cikti = std::getenv("KAVLEN_SAHTE_PHP_CIKTI");
    const char* kod = std::getenv("KAVLEN_SAHTE_PHP_KOD");
    if (argc == 4 && !std::strcmp(argv[1], "/install") && !std::strcmp(argv[2], "/quiet") &&
        !std::strcmp(argv[3], "/norestart")) {
        const char* k = std::getenv("KAVLEN_SAHTE_KURULUM_KOD");
        return k && *k ? std::atoi(k) : 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "-r") != 0 || std::strcmp(argv[2], beklenen) != 0) {
        std::fprintf(stderr, "beklenmeyen argumanlar\n");
        return 64;
    }
    std::fputs(cikti && *cikti ? cikti : "8.3.99 sqlite", stdout);
    std::fflush(stdout);
    return kod && *kod ? std::atoi(kod) : 0;
}
