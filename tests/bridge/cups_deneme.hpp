// A CUPS daemon of the test's own: Debian's cupsd on a loopback port, with its configuration,
// spool and logs in a temporary folder (no system daemon or file is touched). Each printer's
// device is a listener of the test on socket://127.0.0.1:PORT that keeps every job it gets
// as one byte string, so raw and PDF queues alike can be read back. Clients of this process
// (and the programs it starts) reach the daemon through CUPS_SERVER.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "surecler.hpp"
#include "test_ortak.hpp"

extern char** environ;

namespace kavlen::test {

// Takes every connection to a loopback port and keeps what it sent, one entry per connection.
class IsDinleyici {
public:
    IsDinleyici() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        is_ = std::thread([this] { dinle(); });
    }
    ~IsDinleyici() {
        dur_ = true;
        ::shutdown(fd_, SHUT_RDWR);  // wakes the waiting accept
        if (is_.joinable()) is_.join();
        ::close(fd_);
    }
    IsDinleyici(const IsDinleyici&) = delete;
    IsDinleyici& operator=(const IsDinleyici&) = delete;

    int port() const { return port_; }
    std::vector<std::string> isler() {
        std::lock_guard<std::mutex> k(m_);
        return isler_;
    }
    bool bekle(std::size_t adet, std::chrono::milliseconds sure) {
        std::unique_lock<std::mutex> k(m_);
        return cv_.wait_for(k, sure, [&] { return isler_.size() >= adet; });
    }

private:
    void dinle() {
        while (!dur_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (dur_) return;
                continue;
            }
            std::string veri;
            char t[65536];
            for (;;) {
                ssize_t r = ::read(c, t, sizeof t);
                if (r <= 0) break;
                veri.append(t, static_cast<std::size_t>(r));
            }
            ::close(c);
            std::lock_guard<std::mutex> k(m_);
            isler_.push_back(std::move(veri));
            cv_.notify_all();
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> dur_{false};
    std::thread is_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> isler_;
};

struct DenemeYazici {
    std::string ad;
    bool pdf = false;         // a queue that takes PDF and hands it on unchanged (else raw)
    bool durgun = false;      // paused
    bool varsayilan = false;
};

// A PPD for a printer that takes PDF as it is, with custom page sizes (receipt rolls).
inline constexpr const char* pdfPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KAVPDF.PPD"
*Manufacturer: "Kavlen"
*Product: "(Kavlen Deneme PDF)"
*ModelName: "Kavlen Deneme PDF"
*ShortNickName: "Kavlen Deneme PDF"
*NickName: "Kavlen Deneme PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
*VariablePaperSize: True
*MaxMediaWidth: "3400"
*MaxMediaHeight: "8500"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 36 3400
*ParamCustomPageSize Height: 2 points 36 8500
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 3
)ppd";

class CupsDeneme {
public:
    explicit CupsDeneme(std::vector<DenemeYazici> yazicilar) : yazicilar_(std::move(yazicilar)) {
        namespace fs = std::filesystem;
        const std::string& k = klasor_.yol();
        // cupsd drops to the lp user for the backends, which must reach the spool below.
        fs::permissions(k, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
        for (const char* a : {"etc/ppd", "spool", "cache", "state", "log"}) fs::create_directories(k + "/" + a);
        std::ofstream(k + "/etc/cups-files.conf")
            << "ServerRoot " << k << "/etc\nRequestRoot " << k << "/spool\nCacheDir " << k << "/cache\nStateDir " << k
            << "/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " << k
            << "/log/error_log\nAccessLog " << k << "/log/access_log\nPageLog " << k << "/log/page_log\nFileDevice No\n";
        std::ofstream pc(k + "/etc/printers.conf");
        for (const auto& y : yazicilar_) {
            dinleyiciler_.push_back(std::make_unique<IsDinleyici>());
            pc << (y.varsayilan ? "<DefaultPrinter " : "<Printer ") << y.ad << ">\nDeviceURI socket://127.0.0.1:"
               << dinleyiciler_.back()->port() << "/?snmp=false\nState " << (y.durgun ? "Stopped" : "Idle")
               << "\nStateMessage deneme\nAccepting Yes\nShared No\nErrorPolicy abort-job\n"
               << (y.varsayilan ? "</DefaultPrinter>\n" : "</Printer>\n");
            if (y.pdf) std::ofstream(k + "/etc/ppd/" + y.ad + ".ppd") << pdfPpd;
        }
        pc.close();
        for (int deneme = 0; deneme < 3 && !hazir_; ++deneme) baslat();
    }
    ~CupsDeneme() {
        // Nothing of the daemon is kept, so it goes at once, with any backend it started (a
        // polite stop takes it a second).
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            int d;
            ::waitpid(pid_, &d, 0);
        }
    }
    CupsDeneme(const CupsDeneme&) = delete;
    CupsDeneme& operator=(const CupsDeneme&) = delete;

