#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/zaman.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

std::wstring genis(std::string_view s) {
    std::u16string u = utf16(s);
    return std::wstring(u.begin(), u.end());
}

std::string dar(std::wstring_view s) { return utf8(std::u16string(s.begin(), s.end())); }

namespace {

// The system's own text is in the language of the installed Windows; these are the errors
// people meet.
const char* win32Turkce(unsigned long kod) {
    switch (kod) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "dosya ya da klasör yok";
        case ERROR_ACCESS_DENIED: return "erişim izni yok";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY: return "dosya kullanımda (başka bir program açık tutuyor)";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "diskte yer kalmadı";
        case ERROR_WRITE_PROTECT: return "disk salt okunur";
        case ERROR_DIRECTORY: return "klasör adı geçersiz";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return "zaten var";
        case ERROR_BAD_EXE_FORMAT: return "bu bilgisayarda çalışmayan ya da bozuk bir program dosyası";
        case ERROR_FILENAME_EXCED_RANGE: return "yol çok uzun";
        default: return nullptr;
    }
}

}  // namespace

std::string sistemHatasi(unsigned long kod) {
    if (const char* t = win32Turkce(kod)) return t;
    wchar_t* b = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, kod, 0, reinterpret_cast<wchar_t*>(&b), 0, nullptr);
    std::string o = n && b ? kirp(dar(std::wstring_view(b, n))) : "hata " + std::to_string(kod);
    if (b) LocalFree(b);
    return o;
}

std::string errnoMetni(int kod) {
    if (const char* t = errnoTurkce(kod)) return t;
    char b[256] = {0};
    if (strerror_s(b, sizeof b, kod) != 0) return "hata " + std::to_string(kod);
    return b;
}

std::string hataKoduMetni(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return sistemHatasi(static_cast<unsigned long>(ec.value()));
    return errnoMetni(ec.value());
}

AcikDosya dosyaAc(const std::string& y, const char* kip) {
    return AcikDosya(_wfopen(genis(y).c_str(), genis(kip).c_str()));
}

bool dosyaKonumla(std::FILE* f, std::uint64_t konum) {
    return _fseeki64(f, static_cast<long long>(konum), SEEK_SET) == 0;
}

bool calistirilabilirMi(const std::string& y) {
    DWORD a = GetFileAttributesW(genis(y).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::tm tmParcala(std::time_t s, bool yerel) {
    std::tm tm{};
    if (yerel) localtime_s(&tm, &s);
    else gmtime_s(&tm, &s);
    return tm;
}

Sonuc<std::string> programYolu() {
    std::wstring b(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, b.data(), static_cast<DWORD>(b.size()));
    if (n == 0) return hata("program yolu bulunamadı: " + sistemHatasi(GetLastError()));
    b.resize(n);
    // Resolve links in the path; keep the plain path when that is not possible.
    SistemTutamagi h(CreateFileW(b.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h) {
        std::wstring g(32768, L'\0');
        DWORD m = GetFinalPathNameByHandleW(h.al(), g.data(), static_cast<DWORD>(g.size()), FILE_NAME_NORMALIZED);
        h.kapat();
        if (m > 0 && m < g.size()) {
            g.resize(m);
            if (g.rfind(L"\\\\?\\UNC\\", 0) == 0) g = L"\\\\" + g.substr(8);
            else if (g.rfind(L"\\\\?\\", 0) == 0) g = g.substr(4);
            return dar(g);
        }
    }
    return dar(b);
}

std::string yerelVeriTabani() { return yolBirlestir({ortamDegiskeni("USERPROFILE"), "AppData", "Local"}); }

std::string ortamDegiskeni(const char* ad) {
    std::wstring w = genis(ad);
    DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring b(n, L'\0');
    n = GetEnvironmentVariableW(w.c_str(), b.data(), n);
    b.resize(n);
    return dar(b);
}

bool tekOrnekAl(const std::string& kod) {
    std::wstring ad = genis("Local\\Kavlen-" + kod);
    HANDLE h = CreateMutexW(nullptr, FALSE, ad.c_str());
    // The handle is never closed: the mutex lives as long as the process.
    return !(h && GetLastError() == ERROR_ALREADY_EXISTS);
}

std::vector<long long> oneGetirmeIzniVer(const std::u16string& sinif) {
    struct Arama {
        std::wstring sinif;
        std::vector<long long> surecler;
    } arama{std::wstring(sinif.begin(), sinif.end()), {}};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* a = reinterpret_cast<Arama*>(l);
            wchar_t ad[64] = {};
            if (GetClassNameW(h, ad, 63) <= 0 || a->sinif != ad) return TRUE;
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid && std::find(a->surecler.begin(), a->surecler.end(), pid) == a->surecler.end() &&
                AllowSetForegroundWindow(pid))
                a->surecler.push_back(pid);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&arama));
    return arama.surecler;
}

