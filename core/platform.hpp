// One-line platform differences and the small set of OS services the portable core needs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

#ifdef _WIN32
inline constexpr const char* phpProgramAdi = "php.exe";
inline constexpr bool windowsMu = true;
inline constexpr char yolListesiAyraci = ';';  // between the folders of PATH
#else
inline constexpr const char* phpProgramAdi = "php";
inline constexpr bool windowsMu = false;
inline constexpr char yolListesiAyraci = ':';
#endif

// The text for an errno value, safe on any thread: Turkish for the errors people meet (missing,
// no permission, not a folder, disk full, read-only, in use), the C library's for the rest.
std::string errnoMetni(int kod);
// The Turkish text of those common errno values; null for any other.
const char* errnoTurkce(int kod);
// The text of a standard library error code: errno values, and on Windows the system's own codes.
std::string hataKoduMetni(const std::error_code& ec);

struct DosyaKapatici {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using AcikDosya = std::unique_ptr<std::FILE, DosyaKapatici>;
// Opens a file by its UTF-8 path with a C library mode ("rb", "wb"); empty with errno set on failure.
AcikDosya dosyaAc(const std::string& yol, const char* kip);
// Moves to a byte offset from the start, past 4 GiB too.
bool dosyaKonumla(std::FILE* f, std::uint64_t konum);
// Whether the path names a regular file this user may run (on Windows: any regular file).
bool calistirilabilirMi(const std::string& yol);

// Path of the running executable with links resolved.
Sonuc<std::string> programYolu();
// Base of per-user local data (see veriKoku).
std::string yerelVeriTabani();
// Environment variable as UTF-8; empty when unset.
std::string ortamDegiskeni(const char* ad);
// true when this is the first instance of the product in this session.
bool tekOrnekAl(const std::string& kod);
// Lets the processes that show a window of class `sinif` (the running first instance) bring
// it to the front: Windows lets only the process the user works with take the foreground, and
// passes that right on when asked. The processes so allowed; none on POSIX.
std::vector<long long> oneGetirmeIzniVer(const std::u16string& sinif);
// Whether a first instance of the product runs in this session, without becoming one.
bool ornekCalisiyor(const std::string& kod);
// Modal message box of the system with one OK button; also on standard error on POSIX. With
// `adres` it asks whether to open that page and opens it on yes. Windows shows the program's
// icon, POSIX uses zenity or kdialog when one is there.
void mesajKutusuGoster(const std::string& baslik, const std::string& metin, const std::string& adres = {});
// Creates a folder and its parents with owner-only rights where honoured.
Sonuc<void> klasorOlustur(const std::string& yol);
// Writes a whole file with owner-only rights, creating or truncating it, and waits until it is on
// the disk.
Sonuc<void> dosyaYaz(const std::string& yol, std::string_view icerik);
// The same without waiting for the disk, for a marker whose loss with the power means nothing
// wrong; the wait cost a millisecond or more on every start.
Sonuc<void> isaretYaz(const std::string& yol, std::string_view icerik);
// Replaces `hedef` with `kaynak` in one step.
Sonuc<void> yenidenAdlandir(const std::string& kaynak, const std::string& hedef);
// Appends in one write (opened in append mode, created 0600); false on any failure.
bool dosyayaEkle(const std::string& yol, std::string_view satir);
// Program output for --surum: attaches to the parent's console on Windows when needed.
void konsolaYaz(const std::string& metin);
// The arguments after the program name, as UTF-8. Windows reads the UTF-16 command line,
// since its narrow argv uses the ANSI code page.
std::vector<std::string> komutSatiri(int argc, char** argv);

// Exclusive lock between processes on a lock file, held while the object lives.
class DosyaKilidi {
public:
    explicit DosyaKilidi(const std::string& yol);
    ~DosyaKilidi();
    DosyaKilidi(const DosyaKilidi&) = delete;
    DosyaKilidi& operator=(const DosyaKilidi&) = delete;
    bool tutuluyor() const { return tutamak_ != -1; }

private:
    long long tutamak_ = -1;
};

}  // namespace kavlen
