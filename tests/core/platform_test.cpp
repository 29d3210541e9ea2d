// The platform helpers portable code uses instead of its own #ifdef blocks.
#include "core/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/zaman.hpp"
#include "test_ortak.hpp"

namespace kavlen {
namespace {

namespace fs = std::filesystem;

// Worker threads format errors at the same time: each must get its own code's text.
TEST(Platform, ErrnoMetniIpliklerArasindaKarismaz) {
    const int kodlar[] = {ENOENT, EACCES, ENOSPC, EEXIST, EINVAL, 987654};
    std::vector<std::string> beklenen;
    for (int k : kodlar) beklenen.push_back(errnoMetni(k));
    for (std::size_t i = 0; i < beklenen.size(); ++i) {
        EXPECT_FALSE(beklenen[i].empty()) << kodlar[i];
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(beklenen[i], beklenen[j]) << kodlar[i] << " " << kodlar[j];
    }
    std::atomic<int> yanlis{0};
    std::vector<std::thread> iplikler;
    for (int t = 0; t < 8; ++t) {
        iplikler.emplace_back([&, t] {
            for (int n = 0; n < 2000; ++n) {
                std::size_t i = static_cast<std::size_t>(t + n) % beklenen.size();
                if (errnoMetni(kodlar[i]) != beklenen[i]) ++yanlis;
            }
        });
    }
    for (auto& i : iplikler) i.join();
    EXPECT_EQ(yanlis.load(), 0);
    EXPECT_EQ(hataKoduMetni(std::make_error_code(std::errc::no_such_file_or_directory)), errnoMetni(ENOENT));
}

// The errors people meet read in Turkish inside a Turkish message, from the errno value and
// from the file system's own error codes; others keep the system's text.
TEST(Platform, SikHatalarTurkce) {
    const std::pair<int, const char*> tablo[] = {
        {ENOENT, "dosya ya da klasör yok"}, {EACCES, "erişim izni yok"},  {EPERM, "erişim izni yok"},
        {ENOTDIR, "yolun bir parçası klasör değil"}, {ENOSPC, "diskte yer kalmadı"}, {EROFS, "disk salt okunur"},
        {EBUSY, "dosya kullanımda"},
    };
    for (const auto& [kod, metin] : tablo) EXPECT_EQ(errnoMetni(kod), metin) << kod;
    EXPECT_EQ(errnoTurkce(EINVAL), nullptr);
    EXPECT_FALSE(errnoMetni(EINVAL).empty());

    test::GeciciKlasor k;
    const std::string dosya = k.yol() + "/dosya";
    { std::ofstream(yol(dosya)) << "x"; }
    std::error_code ec;
    fs::create_directory(yol(k.yol() + "/yok/alt"), ec);
    ASSERT_TRUE(ec);
    EXPECT_EQ(hataKoduMetni(ec), "dosya ya da klasör yok") << ec.message();
    // A folder asked for where a file stands.
    auto r = klasorOlustur(dosya + "/alt");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().metin.starts_with("mkdir ")) << r.error().metin;
    const std::string m = r.error().metin;
    EXPECT_TRUE(m.ends_with("yolun bir parçası klasör değil") || m.ends_with("klasör adı geçersiz") ||
                m.ends_with("dosya ya da klasör yok") || m.ends_with("zaten var"))
        << m;
}

TEST(Platform, DosyaAcUtf8YoluVeHatasi) {
    test::GeciciKlasor k("-açık-ğüşİ");
    const std::string y = yolBirlestir({k.yol(), "çıktı-Ω.bin"});
    {
        AcikDosya f = dosyaAc(y, "wb");
        ASSERT_TRUE(f) << y << ": " << errnoMetni(errno);
        ASSERT_EQ(std::fwrite("abc", 1, 3, f.get()), 3u);
    }
    EXPECT_EQ(test::dosyaIcerigi(y), "abc");
    AcikDosya geri = dosyaAc(y, "rb");
    ASSERT_TRUE(geri);
    char b[3];
    EXPECT_EQ(std::fread(b, 1, 3, geri.get()), 3u);

    errno = 0;
    EXPECT_FALSE(dosyaAc(yolBirlestir({k.yol(), "yok", "x"}), "wb"));
    EXPECT_EQ(errno, ENOENT);
}

// ZIP64 archives put their directory past 4 GiB; a 32-bit seek would land elsewhere.
TEST(Platform, DosyaKonumlaDortGibUstu) {
    test::GeciciKlasor k;
    const std::string y = yolBirlestir({k.yol(), "seyrek"});
    constexpr std::uint64_t uzak = (5ull << 30) + 7;
    {
        AcikDosya f = dosyaAc(y, "wb");
        ASSERT_TRUE(f);
        ASSERT_TRUE(dosyaKonumla(f.get(), uzak));
        ASSERT_EQ(std::fputc('Z', f.get()), 'Z');
    }
    std::error_code ec;
    EXPECT_EQ(fs::file_size(yol(y), ec), uzak + 1);
    AcikDosya f = dosyaAc(y, "rb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(dosyaKonumla(f.get(), uzak));
    EXPECT_EQ(std::fgetc(f.get()), 'Z');
    ASSERT_TRUE(dosyaKonumla(f.get(), 3));
    EXPECT_EQ(std::fgetc(f.get()), 0);
}

TEST(Zaman, YerelVeUtcAyniAnaBakar) {
    auto t = std::chrono::system_clock::from_time_t(1700000000);  // 2023-11-14 22:13:20 UTC
    std::tm u = utcZaman(t);
    EXPECT_EQ(u.tm_year + 1900, 2023);
    EXPECT_EQ(u.tm_mon + 1, 11);
    EXPECT_EQ(u.tm_mday, 14);
    EXPECT_EQ(u.tm_hour, 22);
    EXPECT_EQ(u.tm_min, 13);
    std::tm y = yerelZaman(t);
    EXPECT_EQ(y.tm_min % 15, u.tm_min % 15);  // every zone offset is a multiple of 15 minutes
    EXPECT_EQ(y.tm_sec, u.tm_sec);
}

}  // namespace
}  // namespace kavlen

