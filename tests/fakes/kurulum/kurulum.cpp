// Records its arguments beside itself, written to a temporary name first so that a reader
// never sees half a file.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string hedef = std::string(argv[0]) + ".args";
    std::string gecici = hedef + ".yaziliyor";
    std::FILE* f = std::fopen(gecici.c_str(), "wb");
    if (!f) return 2;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    std::remove(hedef.c_str());
    return std::rename(gecici.c_str(), hedef.c_str()) == 0 ? 0 : 3;
}
