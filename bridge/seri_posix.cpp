// Serial ports on Linux: the tty class of sysfs for the listing, termios for the line.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "bridge/aygit_posix.hpp"
#include "bridge/seri.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/yol.hpp"

namespace kavlen {

namespace fs = std::filesystem;

namespace {

constexpr int okumaBeklemeMs = 250;   // bounds how long a closed port's reader keeps waiting
constexpr int yazmaBeklemeMs = 1000;  // a write gives up after this

constexpr std::string_view usbAciklama = "USB-seri dönüştürücü (terazi olabilir)";
constexpr std::string_view yerlesikAciklama = "Bilgisayarın seri portu";
constexpr std::string_view digerAciklama = "Seri port";

std::mutex kokKilidi;
std::string sysKokuD = "/sys";
std::string devKokuD = "/dev";

// The file name a sysfs link (or, in a test tree, a folder) finally points to.
std::string hedefAdi(const fs::path& p) {
    std::error_code ec;
    fs::path h = fs::canonical(p, ec);
    return ec ? std::string() : h.filename().string();
}

std::string aciklamaSec(const fs::path& aygit) {
    static constexpr std::array usbSurucu = {"ftdi_sio", "ch341", "pl2303", "cp210x", "cdc_acm"};
    std::string surucu = hedefAdi(aygit / "driver");
    std::string altSistem = hedefAdi(aygit / "subsystem");
    if (std::find(usbSurucu.begin(), usbSurucu.end(), surucu) != usbSurucu.end() || altSistem == "usb-serial" ||
        altSistem == "usb")
        return std::string(usbAciklama);
    if (surucu == "serial" || surucu == "serial8250" || basliyor(surucu, "8250")) return std::string(yerlesikAciklama);
    return std::string(digerAciklama);
}

std::vector<SeriBilgi> ttyPortlari() {
    std::vector<SeriBilgi> liste;
    std::error_code ec;
    fs::path sinif = fs::path(sysKoku()) / "class" / "tty";
    for (fs::directory_iterator i(sinif, ec), son; !ec && i != son; i.increment(ec)) {
        const fs::path& p = i->path();
        std::error_code e2;
        if (!fs::exists(p / "device", e2)) continue;  // virtual consoles, pty, ptmx
        // The serial core registers a fixed number of ttyS lines; those without a UART have type 0.
        if (fs::exists(p / "type", e2) && kirp(dosyaTamOku(yolMetni(p / "type")).value_or("")) == "0") continue;
        liste.push_back({p.filename().string(), aciklamaSec(p / "device")});
    }
    seriSirala(liste);
    return liste;
}

std::optional<speed_t> hizBul(int baud) {
    static constexpr std::pair<int, speed_t> tablo[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000},
    };
    for (auto [b, s] : tablo)
        if (b == baud) return s;
    return std::nullopt;
}

class posixSeri final : public SeriPort {
public:
    explicit posixSeri(int fd) : fd_(fd) {}
    ~posixSeri() override { fd_.kapat(); }
    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        for (;;) {
            auto r = fd_.oku(tampon, boyut, okumaBeklemeMs);
            if (!r || *r > 0) return r;
        }
    }
    Sonuc<std::size_t> Write(const char* veri, std::size_t boyut) override {
        return fd_.yaz(veri, boyut, yazmaBeklemeMs);
    }
    Sonuc<void> Close() override { return fd_.kapat(); }

private:
    KesilebilirFd fd_;
};

}  // namespace

void aygitKokleriAyarla(std::string sys, std::string dev) {
    std::lock_guard l(kokKilidi);
    sysKokuD = std::move(sys);
    devKokuD = std::move(dev);
}

std::string sysKoku() {
    std::lock_guard l(kokKilidi);
    return sysKokuD;
}

std::string devKoku() {
    std::lock_guard l(kokKilidi);
    return devKokuD;
}

// ---- KesilebilirFd -----------------------------------------------------------------------

KesilebilirFd::KesilebilirFd(int fd) : fd_(fd) {
    if (pipe2(boru_, O_CLOEXEC | O_NONBLOCK) != 0) boru_[0] = boru_[1] = -1;
}

KesilebilirFd::~KesilebilirFd() { kapat(); }

bool KesilebilirFd::gir() {
    std::lock_guard l(m_);
    if (kapali_) return false;
    ++aktif_;
    return true;
}

void KesilebilirFd::cik() {
    std::lock_guard l(m_);
    if (--aktif_ == 0) cv_.notify_all();
}

