// Crash capture on Windows: the unhandled-exception filter and the C runtime's abort,
// invalid-parameter, pure-call and terminate paths hand the crash to a writer thread made at
// start, which writes a minidump (dbghelp, loaded at start) and a short stack text while the
// crashing thread waits; a dump written from the crashing thread itself is unreliable.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/cokme.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {
namespace {

// From the minidump format (dbghelp.h of the SDK); mingw's header leaves them out.
#pragma pack(push, 4)
struct DokumIstisnaBilgisi {
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};
#pragma pack(pop)
constexpr DWORD dokumIpBilgisi = 0x1000;           // MiniDumpWithThreadInfo
constexpr DWORD dokumBosaltilanModuller = 0x20;    // MiniDumpWithUnloadedModules
constexpr DWORD dokumDolayliBellek = 0x40;         // MiniDumpWithIndirectlyReferencedMemory
using DokumYazIslevi = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, DWORD, DokumIstisnaBilgisi*, void*, void*);

// Exception codes of the crashes that raise none; the dump's exception stream carries them.
constexpr DWORD kodAbort = 0xE04B0001;
constexpr DWORD kodGecersizParametre = 0xC0000417;  // STATUS_INVALID_CRUNTIME_PARAMETER
constexpr DWORD kodSafCagri = 0xE04B0003;
constexpr DWORD kodSonlandir = 0xE04B0004;
constexpr DWORD yaziciBeklemeMs = 120000;
constexpr int enCokCerceve = 64;

DokumYazIslevi dokumYaz = nullptr;
HANDLE istekOlayi = nullptr;
HANDLE bittiOlayi = nullptr;
DWORD yaziciKimligi = 0;
std::atomic<bool> cokuyor{false};

struct Istek {
    EXCEPTION_POINTERS* ep = nullptr;
    DWORD ipKimligi = 0;
    const char* neden = "";
} istek;

// The synthetic exception of a path without one.
EXCEPTION_RECORD yapayKayit;
CONTEXT yapayBaglam;
EXCEPTION_POINTERS yapayIsaret;

std::wstring klasorW;
std::string baslik;  // "MEROX Masaüstü 6.2.0 çöktü\n"

void yazDosyaya(HANDLE h, const std::string& s) {
    DWORD n = 0;
    WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
}

std::string onaltilik(unsigned long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "0x%llx", v);
    return b;
}

// "MEROX.exe+0x1a2b (0x140001a2b)": the module, the offset in it, and the address as the
// module's own file numbers it, which is what addr2line takes with MEROX.exe.debug.
std::string cerceveMetni(DWORD64 pc) {
    HMODULE m = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(pc), &m) ||
        !m)
        return onaltilik(pc);
    wchar_t ad[MAX_PATH] = {};
    GetModuleFileNameW(m, ad, MAX_PATH);
    std::wstring tam = ad;
    auto bolu = tam.find_last_of(L"\\/");
    std::string kisa = dar(bolu == std::wstring::npos ? tam : tam.substr(bolu + 1));
    const auto taban = reinterpret_cast<DWORD64>(m);
    const DWORD64 goreli = pc - taban;
    std::string s = kisa + "+" + onaltilik(goreli);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m);
    if (dos->e_magic == IMAGE_DOS_SIGNATURE) {
        auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(reinterpret_cast<const char*>(m) + dos->e_lfanew);
        if (nt->Signature == IMAGE_NT_SIGNATURE) s += " (" + onaltilik(nt->OptionalHeader.ImageBase + goreli) + ")";
    }
    return s;
}

// The crashed thread's stack from its context, by the unwind tables of x64 code.
std::string geriIzleme(const CONTEXT& baslangic) {
    std::string o;
    CONTEXT c = baslangic;
    for (int i = 0; i < enCokCerceve; ++i) {
        const DWORD64 pc = c.Rip, sp = c.Rsp;
        if (!pc) break;
        o += "  #" + std::to_string(i) + " " + cerceveMetni(pc) + "\n";
        DWORD64 taban = 0;
        PRUNTIME_FUNCTION f = RtlLookupFunctionEntry(pc, &taban, nullptr);
        if (f) {
            void* veri = nullptr;
            DWORD64 cerceve = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, taban, pc, f, &c, &veri, &cerceve, nullptr);
        } else {
            // A leaf function: the return address is on top of the stack.
            DWORD64 donus = 0;
            if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void*>(c.Rsp), &donus, sizeof donus,
                                   nullptr))
                break;
            c.Rip = donus;
            c.Rsp += 8;
        }
        if (c.Rip == pc && c.Rsp == sp) break;
    }
    return o;
}