    bool hazir() const { return hazir_; }
    const std::string& sunucu() const { return sunucu_; }
    const std::string& klasor() const { return klasor_.yol(); }
    IsDinleyici& dinleyici(const std::string& ad) {
        for (std::size_t i = 0; i < yazicilar_.size(); ++i)
            if (yazicilar_[i].ad == ad) return *dinleyiciler_[i];
        throw std::out_of_range(ad);
    }
    // The jobs the daemon still holds or has held ("lpstat -W all -o"), one line each.
    std::string isListesi() const { return komut("lpstat -W all -o 2>&1"); }
    std::string komut(const std::string& k) const { return test::komut("CUPS_SERVER=" + sunucu_ + " " + k); }
    std::string hataGunlugu() const {
        return dosyaIcerigi(klasor_.yol() + "/log/error_log");
    }

private:
    static int bosPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        int p = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            p = ntohs(a.sin_port);
        ::close(fd);
        return p;
    }
    static bool baglanir(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool b = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return b;
    }
    void baslat() {
        const std::string& k = klasor_.yol();
        int port = bosPort();
        std::ofstream(k + "/etc/cupsd.conf")
            << "Listen 127.0.0.1:" << port
            << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Policy default>\n"
               "  JobPrivateAccess all\n  JobPrivateValues none\n  SubscriptionPrivateAccess all\n"
               "  SubscriptionPrivateValues none\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::string c = k + "/etc/cupsd.conf", s = k + "/etc/cups-files.conf";
        const char* arg[] = {"/usr/sbin/cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(), nullptr};
        // A group of its own, and gone with the thread that started it (the test's): a test killed
        // for its time limit leaves no daemon behind. Only async-signal-safe calls between fork
        // and exec.
        pid_t pid = ::fork();
        if (pid < 0) return;
        if (pid == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execve(arg[0], const_cast<char**>(arg), environ);
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        int d;
        bool geldi = bekleKadar([&] { return baglanir(port) || ::waitpid(pid, &d, WNOHANG) == pid; },
                                std::chrono::seconds(10), std::chrono::milliseconds(2));
        if (!geldi || !baglanir(port)) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &d, 0);
            return;
        }
        pid_ = pid;
        sunucu_ = "127.0.0.1:" + std::to_string(port);
        ortam_ = std::make_unique<OrtamKoru>("CUPS_SERVER", sunucu_);
        hazir_ = true;
    }

    GeciciKlasor klasor_{"cups"};
    std::vector<DenemeYazici> yazicilar_;
    std::vector<std::unique_ptr<IsDinleyici>> dinleyiciler_;
    // The client's own settings (lpoptions, a default printer in the environment) stay out.
    OrtamKoru serverRoot_{"CUPS_SERVERROOT", klasor_.yol() + "/etc"};
    OrtamKoru lpdest_{"LPDEST", ""};
    OrtamKoru printer_{"PRINTER", ""};
    OrtamKoru home_{"HOME", klasor_.yol()};
    std::unique_ptr<OrtamKoru> ortam_;
    pid_t pid_ = -1;
    std::string sunucu_;
    bool hazir_ = false;
};

}  // namespace kavlen::test
