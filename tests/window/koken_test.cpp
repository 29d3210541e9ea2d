// The origin the window compares a page's address with.
#include <gtest/gtest.h>

#include "window/koken.hpp"

using namespace kavlen;

TEST(Koken, Bicimler) {
    struct D {
        const char* adres;
        const char* beklenen;
    };
    const D tablo[] = {
        {"http://127.0.0.1:47999/", "http://127.0.0.1:47999"},
        {"http://127.0.0.1:47999", "http://127.0.0.1:47999"},
        {"HTTP://Posta.Kavlen.COM.tr/posta?yaz=1#x", "http://posta.kavlen.com.tr"},
        {"https://posta.kavlen.com.tr:443/", "https://posta.kavlen.com.tr"},
        {"http://ornek.com.tr:80/a", "http://ornek.com.tr"},
        {"http://ornek.com.tr:443/a", "http://ornek.com.tr:443"},
        {"https://ornek.com.tr:08443/", "https://ornek.com.tr:8443"},
        {"https://kisi:sifre@ornek.com.tr/", "https://ornek.com.tr"},
        {"https://127.0.0.1@kotu.example/", "https://kotu.example"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"http://[::1]/", "http://[::1]"},
        {"http://ornek.com.tr\\@kotu.example/", "http://ornek.com.tr"},
        {"file:///C:/app/index.html", ""},
        {"about:blank", ""},
        {"data:text/html,<b>x</b>", ""},
        {"javascript:alert(1)", ""},
        {"mailto:satis@ornek.com.tr", ""},
        {"http:/tek-egik", ""},
        {"http://", ""},
        {"http://:80/", ""},
        {"http://ornek.com.tr:abc/", ""},
        {"http://ornek.com.tr:99999/", ""},
        {"http://a:1:2/", ""},
        {"http://[::1/", ""},
        {"http://ornek%2ecom/", ""},
        {"", ""},
    };
    for (const auto& d : tablo) EXPECT_EQ(koken(d.adres), d.beklenen) << d.adres;
}

TEST(Koken, Karsilastirma) {
    const std::string uygulama = "http://127.0.0.1:47999/";
    EXPECT_TRUE(ayniKoken(uygulama, "http://127.0.0.1:47999/rapor?a=1"));
    EXPECT_TRUE(ayniKoken("https://Posta.Kavlen.com.tr/", "https://posta.kavlen.com.tr:443/gelen"));
    EXPECT_FALSE(ayniKoken(uygulama, "http://127.0.0.1:48000/")) << "another port is another origin";
    EXPECT_FALSE(ayniKoken(uygulama, "https://127.0.0.1:47999/")) << "another scheme is another origin";
    EXPECT_FALSE(ayniKoken(uygulama, "http://localhost:47999/"));
    EXPECT_FALSE(ayniKoken("https://posta.kavlen.com.tr/", "https://posta.kavlen.com.tr.kotu.example/"));
    EXPECT_FALSE(ayniKoken("about:blank", "about:blank")) << "no origin matches nothing";
    EXPECT_FALSE(ayniKoken("", ""));
}
