// Processes on Windows: CreateProcessW, a job object that ends the children with the host.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/surec_durumu.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

constexpr auto ciktiArtikSuresi = std::chrono::seconds(2);

// One job for the whole process. Its only handle is ours and is never closed or inherited:
// when the host ends in any way, the system closes it and ends every process in it.
HANDLE isNesnesi() {
    static HANDLE is = [] {
        SistemTutamagi h(CreateJobObjectW(nullptr, nullptr));
        if (!h) return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION bilgi{};
        bilgi.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h.al(), JobObjectExtendedLimitInformation, &bilgi, sizeof bilgi))
            return HANDLE(nullptr);
        return h.birak();
    }();
    return is;
}

struct Paylasilan : SurecDurumu {
    SistemTutamagi surec;
    DWORD pid = 0;
};

class WindowsSurec final : public BekleyenSurec<Paylasilan> {
public:
    using BekleyenSurec::BekleyenSurec;
    void sonlandir() override {
        // The handle stays open while we live, so it cannot name another process.
        std::lock_guard l(p_->m);
        if (!p_->bitti) TerminateProcess(p_->surec.al(), 1);
    }
    long long kimlik() const override { return p_->pid; }
};

std::wstring adi(std::wstring_view giris) {
    // "=C:=C:\dir" entries have a name that starts with "=".
    std::size_t e = giris.find(L'=', 1);
    return std::wstring(giris.substr(0, e == std::wstring_view::npos ? giris.size() : e));
}

