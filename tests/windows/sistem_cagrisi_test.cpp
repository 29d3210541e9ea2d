// The handle owner and the procedures bound by name.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "core/tembel_windows.hpp"
#include "core/windows_yardim.hpp"

using namespace kavlen;

namespace {

// The query fails once a handle is closed. Windows may reuse the value, so ask before another
// handle is created.
bool acik(HANDLE h) {
    DWORD bayrak = 0;
    return GetHandleInformation(h, &bayrak) != 0;
}

}  // namespace

TEST(SistemTutamagi, TasinincaBirKezKapanir) {
    HANDLE ham = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ham);
    {
        SistemTutamagi a(ham);
        SistemTutamagi b(std::move(a));
        // A moved-from owner must be empty, or its destructor would close the handle again.
        EXPECT_FALSE(a);
        SistemTutamagi c;
        c = std::move(b);
        EXPECT_EQ(c.al(), ham);
        EXPECT_TRUE(acik(ham));
        EXPECT_TRUE(c.kapat());
        EXPECT_FALSE(acik(ham));
        EXPECT_TRUE(c.kapat());  // a second close has nothing to close
    }
    // Given up, it stays open for the one who took it.
    HANDLE ikinci = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    { SistemTutamagi(ikinci).birak(); }
    EXPECT_TRUE(acik(ikinci));
    EXPECT_TRUE(SistemTutamagi(ikinci).kapat());
    // CreateFileW reports failure with this value instead of null, so it too counts as empty.
    EXPECT_FALSE(SistemTutamagi(INVALID_HANDLE_VALUE));
}

TEST(TembelIslev, EksikIslevCagrilmazHataDoner) {
    // constinit demands constant initialization, so the library cannot be looked up while the
    // object is constructed.
    constinit static TembelIslev<decltype(::GetCurrentProcessId)> var{L"kernel32.dll", "GetCurrentProcessId"};
    constinit static TembelIslev<decltype(::GetCurrentProcessId)> adYok{L"kernel32.dll", "BoyleBirIslevYok"};
    constinit static TembelIslev<decltype(::GetCurrentProcessId)> kitaplikYok{L"boyle-bir-kitaplik-yok.dll",
                                                                             "GetCurrentProcessId"};
    auto r = var();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, GetCurrentProcessId());
    for (const auto* eksik : {&adYok, &kitaplikYok}) {
        EXPECT_FALSE(eksik->var());
        // Clears what the lookup in var() left, so the code read below comes from the call itself.
        // It is ERROR_PROC_NOT_FOUND in both cases, even when the library is what is missing.
        SetLastError(0);
        auto e = (*eksik)();
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().tur, HataTuru::bilesenYok);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
}