void cokmeyiYaz() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char damga[32];
    std::snprintf(damga, sizeof damga, "%04u%02u%02u-%02u%02u%02u-", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    const std::string govde =
        damga + etkinUrun().Kod + "-" + masaustuSurum + "-" + std::to_string(GetCurrentProcessId());

    // The dump first: whatever the stack walk below meets, the dump is already on the disk.
    bool dokumVar = false;
    const std::wstring dmp = klasorW + L"\\" + genis(govde + ".dmp");
    HANDLE h = CreateFileW(dmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DokumIstisnaBilgisi b{istek.ipKimligi, istek.ep, FALSE};
        dokumVar = dokumYaz && dokumYaz(GetCurrentProcess(), GetCurrentProcessId(), h,
                                        dokumIpBilgisi | dokumBosaltilanModuller | dokumDolayliBellek,
                                        istek.ep ? &b : nullptr, nullptr, nullptr);
        FlushFileBuffers(h);
        CloseHandle(h);
        if (!dokumVar) DeleteFileW(dmp.c_str());
    }

    const std::wstring txt = klasorW + L"\\" + genis(govde + ".txt");
    h = CreateFileW(txt.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        std::string s = baslik;
        s += std::string("neden: ") + istek.neden;
        if (istek.ep && istek.ep->ExceptionRecord) {
            s += ", istisna " + onaltilik(istek.ep->ExceptionRecord->ExceptionCode) + " adres " +
                 cerceveMetni(reinterpret_cast<DWORD64>(istek.ep->ExceptionRecord->ExceptionAddress));
        }
        char z[64];
        std::snprintf(z, sizeof z, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond);
        s += std::string("\nzaman: ") + z + "\nsüreç: " + std::to_string(GetCurrentProcessId()) +
             ", iş parçacığı: " + std::to_string(istek.ipKimligi) + "\n";
        s += dokumVar ? "döküm: " + govde + ".dmp\n" : std::string("döküm yazılamadı\n");
        yazDosyaya(h, s);
        FlushFileBuffers(h);
        if (istek.ep && istek.ep->ContextRecord) yazDosyaya(h, "\ngeri izleme:\n" + geriIzleme(*istek.ep->ContextRecord));
        CloseHandle(h);
    }

    const std::wstring liste = klasorW + L"\\bildirilecek";
    h = CreateFileW(liste.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        yazDosyaya(h, govde + (dokumVar ? ".dmp" : ".txt") + "\n");
        CloseHandle(h);
    }
}

DWORD WINAPI yazici(void*) {
    for (;;) {
        WaitForSingleObject(istekOlayi, INFINITE);
        cokmeyiYaz();
        SetEvent(bittiOlayi);
    }
}

// Hands the crash to the writer and waits for it. A second crashing thread waits for the
// first one's end; a fault in the writer itself ends the process (the dump is written first).
void bildir(EXCEPTION_POINTERS* ep, const char* neden) {
    if (GetCurrentThreadId() == yaziciKimligi) TerminateProcess(GetCurrentProcess(), 0xC0000005);
    if (cokuyor.exchange(true)) Sleep(INFINITE);
    istek = {ep, GetCurrentThreadId(), neden};
    if (istekOlayi && bittiOlayi) {
        SetEvent(istekOlayi);
        WaitForSingleObject(bittiOlayi, yaziciBeklemeMs);
    }
}

// For the paths that raise no exception: the calling thread's context as the crash.
[[noreturn]] void yapayCokme(const char* neden, DWORD kod) {
    RtlCaptureContext(&yapayBaglam);
    std::memset(&yapayKayit, 0, sizeof yapayKayit);
    yapayKayit.ExceptionCode = kod;
    yapayKayit.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    yapayKayit.ExceptionAddress = reinterpret_cast<void*>(yapayBaglam.Rip);
    yapayIsaret.ExceptionRecord = &yapayKayit;
    yapayIsaret.ContextRecord = &yapayBaglam;
    bildir(&yapayIsaret, neden);
    TerminateProcess(GetCurrentProcess(), kod);
    for (;;) Sleep(INFINITE);
}

LONG WINAPI filtre(EXCEPTION_POINTERS* ep) {
    bildir(ep, "yakalanmamış istisna");
    return EXCEPTION_EXECUTE_HANDLER;
}

void abortIsleyici(int) { yapayCokme("abort", kodAbort); }
void gecersizParametre(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
    yapayCokme("C çalışma kitaplığına geçersiz parametre", kodGecersizParametre);
}
void safCagri() { yapayCokme("saf sanal işlev çağrısı", kodSafCagri); }
void sonlandir() { yapayCokme("std::terminate (yakalanmamış C++ istisnası ya da saf sanal işlev çağrısı)", kodSonlandir); }

}  // namespace

long long surecKimligi() { return static_cast<long long>(GetCurrentProcessId()); }

void cokmeYakalamaKur(const Yerler& y) {
    (void)klasorOlustur(y.cokmeKlasoru());
    klasorW = genis(y.cokmeKlasoru());
    const Urun u = etkinUrun();
    baslik = u.Ad + " " + masaustuSurum + " çöktü\n";
    // Loaded now: a crashing process may no longer be able to load a library.
    if (HMODULE d = LoadLibraryW(L"dbghelp.dll"))
        dokumYaz = reinterpret_cast<DokumYazIslevi>(reinterpret_cast<void*>(GetProcAddress(d, "MiniDumpWriteDump")));
    istekOlayi = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bittiOlayi = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (HANDLE t = CreateThread(nullptr, 256 * 1024, yazici, nullptr, 0, &yaziciKimligi)) CloseHandle(t);

    SetUnhandledExceptionFilter(filtre);
    std::signal(SIGABRT, abortIsleyici);
    _set_invalid_parameter_handler(gecersizParametre);
    _set_purecall_handler(safCagri);
    // The import library may keep its own copy of these two settings where the system's C
    // runtime lacks them; the runtime's own are set as well, for the checks inside it.
    if (HMODULE crt = GetModuleHandleW(L"msvcrt.dll")) {
        using GecersizAyari = _invalid_parameter_handler(__cdecl*)(_invalid_parameter_handler);
        using SafAyari = _purecall_handler(__cdecl*)(_purecall_handler);
        if (auto f = reinterpret_cast<GecersizAyari>(
                reinterpret_cast<void*>(GetProcAddress(crt, "_set_invalid_parameter_handler"))))
            f(gecersizParametre);
        if (auto f = reinterpret_cast<SafAyari>(reinterpret_cast<void*>(GetProcAddress(crt, "_set_purecall_handler"))))
            f(safCagri);
    }
    std::set_terminate(sonlandir);
    // No "program stopped working" box of the system in front of the user: the crash is ours.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace kavlen
