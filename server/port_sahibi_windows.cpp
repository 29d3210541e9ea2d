// Windows tells the owner process of every TCP socket in its TCP tables.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "core/windows_yardim.hpp"
#include "server/port_sahibi.hpp"

namespace kavlen {

namespace {

std::string surecAdi(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return {};
    wchar_t b[MAX_PATH];
    DWORD n = MAX_PATH;
    std::string ad;
    if (QueryFullProcessImageNameW(h, 0, b, &n)) {
        std::wstring_view y(b, n);
        auto ayrac = y.find_last_of(L"\\/");
        ad = dar(ayrac == std::wstring_view::npos ? y : y.substr(ayrac + 1));
    }
    CloseHandle(h);
    return ad;
}

// Rows of one address family's table: (owner, listening) for the sockets on `port`.
template <class Tablo>
void satirlar(ULONG aile, int port, std::vector<std::pair<DWORD, bool>>& l) {
    std::vector<unsigned char> b;
    DWORD boyut = 0;
    DWORD r = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls.
    for (int i = 0; i < 4 && r == ERROR_INSUFFICIENT_BUFFER; ++i) {
        b.resize(boyut ? boyut : sizeof(Tablo));
        boyut = static_cast<DWORD>(b.size());
        r = GetExtendedTcpTable(b.data(), &boyut, FALSE, aile, TCP_TABLE_OWNER_PID_ALL, 0);
    }
    if (r != NO_ERROR) return;
    const auto* t = reinterpret_cast<const Tablo*>(b.data());
    for (DWORD i = 0; i < t->dwNumEntries; ++i) {
        const auto& s = t->table[i];
        if (ntohs(static_cast<u_short>(s.dwLocalPort)) != port) continue;
        l.emplace_back(s.dwOwningPid, s.dwState == MIB_TCP_STATE_LISTEN);
    }
}

}  // namespace

std::optional<PortSahibi> portSahibi(int port) {
    std::vector<std::pair<DWORD, bool>> l;
    satirlar<MIB_TCPTABLE_OWNER_PID>(AF_INET, port, l);
    satirlar<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, port, l);
    for (bool yalnizDinleyen : {true, false})
        for (const auto& [pid, dinliyor] : l)
            if (dinliyor == yalnizDinleyen && pid != 0) return PortSahibi{static_cast<long long>(pid), surecAdi(pid)};
    return std::nullopt;
}

}  // namespace kavlen