namespace kavlen {
namespace {

// One search for every program looked up on PATH: folders in order, folders and files that
// cannot run passed over, and on Windows "name.exe" first and quoted entries unwrapped.
TEST(Platform, YoldaBulKabukGibiArar) {
    test::GeciciKlasor k("-yol-ğ");
    auto klasor = [&](const char* ad) {
        std::string y = yolBirlestir({k.yol(), ad});
        fs::create_directories(yol(y));
        return y;
    };
    auto dosya = [](const std::string& y, bool calisir) {
        std::ofstream(yol(y)) << "#!/bin/sh\n";
        fs::permissions(yol(y), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        calisir ? fs::perm_options::add : fs::perm_options::remove);
    };
    const std::string c = klasor("c"), a = klasor("a b"), b = klasor("b");
    fs::create_directories(yol(yolBirlestir({c, "araç"})));  // a folder of that name is no program
    dosya(yolBirlestir({a, "araç"}), false);
    dosya(yolBirlestir({a, "araç.exe"}), false);
    dosya(yolBirlestir({b, "araç"}), true);
    const std::string ayrac(1, yolListesiAyraci);
    std::string path = c + ayrac + ayrac + (windowsMu ? " \"" + a + "\" " : a) + ayrac + b;
    test::OrtamKoru koru("PATH", path);

    // POSIX runs only what carries an execute bit; Windows takes the first file, ".exe" first.
    EXPECT_EQ(yoldaBul("araç"), windowsMu ? yolBirlestir({a, "araç.exe"}) : yolBirlestir({b, "araç"}));
    EXPECT_EQ(yoldaBul("araç.exe"), windowsMu ? yolBirlestir({a, "araç.exe"}) : "");
    EXPECT_EQ(yoldaBul("olmayan"), "");
    EXPECT_EQ(yoldaBul("alt/araç"), "alt/araç");
    EXPECT_EQ(yoldaBul("alt\\araç"), "alt\\araç");
    test::OrtamKoru bos("PATH", "");
    EXPECT_EQ(yoldaBul("araç"), "");
}

// However a PATH folder is spelled, the program is found as in the folder joined with its
// name: "x/.." is taken by its letters even when x does not exist, as the join does.
TEST(Platform, YoldaBulKlasorYazilisindanBagimsiz) {
    test::GeciciKlasor k("-yol-yazilis");
    const std::string b = yolBirlestir({k.yol(), "b"});
    fs::create_directories(yol(b));
    const std::string program = yolBirlestir({b, "araç"});
    {
        std::ofstream(yol(program)) << "#!/bin/sh\n";
    }
    fs::permissions(yol(program), fs::perms::owner_exec, fs::perm_options::add);
    const std::string s(1, windowsMu ? '\\' : '/');
    const std::string yazilislar[] = {
        b,
        b + s,
        k.yol() + s + s + "b",
        k.yol() + s + "." + s + "b",
        k.yol() + s + "olmayan" + s + ".." + s + "b",
        k.yol() + "/b",
    };
    for (const auto& y : yazilislar) {
        test::OrtamKoru koru("PATH", y);
        EXPECT_EQ(yoldaBul("araç"), program) << y;
    }
}

}  // namespace
}  // namespace kavlen
