/*
 * Checks windowsKomutSatiri by a round trip: for each pairing of program path and argument list,
 * CommandLineToArgvW must split the built line back into the program followed by the same
 * arguments.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "core/surec.hpp"
#include "core/windows_yardim.hpp"

using namespace kavlen;

TEST(KomutSatiri, CommandLineToArgvWAyniArgumanlariVerir) {
    const std::vector<std::string> programlar = {"C:\\Program Files\\Kavlen\\php\\php.exe",
                                                 "C:\\Users\\Gülşen\\AppData\\Local\\php.exe", "php.exe"};
    // A backslash is special to the parser only before a quote, so an argument with spaces ending
    // in one backslash needs two before its closing quote.
    const std::vector<std::vector<std::string>> durumlar = {
        {},
        {"düz"},
        {"a b", "c\td", "\n"},
        {"\"", "\"\"", "iç\"tırnak", "\"baş", "son\""},
        {"a\\b", "a\\\\b", "\\\\sunucu\\pay\\dosya"},
        {"a\\\"b", "a\\\\\"b", "\\\"", "\\\\\""},
        {"son\\", "son\\\\", "boşluk ve son\\", "boşluk ve son\\\\"},
        {"", "x", "", ""},
        {"Gülşen ğüşiöç €𝄞", "İ ı"},
        {"-d", "error_log=C:\\Users\\A B\\depo\\logs\\php-hata.log", "-S", "127.0.0.1:47812"},
    };
    for (const auto& p : programlar) {
        for (const auto& d : durumlar) {
            std::string satir = windowsKomutSatiri(p, d);
            int n = 0;
            wchar_t** w = CommandLineToArgvW(genis(satir).c_str(), &n);
            ASSERT_NE(w, nullptr);
            std::vector<std::string> cikan;
            for (int i = 0; i < n; ++i) cikan.push_back(dar(w[i]));
            // The array and its strings are one block, so they are converted before this single
            // free.
            LocalFree(w);
            std::vector<std::string> beklenen = {p};
            beklenen.insert(beklenen.end(), d.begin(), d.end());
            EXPECT_EQ(cikan, beklenen) << satir;
        }
    }
}
