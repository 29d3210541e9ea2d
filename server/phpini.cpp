#include "server/phpini.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "kavlen_ayar.hpp"

namespace kavlen {

namespace fs = std::filesystem;

namespace {

constexpr const char* eklentiler[] = {"curl",    "fileinfo",   "gd",      "intl", "mbstring", "openssl",
                                      "pdo_sqlite", "sqlite3", "zip",     "bcmath", "exif"};
constexpr const char* sabitSatirlar[] = {
    "memory_limit = 512M",          "upload_max_filesize = 64M", "post_max_size = 64M",
    "max_execution_time = 300",     "date.timezone = Europe/Istanbul", "default_charset = UTF-8",
    "display_errors = Off",         "log_errors = On",           "opcache.enable = 1",
    "opcache.enable_cli = 0",
};

bool extVar(const std::string& klasor, const std::string& dll) {
    std::error_code ec;
    return fs::exists(yol(yolBirlestir({klasor, "ext", dll})), ec);
}

}  // namespace

std::string phpSitesi() {
    std::string s = ortamDegiskeni("KAVLEN_PHP_SITESI");
    if (s.empty()) s = KAVLEN_AYAR_PHP_SITESI;
    while (s.ends_with('/')) s.pop_back();
    return s;
}

std::string vcRedistAdresi() {
    std::string s = ortamDegiskeni("KAVLEN_VCREDIST");
    return s.empty() ? std::string(KAVLEN_AYAR_VCREDIST) : s;
}

std::string phpIniMetni(const std::string& klasor) {
    std::string m = "; KAVLEN masaüstü — üretilen php.ini\r\n";
    m += "extension_dir = \"ext\"\r\n";
    for (const char* e : eklentiler)
        if (extVar(klasor, std::string("php_") + e + ".dll")) m += std::string("extension=") + e + "\r\n";
    for (const char* s : sabitSatirlar) m += std::string(s) + "\r\n";
    if (extVar(klasor, "php_opcache.dll")) m += "zend_extension=opcache\r\n";
    return m;
}

Sonuc<void> phpIniYaz(const std::string& klasor) {
    std::string yolu = yolBirlestir({klasor, "php.ini"});
    std::string metin = phpIniMetni(klasor);
    errno = 0;
    AcikDosya f = dosyaAc(yolu, "wb");
    if (!f) return hata(yolu + ": " + errnoMetni(errno ? errno : EIO));
    bool iyi = std::fwrite(metin.data(), 1, metin.size(), f.get()) == metin.size();
    int kod = errno;
    if (std::fclose(f.release()) != 0 && iyi) {
        iyi = false;
        kod = errno;
    }
    if (!iyi) return hata(yolu + ": " + errnoMetni(kod ? kod : EIO));
    std::error_code ec;
    fs::permissions(yol(yolu),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return {};
}

}  // namespace kavlen