bool ayniAd(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The host's environment with the entries replaced and added, sorted by name without regard
// to case as the system keeps it, as a UTF-16 block.
std::wstring ortamBlogu(const SurecAyar& a) {
    std::vector<std::wstring> ek, sil;
    for (const auto& [k, v] : a.ortamEk) ek.push_back(genis(k));
    for (const auto& k : a.ortamSil) sil.push_back(genis(k));
    std::vector<std::wstring> liste;
    if (wchar_t* blok = GetEnvironmentStringsW()) {
        for (const wchar_t* p = blok; *p; p += wcslen(p) + 1) {
            std::wstring g(p);
            std::wstring ad = adi(g);
            bool at = false;
            for (const auto& k : ek) at = at || ayniAd(k, ad);
            for (const auto& k : sil) at = at || ayniAd(k, ad);
            if (!at) liste.push_back(std::move(g));
        }
        FreeEnvironmentStringsW(blok);
    }
    for (std::size_t i = 0; i < ek.size(); ++i) liste.push_back(ek[i] + L"=" + genis(a.ortamEk[i].second));
    std::stable_sort(liste.begin(), liste.end(), [](const std::wstring& x, const std::wstring& y) {
        std::wstring ax = adi(x), ay = adi(y);
        return CompareStringOrdinal(ax.c_str(), static_cast<int>(ax.size()), ay.c_str(), static_cast<int>(ay.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    std::wstring o;
    for (const auto& s : liste) {
        o += s;
        o += L'\0';
    }
    if (liste.empty()) o += L'\0';
    o += L'\0';
    return o;
}

Sonuc<void> boruAc(SistemTutamagi& oku, SistemTutamagi& yaz, bool cocukOkur) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(oku.yer(), yaz.yer(), &sa, 0)) return hata("boru açılamadı: " + sistemHatasi(GetLastError()));
    // Only the child's end is inheritable.
    SetHandleInformation(cocukOkur ? yaz.al() : oku.al(), HANDLE_FLAG_INHERIT, 0);
    return {};
}

}  // namespace

Sonuc<std::shared_ptr<Surec>> surecBaslat(const SurecAyar& a) {
    std::error_code ec;
    std::string program = yolMetni(std::filesystem::absolute(yol(a.program), ec));
    if (ec || a.program.empty()) program = a.program;
    const std::string onek = "süreç başlatılamadı: " + program + ": ";

    SistemTutamagi bos, girdiOku, girdiYaz, ciktiOku, ciktiYaz;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    bos = SistemTutamagi(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                     OPEN_EXISTING, 0, nullptr));
    if (!bos) return hata(onek + "NUL: " + sistemHatasi(GetLastError()));
    if (a.girdi)
        if (auto r = boruAc(girdiOku, girdiYaz, true); !r) return hata(onek, r.error());
    if (a.ciktiYakala)
        if (auto r = boruAc(ciktiOku, ciktiYaz, false); !r) return hata(onek, r.error());

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | (a.gizli ? STARTF_USESHOWWINDOW : 0);
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = a.girdi ? girdiOku.al() : bos.al();
    si.StartupInfo.hStdOutput = a.ciktiYakala ? ciktiYaz.al() : bos.al();
    si.StartupInfo.hStdError = a.ciktiYakala && a.hataYakala ? ciktiYaz.al() : bos.al();

    // Only the three standard handles are inherited, not whatever else the host has open
    // (another child's pipe end would keep that child's output open for ever).
    std::vector<HANDLE> miras;
    for (HANDLE h : {si.StartupInfo.hStdInput, si.StartupInfo.hStdOutput, si.StartupInfo.hStdError})
        if (std::find(miras.begin(), miras.end(), h) == miras.end()) miras.push_back(h);
    SIZE_T boy = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &boy);
    std::vector<unsigned char> ozBellek(boy);
    auto* oz = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(ozBellek.data());
    bool ozVar = InitializeProcThreadAttributeList(oz, 1, 0, &boy) &&
                 UpdateProcThreadAttribute(oz, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, miras.data(),
                                           miras.size() * sizeof(HANDLE), nullptr, nullptr);
    if (ozVar) si.lpAttributeList = oz;

    std::wstring uygulama = genis(program);
    std::wstring satir = genis(windowsKomutSatiri(program, a.argumanlar));
    std::wstring ortam = ortamBlogu(cocukOrtami(a));
    std::wstring klasor = genis(a.klasor);
    HANDLE is = a.sahibiyleOlsun ? isNesnesi() : nullptr;

    DWORD bayrak = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | (ozVar ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                   (a.gizli ? CREATE_NO_WINDOW : 0);
    BOOL isteyse = FALSE;
    if (!a.sahibiyleOlsun && IsProcessInJob(GetCurrentProcess(), nullptr, &isteyse) && isteyse)
        bayrak |= CREATE_BREAKAWAY_FROM_JOB;
    PROCESS_INFORMATION pi{};
    auto olustur = [&] {
        return CreateProcessW(uygulama.c_str(), satir.data(), nullptr, nullptr, TRUE, bayrak, ortam.data(),
                              klasor.empty() ? nullptr : klasor.c_str(), &si.StartupInfo, &pi);
    };
    BOOL ok = olustur();
    if (!ok && (bayrak & CREATE_BREAKAWAY_FROM_JOB) && GetLastError() == ERROR_ACCESS_DENIED) {
        // The surrounding job does not allow breaking away; start inside it.
        bayrak &= ~DWORD(CREATE_BREAKAWAY_FROM_JOB);
        ok = olustur();
    }
    DWORD hataKodu = GetLastError();
    if (ozVar) DeleteProcThreadAttributeList(oz);
    if (!ok) return hata(onek + sistemHatasi(hataKodu));
    SistemTutamagi surec(pi.hProcess), anaIplik(pi.hThread);
    if (is && !AssignProcessToJobObject(is, pi.hProcess))
        gunluk("süreç iş nesnesine eklenemedi: %s", sistemHatasi(GetLastError()));
    else if (a.sahibiyleOlsun && !is)
        gunluk("iş nesnesi oluşturulamadı");
    ResumeThread(anaIplik.al());
    anaIplik.kapat();
    girdiOku.kapat();
    ciktiYaz.kapat();

    auto p = std::make_shared<Paylasilan>();
    p->surec = std::move(surec);
    p->pid = pi.dwProcessId;
    if (a.ciktiYakala) {
        p->ciktiBitti = false;
        std::thread([p, h = std::move(ciktiOku)]() mutable {
            char b[65536];
            DWORD n = 0;
            while (ReadFile(h.al(), b, sizeof b, &n, nullptr) && n > 0) p->ciktiEkle(b, n);
            h.kapat();
            p->ciktiKapandi();
        }).detach();
    }
    if (a.girdi) {
        // Its own thread: a child that writes much before it reads cannot deadlock us.
        std::thread([h = std::move(girdiYaz), veri = *a.girdi]() mutable {
            std::size_t i = 0;
            while (i < veri.size()) {
                DWORD n = 0;
                DWORD parca = static_cast<DWORD>(std::min<std::size_t>(veri.size() - i, 1 << 20));
                if (!WriteFile(h.al(), veri.data() + i, parca, &n, nullptr) || n == 0) break;
                i += n;
            }
            h.kapat();
        }).detach();
    }
    std::thread([p] {
        WaitForSingleObject(p->surec.al(), INFINITE);
        DWORD kod = 0;
        GetExitCodeProcess(p->surec.al(), &kod);
        std::unique_lock l(p->m);
        p->sonlandi(l, static_cast<int>(kod), ciktiArtikSuresi);
    }).detach();
    return std::shared_ptr<Surec>(std::make_shared<WindowsSurec>(p));
}

}  // namespace kavlen
