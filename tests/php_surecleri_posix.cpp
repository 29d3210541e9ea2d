// The php servers of a port, from /proc.
#include "php_surecleri.hpp"

#include <filesystem>
#include <string>

#include "core/metin.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

std::vector<int> phpSurecleri(int port) {
    namespace fs = std::filesystem;
    std::vector<int> r;
    const std::string hedef = "127.0.0.1:" + std::to_string(port);
    std::error_code ec;
    // The error_code forms of the constructor and increment do not throw; an error ends the walk
    // and the ids found so far are returned.
    for (fs::directory_iterator it("/proc", ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = it->path().filename().string();
        // Only all-digit names are processes, which also keeps stoi below from meeting other text.
        if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string komut = dosyaIcerigi(it->path().string() + "/cmdline");
        std::string durum = dosyaIcerigi(it->path().string() + "/stat");
        if (durum.find(") Z ") != std::string::npos) continue;
        bool S = false, adres = false;
        for (auto& p : bol(komut, '\0')) {
            S |= p == "-S";
            adres |= p == hedef;
        }
        if (S && adres) r.push_back(std::stoi(ad));
    }
    return r;
}

}  // namespace kavlen::test
