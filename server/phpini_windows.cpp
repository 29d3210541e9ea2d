#include <windows.h>

#include <filesystem>

#include <chrono>
#include <string>

#include "core/imza.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/windows_yardim.hpp"
#include "server/hazirlik.hpp"
#include "server/indir.hpp"
#include "server/phpini.hpp"

namespace kavlen {

namespace {

// The installer may wait on a user's answer to the elevation prompt.
constexpr std::chrono::hours kurulumSuresi{2};

std::string geciciKlasor() {
    wchar_t t[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 1, t);
    if (n == 0 || n > MAX_PATH + 1) return ".";
    return dar(std::wstring_view(t, n));
}

bool microsoftImzali(const std::string& yolu) { return imzaciDogrula(yolu, "Microsoft Corporation"); }

}  // namespace

Kanca<bool(const std::string& yol)> vcImzaDenetleyici{microsoftImzali};

Sonuc<void> vcRuntimeDenetle() {
    std::string kok = ortamDegiskeni("SystemRoot");
    if (!kok.empty() && dosyaVar(yolBirlestir({kok, "System32", "vcruntime140.dll"}))) return {};
    hazirlik.yaz("Visual C++ çalışma zamanı indiriliyor", 2);
    std::string kurulum = yolBirlestir({geciciKlasor(), "vc_redist.x64.exe"});
    if (auto r = indir(vcRedistAdresi(), kurulum, "", "Visual C++ indiriliyor", 2, 15); !r) return r;
    if (!vcImzaDenetleyici(kurulum)) {
        std::error_code ec;
        std::filesystem::remove(yol(kurulum), ec);
        return hata("Visual C++ indiriliyor: dosya doğrulanamadı (Microsoft imzası yok)");
    }
    hazirlik.yaz("Visual C++ kuruluyor (yönetici izni istenebilir)", 16);
    SurecAyar ayar;
    ayar.program = kurulum;
    ayar.argumanlar = {"/install", "/quiet", "/norestart"};
    ayar.gizli = false;
    ayar.sahibiyleOlsun = false;
    auto s = surecCalistir(ayar, kurulumSuresi);
    if (!s || s->zamanAsimi || s->cikisKodu != 0)
        return hata("Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.");
    return {};
}

}  // namespace kavlen
