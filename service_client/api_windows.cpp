// Windows: MachineGuid from the registry and the system UUID and caption from PowerShell.
#include <windows.h>

#include "core/windows_yardim.hpp"
#include "service_client/api.hpp"

namespace kavlen {

void sistemKokuAyarla(const std::string&) {}

DonanimKaynaklari donanimKaynaklari() {
    DonanimKaynaklari k;
    k.makineKimligi =
        makineGuidAyikla(komutCikti("reg", {"query", R"(HKLM\SOFTWARE\Microsoft\Cryptography)", "/v", "MachineGuid"}));
    k.sistemUuid = komutCikti("powershell", {"-NoProfile", "-Command", "(Get-CimInstance Win32_ComputerSystemProduct).UUID"});
    return k;
}

std::string isletimAdi() {
    return isletimAdiBicimle(komutCikti("powershell", {"-NoProfile", "-Command", "(Get-CimInstance Win32_OperatingSystem).Caption"}));
}

std::string makineAdi() {
    DWORD n = 0;
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &n);
    if (n == 0) return {};
    std::wstring b(n, L'\0');
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, b.data(), &n)) return {};
    b.resize(n);
    return dar(b);
}

}  // namespace kavlen
