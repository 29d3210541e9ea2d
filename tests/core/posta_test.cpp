// Hosted start address, compose address and the mail-link watcher.
#include <gtest/gtest.h>

#include <mutex>

#include "core/esz.hpp"
#include "core/giris.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/posta.hpp"
#include "test_ortak.hpp"

using namespace kavlen;

TEST(Posta, SorguKacisi) {
    // Expected values follow form encoding: a space becomes +, so a real + has to become %2B. The
    // letter ş is two bytes in UTF-8, C5 9F, and each byte is escaped on its own.
    struct D { std::string girdi, beklenen; };
    const D tablo[] = {
        {"mailto:ali@ornek.com", "mailto%3Aali%40ornek.com"},
        {"a b", "a+b"},
        {"Az09-_.~", "Az09-_.~"},
        {"ş?&=/+", "%C5%9F%3F%26%3D%2F%2B"},
        {"", ""},
    };
    for (const auto& d : tablo) EXPECT_EQ(sorguKacis(d.girdi), d.beklenen) << d.girdi;
    EXPECT_EQ(postaYazAdresi("https://p.example/", "mailto:x y"), "https://p.example/posta?yaz=mailto%3Ax+y");
}

TEST(Posta, IzleyiciDosyayiTuketirVeSayfayaGonderir) {
    test::VeriKlasoru k;
    const std::string dosya = k.yerler().mailtoIstek();
    std::mutex m;
    std::vector<std::string> betikler;
    // The test thread waits on this queue, so it looks at betikler only after the callback has
    // stored an entry; m guards the vector between the two threads.
    SinirliKuyruk<int> geldi(8);
    postaIzleyiciBaslat(dosya, "https://p.example/", [&](const std::string& adres) {
        std::lock_guard l(m);
        betikler.push_back(postaBetigi(adres));
        geldi.sun(1);
    }, std::chrono::milliseconds(20));
    // The blanks around the address and the CR LF must be gone from the script, while the blank
    // inside it stays and becomes +.
    ASSERT_TRUE(dosyaYaz(dosya, "  mailto:Çağrı@örnek.com?subject=a b\r\n"));
    ASSERT_TRUE(geldi.al(std::chrono::seconds(5)));
    // A request of nothing but white space still reaches the callback and opens the compose page
    // with an empty yaz value.
    ASSERT_TRUE(dosyaYaz(dosya, " \n "));
    ASSERT_TRUE(geldi.al(std::chrono::seconds(5)));
    std::lock_guard l(m);
    ASSERT_EQ(betikler.size(), 2u);
    EXPECT_EQ(betikler[0],
              "location.href=\"https://p.example/posta?yaz=mailto%3A%C3%87a%C4%9Fr%C4%B1%40%C3%B6rnek.com%3Fsubject%3Da+b\"");
    EXPECT_EQ(betikler[1], "location.href=\"https://p.example/posta?yaz=\"");
    EXPECT_FALSE(dosyaVar(dosya));
    EXPECT_NE(k.gunlukMetni().find("ikinci açılıştan e-posta bağlantısı alındı: mailto:Çağrı@örnek.com?subject=a b\n"),
              std::string::npos)
        << k.gunlukMetni();
}
