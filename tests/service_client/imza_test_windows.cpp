// The signer check of downloaded installers against real Authenticode signatures: the stand-in
// installer signed at build time, its certificate trusted for the test in the user's roots.
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/imza.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

const std::string klasor = std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/kurulum_imzali";

// Gives the file as unsigned bytes, the form the certificate call takes. A file that cannot be
// read gives an empty vector.
std::vector<unsigned char> oku(const std::string& y) {
    const std::string s = test::dosyaIcerigi(y);
    return {s.begin(), s.end()};
}

// The check must pass only for an intact signature whose signer name equals the expected one in
// full; part of the name, or no name, is refused.
TEST(Imza, ImzaciAdiVeGecerliImzaGerekir) {
    auto kok = oku(klasor + "/kok.der");
    ASSERT_FALSE(kok.empty()) << "the signed stand-in installer was not built";
    const std::string imzali = klasor + "/kurulum-imzali.exe";
    // The current user's store is enough for the test certificate to count as a trusted root.
    HCERTSTORE depo = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_NE(depo, nullptr);
    // Kept so that exactly this certificate can be removed at the end. Replacing an existing entry
    // lets the test run again after one that broke off early.
    PCCERT_CONTEXT eklenen = nullptr;
    ASSERT_TRUE(CertAddEncodedCertificateToStore(depo, X509_ASN_ENCODING, kok.data(), static_cast<DWORD>(kok.size()),
                                                 CERT_STORE_ADD_REPLACE_EXISTING, &eklenen));

    test::GeciciKlasor gecici;
    const std::string imzasiz = std::string(KAVLEN_DERLEME_KLASORU) + "/tests/fakes/kurulum/kurulum.exe";
    // One byte of the signed code changed after signing.
    const std::string bozuk = gecici.yol() + "/bozuk.exe";
    {
        auto b = oku(imzali);
        ASSERT_GT(b.size(), 4096u);
        // XOR with a nonzero value is certain to change the byte, and the size check above makes
        // sure the offset exists.
        b[2048] ^= 0x5a;
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        std::ofstream(std::filesystem::u8path(bozuk), std::ios::binary).write(reinterpret_cast<char*>(b.data()),
                                                                              static_cast<std::streamsize>(b.size()));
    }
    struct Vaka {
        const char* ad;
        std::string dosya, imzaci;
        bool beklenen;
    } vakalar[] = {
        {"beklenen imzacı", imzali, "Kavlen Test Yayımcı", true},
        {"başka imzacı", imzali, "Microsoft Corporation", false},
        {"adın bir parçası", imzali, "Kavlen Test", false},
        {"imzasız dosya", imzasiz, "Kavlen Test Yayımcı", false},
        {"imzadan sonra değişmiş", bozuk, "Kavlen Test Yayımcı", false},
        {"imzacı belirtilmemiş", imzali, "", false},
    };
    // EXPECT lets the loop go on after a failure, so the certificate is still removed below.
    for (const auto& v : vakalar) EXPECT_EQ(imzaciDogrula(v.dosya, v.imzaci), v.beklenen) << v.ad;

    // This call also frees the context, so `eklenen` must be neither used nor freed afterwards.
    CertDeleteCertificateFromStore(eklenen);
    CertCloseStore(depo, 0);
}

}  // namespace
}  // namespace kavlen
