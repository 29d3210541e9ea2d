#include <windows.h>
// after windows.h
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "core/imza.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

bool imzaciDogrula(const std::string& yolu, const std::string& imzaci) {
    if (imzaci.empty()) return false;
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
        // A valid signature alone is not enough: it must be the expected signer's own.
        iyi = false;
        CRYPT_PROVIDER_DATA* pd = WTHelperProvDataFromStateData(veri.hWVTStateData);
        CRYPT_PROVIDER_SGNR* imzaciBilgisi = pd ? WTHelperGetProvSignerFromChain(pd, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* sertifika = imzaciBilgisi ? WTHelperGetProvCertFromChain(imzaciBilgisi, 0) : nullptr;
        if (sertifika && sertifika->pCert) {
            wchar_t ad[256] = {0};
            CertGetNameStringW(sertifika->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, ad, 256);
            iyi = ad == genis(imzaci);
        }
    }
    veri.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &eylem, &veri);
    return iyi;
}

}  // namespace kavlen