bool ornekCalisiyor(const std::string& kod) {
    return static_cast<bool>(SistemTutamagi(OpenMutexW(SYNCHRONIZE, FALSE, genis("Local\\Kavlen-" + kod).c_str())));
}

void mesajKutusuGoster(const std::string& baslik, const std::string& metin, const std::string& adres) {
    // Every box the program shows reports a failure; it carries the program's icon (group 1 of
    // the executable) where the executable has one.
    HINSTANCE ornek = GetModuleHandleW(nullptr);
    const bool ikon = FindResourceW(ornek, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr;  // RT_GROUP_ICON
    std::string t = metin;
    // The buttons speak the system's language: a question fits Yes/No in any of them.
    if (!adres.empty()) t += "\n\nİndirme sayfası şimdi açılsın mı?";
    std::wstring wt = genis(t), wb = genis(baslik);
    MSGBOXPARAMSW p{};
    p.cbSize = sizeof p;
    p.hInstance = ornek;
    p.lpszText = wt.c_str();
    p.lpszCaption = wb.c_str();
    p.dwStyle = (adres.empty() ? MB_OK : MB_YESNO) | (ikon ? MB_USERICON : MB_ICONERROR);
    p.lpszIcon = ikon ? MAKEINTRESOURCEW(1) : nullptr;
    if (MessageBoxIndirectW(&p) == IDYES)
        (void)ShellExecuteW(nullptr, L"open", genis(adres).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

Sonuc<void> klasorOlustur(const std::string& y) {
    std::error_code ec;
    std::filesystem::create_directories(yol(y), ec);
    if (ec) return hata("mkdir " + y + ": " + hataKoduMetni(ec));
    if (!std::filesystem::is_directory(yol(y), ec)) return hata("mkdir " + y + ": " + sistemHatasi(ERROR_DIRECTORY));
    return {};
}

namespace {
Sonuc<void> yaz(const std::string& y, std::string_view icerik, bool diskeKadar) {
    SistemTutamagi h(
        CreateFileW(genis(y).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return hata("open " + y + ": " + sistemHatasi(GetLastError()));
    DWORD yazilan = 0;
    BOOL ok = icerik.empty() || WriteFile(h.al(), icerik.data(), static_cast<DWORD>(icerik.size()), &yazilan, nullptr);
    DWORD e = GetLastError();
    if (ok && yazilan != icerik.size()) { ok = FALSE; e = ERROR_WRITE_FAULT; }
    if (ok && diskeKadar && !FlushFileBuffers(h.al())) { ok = FALSE; e = GetLastError(); }
    h.kapat();
    if (!ok) return hata("write " + y + ": " + sistemHatasi(e));
    return {};
}
}  // namespace

Sonuc<void> dosyaYaz(const std::string& y, std::string_view icerik) { return yaz(y, icerik, true); }

Sonuc<void> isaretYaz(const std::string& y, std::string_view icerik) { return yaz(y, icerik, false); }

Sonuc<void> yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
    if (!MoveFileExW(genis(kaynak).c_str(), genis(hedef).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return hata("rename " + kaynak + " " + hedef + ": " + sistemHatasi(GetLastError()));
    return {};
}

bool dosyayaEkle(const std::string& y, std::string_view satir) {
    SistemTutamagi h(CreateFileW(genis(y).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    DWORD n = 0;
    BOOL ok = WriteFile(h.al(), satir.data(), static_cast<DWORD>(satir.size()), &n, nullptr);
    return ok && n == satir.size();
}

void konsolaYaz(const std::string& metin) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    SistemTutamagi konsol;  // the parent's console, ours to close; the standard handle is not
    bool yonlendirildi = h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
    if (!yonlendirildi) {
        // A GUI program started from cmd or PowerShell has no output of its own: use the parent's console.
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        konsol = SistemTutamagi(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!konsol) return;
        h = konsol.al();
    }
    DWORD mod;
    if (GetConsoleMode(h, &mod)) {
        std::wstring w = genis(metin);
        DWORD n;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
    } else {
        DWORD n;
        WriteFile(h, metin.data(), static_cast<DWORD>(metin.size()), &n, nullptr);
    }
}

DosyaKilidi::DosyaKilidi(const std::string& y) {
    SistemTutamagi h(CreateFileW(genis(y).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return;
    OVERLAPPED o{};
    if (!LockFileEx(h.al(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) return;
    tutamak_ = reinterpret_cast<long long>(h.birak());
}

DosyaKilidi::~DosyaKilidi() {
    // Closing releases the lock.
    if (tutamak_ != -1) SistemTutamagi(reinterpret_cast<HANDLE>(tutamak_)).kapat();
}

std::vector<std::string> komutSatiri(int, char**) {
    std::vector<std::string> a;
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; w && i < n; ++i) a.push_back(dar(w[i]));
    if (w) LocalFree(w);
    return a;
}

}  // namespace kavlen
