/*
 * Runs real Windows commands to check that output is trimmed, that a failed or unknown command
 * gives an empty text, and that the machine identity equals the registry's MachineGuid.
 */
#include <gtest/gtest.h>

#include "service_client/api.hpp"

namespace kavlen {
namespace {

TEST(KomutCiktiWindows, CmdCiktisiKirpilir) {
    EXPECT_EQ(komutCikti("cmd", {"/c", "echo   merhaba  "}), "merhaba");
    EXPECT_EQ(komutCikti("cmd", {"/c", "exit 4"}), "");
    EXPECT_EQ(komutCikti("olmayan-program-kavlen", {}), "");
}

TEST(KomutCiktiWindows, RegMachineGuidVerir) {
    std::string cikti = komutCikti("reg", {"query", R"(HKLM\SOFTWARE\Microsoft\Cryptography)", "/v", "MachineGuid"});
    std::string guid = makineGuidAyikla(cikti);
    // 32 hex digits and four hyphens.
    EXPECT_EQ(guid.size(), 36u) << cikti;
    EXPECT_EQ(donanimKaynaklari().makineKimligi, guid);
}

}  // namespace
}  // namespace kavlen
