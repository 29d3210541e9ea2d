// Linux tells the sockets of a port in /proc/net/tcp and tcp6 (by inode) and which process has
// a socket open among the files of /proc/<pid>/fd.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/port_sahibi.hpp"

namespace kavlen {

namespace {

constexpr const char* dinliyor = "0A";  // TCP_LISTEN as /proc/net/tcp writes it

struct Soket {
    unsigned long long inode;
    bool dinliyor;
};

// The sockets bound to `port`; the address is not looked at, a socket on any of them keeps us
// from listening.
void soketler(const char* dosya, int port, std::vector<Soket>& l) {
    std::ifstream f(dosya);
    std::string satir;
    std::getline(f, satir);  // the header
    while (std::getline(f, satir)) {
        std::istringstream s(satir);
        std::string no, yerel, uzak, durum, kuyruk, zaman, yeniden, kullanici, bekleme;
        unsigned long long inode = 0;
        if (!(s >> no >> yerel >> uzak >> durum >> kuyruk >> zaman >> yeniden >> kullanici >> bekleme >> inode)) continue;
        auto iki = yerel.rfind(':');
        if (iki == std::string::npos || inode == 0) continue;
        if (std::strtol(yerel.c_str() + iki + 1, nullptr, 16) != port) continue;
        l.push_back({inode, durum == dinliyor});
    }
}

std::string surecAdi(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/comm");
    std::string ad;
    std::getline(f, ad);
    return ad;
}

// The first process that has the socket `inode` open.
std::optional<PortSahibi> acanSurec(unsigned long long inode) {
    const std::string aranan = "socket:[" + std::to_string(inode) + "]";
    DIR* proc = opendir("/proc");
    if (!proc) return std::nullopt;
    std::optional<PortSahibi> bulunan;
    while (!bulunan) {
        dirent* g = readdir(proc);
        if (!g) break;
        const std::string pid = g->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string klasor = "/proc/" + pid + "/fd";
        DIR* fd = opendir(klasor.c_str());
        if (!fd) continue;  // another user's process
        while (dirent* d = readdir(fd)) {
            char hedef[64];
            const std::string y = klasor + "/" + d->d_name;
            ssize_t n = readlink(y.c_str(), hedef, sizeof hedef);
            if (n > 0 && std::string_view(hedef, static_cast<std::size_t>(n)) == aranan) {
                bulunan = PortSahibi{std::atoll(pid.c_str()), surecAdi(pid)};
                break;
            }
        }
        closedir(fd);
    }
    closedir(proc);
    return bulunan;
}

}  // namespace

std::optional<PortSahibi> portSahibi(int port) {
    std::vector<Soket> l;
    soketler("/proc/net/tcp", port, l);
    soketler("/proc/net/tcp6", port, l);
    // A listener first: a connection that only happens to use the port locally says less.
    for (bool yalnizDinleyen : {true, false})
        for (const Soket& s : l)
            if (s.dinliyor == yalnizDinleyen)
                if (auto p = acanSurec(s.inode)) return p;
    return std::nullopt;
}

}  // namespace kavlen
