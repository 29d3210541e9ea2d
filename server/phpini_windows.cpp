#include <windows.h>
// after windows.h
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwchar>
#include <filesystem>

#include <chrono>
#include <string>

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

bool microsoftImzali(const std::string& yolu) {
    std::wstring g = genis(yolu);
    WINTRUST_FILE_INFO dosya{};
    dosya.cbStruct = sizeof dosya;
    dosya.pcwszFilePath = g.c_str();
    WINTRUST_DATA veri{};
    veri.cbStruct = sizeof veri;
    veri.dwUIChoice = WTD_UI_NONE;
    // No revocation fetch: a machine that is still being set up may have no route to the lists.
    veri.fdwRevocationChecks = WTD_REVOKE_NONE;
    veri.dwUnionChoice = WTD_CHOICE_FILE;
    veri.pFile = &dosya;
    veri.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID eylem = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    bool iyi = WinVerifyTrust(nullptr, &eylem, &veri) == ERROR_SUCCESS;
    if (iyi) {
        // A valid signature alone is not enough: it must be Microsoft's own.
        iyi = false;
        CRYPT_PROVIDER_DATA* pd = WTHelperProvDataFromStateData(veri.hWVTStateData);
        CRYPT_PROVIDER_SGNR* imzaci = pd ? WTHelperGetProvSignerFromChain(pd, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* sertifika = imzaci ? WTHelperGetProvCertFromChain(imzaci, 0) : nullptr;
        if (sertifika && sertifika->pCert) {
            wchar_t ad[256] = {0};
            CertGetNameStringW(sertifika->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, ad, 256);
            iyi = std::wcscmp(ad, L"Microsoft Corporation") == 0;
        }
    }
    veri.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &eylem, &veri);
    return iyi;
}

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
