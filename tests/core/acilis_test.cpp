// The start at login: switched on and off, and its state read from the system each time.
#include <gtest/gtest.h>

#include "acilis_test.hpp"
#include "core/acilis.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

using namespace kavlen;

TEST(Acilis, AcKapaVeDurumSistemden) {
    test::AcilisOrtami o;
    ASSERT_TRUE(acilistaBaslat(false));  // off when nothing is there: no error
    EXPECT_FALSE(acilistaBasliyor());
    ASSERT_TRUE(acilistaBaslat(true));
    EXPECT_TRUE(acilistaBasliyor());
    ASSERT_TRUE(acilistaBaslat(true));  // again: still one entry
    auto p = programYolu();
    ASSERT_TRUE(p);
    // The system's own record starts this program, quoted.
    EXPECT_EQ(test::acilisKomutu(), "\"" + *p + "\"");
    ASSERT_TRUE(acilistaBaslat(false));
    EXPECT_FALSE(acilistaBasliyor());
    EXPECT_EQ(test::acilisKomutu(), "");
    // Written by someone else, it is seen too.
    test::acilisKaydiYaz("\"C:\\baska yer\\MEROX.exe\"");
    EXPECT_TRUE(acilistaBasliyor());
    ASSERT_TRUE(acilistaBaslat(false));
    EXPECT_FALSE(acilistaBasliyor());
}
