// php.exe stand-in: "-d name=value" options, then either "-S 127.0.0.1:PORT router" (serve
// until killed; "/olum" ends the process; every request fails with 500 when the application's
// router named by KAVLEN_UYGULAMA_YONLENDIRICISI is missing) or "<dir>\cli\masaustu.php COMMAND" with JSON input.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/windows_yardim.hpp"

using namespace kavlen;

namespace {

const char* const merox[] = {"MEROX_CONFIG", "MEROX_DEPO", "MEROX_URUN", "MEROX_DONANIM", "MEROX_MASAUSTU_SURUM",
                             "MEROX_SERVIS"};

json ortamJson() {
    json o = json::object();
    for (const char* ad : merox) {
        std::wstring w = genis(ad);
        DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
        if (n == 0) {
            o[ad] = nullptr;
            continue;
        }
        std::wstring b(n, L'\0');
        n = GetEnvironmentVariableW(w.c_str(), b.data(), n);
        b.resize(n);
        o[ad] = dar(b);
    }
    return o;
}

int sun(const std::string& adres) {
    auto iki = adres.rfind(':');
    if (iki == std::string::npos) return 64;
    int port = std::atoi(adres.c_str() + iki + 1);
    WSADATA wd;
    WSAStartup(MAKEWORD(2, 2), &wd);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL tek = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&tek), sizeof tek);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
        std::fprintf(stderr, "Failed to listen on %s\n", adres.c_str());
        return 1;
    }
    std::string yonlendirici;
    if (DWORD n = GetEnvironmentVariableW(L"KAVLEN_UYGULAMA_YONLENDIRICISI", nullptr, 0); n > 0) {
        std::wstring b(n, L'\0');
        b.resize(GetEnvironmentVariableW(L"KAVLEN_UYGULAMA_YONLENDIRICISI", b.data(), n));
        yonlendirici = dar(b);
    }
    for (;;) {
        SOCKET c = accept(s, nullptr, nullptr);
        if (c == INVALID_SOCKET) continue;
        std::string istek;
        char b[4096];
        while (istek.find("\r\n\r\n") == std::string::npos) {
            int n = recv(c, b, sizeof b, 0);
            if (n <= 0) break;
            istek.append(b, n);
        }
        if (istek.rfind("GET /olum", 0) == 0) ExitProcess(0);
        // The host's router answers its watchdog itself.
        if (istek.rfind("GET /.kavlen/canli ", 0) == 0) {
            const std::string y = "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\ncanli\n";
            send(c, y.data(), static_cast<int>(y.size()), 0);
            shutdown(c, SD_SEND);
            closesocket(c);
            continue;
        }
        // Like PHP including a router that is not there: every request for the application fails.
        if (!yonlendirici.empty() && GetFileAttributesW(genis(yonlendirici).c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::string y = "HTTP/1.0 500 Internal Server Error\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
            send(c, y.data(), static_cast<int>(y.size()), 0);
            shutdown(c, SD_SEND);
            closesocket(c);
            continue;
        }
        std::string govde = jsonYaz(json{{"kok", "kavlen-test"},
                                         {"pid", static_cast<long long>(GetCurrentProcessId())},
                                         {"ortam", ortamJson()}});
        std::string y = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(govde.size()) + "\r\n\r\n" + govde;
        send(c, y.data(), static_cast<int>(y.size()), 0);
        shutdown(c, SD_SEND);
        closesocket(c);
    }
}

int komut(const std::vector<std::string>& betikArg, const std::map<std::string, std::string>& ini) {
    std::string k = betikArg.size() > 1 ? betikArg[1] : "";
    std::string girdi((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string tamam = R"({"ok":true,"mesaj":"tamam"})";
    auto iniDeger = [&](const char* ad) {
        auto it = ini.find(ad);
        return it == ini.end() ? std::string() : it->second;
    };
    if (k == "yanki") {
        json j = {{"ok", true},
                  {"mesaj", "tamam"},
                  {"argv", betikArg},
                  {"girdi", girdi},
                  {"komut_satiri", dar(GetCommandLineW())},
                  {"klasor", yolMetni(std::filesystem::current_path())},
                  {"ortam", ortamJson()},
                  {"ini", {iniDeger("display_errors"), iniDeger("log_errors"), iniDeger("error_log")}}};
        std::printf("%s\n", jsonYaz(j).c_str());
    } else if (k == "bos-satir") {
        std::printf("%s\n\n  \n", tamam.c_str());
    } else if (k == "gunluklu") {
        std::printf("günlük satırı\n{\"yarım\": \n%s\n", tamam.c_str());
    } else if (k == "cik1") {
        std::printf("%s\n", R"({"ok":false,"mesaj":"kendi mesajı"})");
        return 1;
    } else if (k == "jsonsuz") {
        std::printf("bir şey oldu\n");
    } else if (k == "jsonsuz-hata") {
        std::printf("Fatal error\n");
        return 3;
    } else if (k == "dizi") {
        std::printf("[1, 2]\n");
    } else if (k == "uyu") {
        Sleep(60000);
    }
    return 0;
}

}  // namespace

int main() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> arg;
    for (int i = 1; i < n; ++i) arg.push_back(dar(w[i]));
    LocalFree(w);
    std::map<std::string, std::string> ini;
    std::size_t i = 0;
    while (i + 1 < arg.size() && arg[i] == "-d") {
        auto e = arg[i + 1].find('=');
        ini[arg[i + 1].substr(0, e)] = e == std::string::npos ? "" : arg[i + 1].substr(e + 1);
        i += 2;
    }
    if (i + 1 < arg.size() && arg[i] == "-S") return sun(arg[i + 1]);
    if (i < arg.size()) {
        int r = komut(std::vector<std::string>(arg.begin() + static_cast<long>(i), arg.end()), ini);
        std::fflush(stdout);
        return r;
    }
    return 64;
}