Sonuc<std::size_t> KesilebilirFd::oku(char* tampon, std::size_t boyut, int sureMs) {
    if (!gir()) return hata(std::string(kapaliHatasi));
    Sonuc<std::size_t> sonuc = 0;
    pollfd p[2] = {{fd_, POLLIN, 0}, {boru_[0], POLLIN, 0}};
    int n = ::poll(p, boru_[0] >= 0 ? 2 : 1, sureMs);
    if (n < 0 && errno != EINTR) {
        sonuc = hata(errnoMetni(errno));
    } else if (n > 0 && (p[1].revents & POLLIN)) {
        sonuc = hata(std::string(kapaliHatasi));
    } else if (n > 0 && (p[0].revents & POLLNVAL)) {
        sonuc = hata(errnoMetni(EBADF));
    } else if (n > 0) {
        ssize_t r = ::read(fd_, tampon, boyut);
        if (r > 0) sonuc = static_cast<std::size_t>(r);
        else if (r < 0 && errno != EAGAIN && errno != EINTR) sonuc = hata(errnoMetni(errno));
        // Readable or hung up, yet nothing to read: the other end is gone.
        else if (r == 0 || (p[0].revents & (POLLHUP | POLLERR))) sonuc = hata(errnoMetni(EIO));
    }
    cik();
    return sonuc;
}

Sonuc<std::size_t> KesilebilirFd::yaz(const char* veri, std::size_t boyut, int sureMs) {
    if (!gir()) return hata(std::string(kapaliHatasi));
    auto bitis = std::chrono::steady_clock::now() + std::chrono::milliseconds(sureMs);
    std::size_t yazilan = 0;
    std::optional<Hata> h;
    while (yazilan < boyut) {
        ssize_t r = ::write(fd_, veri + yazilan, boyut - yazilan);
        if (r > 0) {
            yazilan += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) {
            h = Hata{errnoMetni(errno)};
            break;
        }
        auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(bitis - std::chrono::steady_clock::now());
        if (kalan.count() <= 0) break;  // time-out: the count so far is the answer
        pollfd p[2] = {{fd_, POLLOUT, 0}, {boru_[0], POLLIN, 0}};
        int n = ::poll(p, boru_[0] >= 0 ? 2 : 1, static_cast<int>(kalan.count()));
        if (n > 0 && (p[1].revents & POLLIN)) {
            h = Hata{std::string(kapaliHatasi)};
            break;
        }
    }
    cik();
    if (h && yazilan == 0) return std::unexpected(*h);
    return yazilan;
}

Sonuc<void> KesilebilirFd::kapat() {
    std::unique_lock l(m_);
    if (kapali_) return {};
    kapali_ = true;
    if (boru_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto y = ::write(boru_[1], &c, 1);
    }
    cv_.wait(l, [&] { return aktif_ == 0; });
    int r = ::close(fd_);
    int e = errno;
    for (int& b : boru_)
        if (b >= 0) ::close(b), b = -1;
    if (r != 0) return hata(errnoMetni(e));
    return {};
}

// ---- listing and opening -------------------------------------------------------------------

Sonuc<std::vector<SeriBilgi>> seriPortlar() {
    auto liste = ttyPortlari();
    // No serial line at all: offer the HID scales instead, as on a machine without a port map.
    if (liste.empty()) return hidTeraziler();
    return liste;
}

Sonuc<std::shared_ptr<SeriPort>> seriAc(const std::string& ad, int baud, int veriBit, int durBit,
                                        const std::string& parite) {
    if (basliyor(ad, teraziOneki)) return hidTeraziAc(ad);
    // Only a port of the listing is opened, never a path of the page's choosing.
    auto liste = ttyPortlari();
    if (std::none_of(liste.begin(), liste.end(), [&](const SeriBilgi& b) { return b.ad == ad; }))
        return hata(std::string(gecersizPortHatasi));

    std::string yol = (fs::path(devKoku()) / ad).string();
    int fd = ::open(yol.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return hata(errnoMetni(errno));
    auto kapatHata = [fd](int e) {
        ::close(fd);
        return hata(errnoMetni(e));
    };

    termios t{};
    if (tcgetattr(fd, &t) != 0) return kapatHata(errno);
    auto hiz = hizBul(baud);
    if (!hiz) {
        ::close(fd);
        return hata("desteklenmeyen baud hızı: " + std::to_string(baud));
    }
    cfmakeraw(&t);
    cfsetispeed(&t, *hiz);
    cfsetospeed(&t, *hiz);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    HatAyari a = hatAyari(veriBit, durBit, parite);
    static constexpr tcflag_t boyutlar[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= boyutlar[a.veriBit - 5];
    if (a.parite == HatAyari::Parite::tek) t.c_cflag |= PARENB | PARODD;
    else if (a.parite == HatAyari::Parite::cift) t.c_cflag |= PARENB;
    if (a.durBit == 2) t.c_cflag |= CSTOPB;
    // Reads are bounded by poll, so the line itself returns whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return kapatHata(errno);

    int hatlar = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &hatlar);  // not every tty has modem lines; a refusal changes nothing
    tcflush(fd, TCIOFLUSH);
    try {
        return std::make_shared<posixSeri>(fd);
    } catch (const std::exception& e) {
        ::close(fd);
        return hata(std::string("seri port açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
