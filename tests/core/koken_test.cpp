// Origins and the rule for addresses that leave the application.
#include <gtest/gtest.h>

#include "core/koken.hpp"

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

TEST(DisAdres, Tablo) {
    struct D { const char* taban; const char* yeni; bool dis; };
    const D tablo[] = {
        {"http://127.0.0.1:8080/", "https://www.ornek.com.tr/fiyat", true},
        {"http://127.0.0.1:8080/", "http://ornek.test:8080/", true},
        {"http://127.0.0.1:8080/", "http://localhost/", false},
        {"http://127.0.0.1:8080/", "http://localhost:9999/a", false},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/rapor.php", false},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:9000/", false},
        {"http://127.0.0.1:8080/", "mailto:a@ornek.test", false},
        {"http://127.0.0.1:8080/", "file:///C:/Windows/win.ini", false},
        {"http://127.0.0.1:8080/", "ftp://ornek.test/", false},
        {"http://127.0.0.1:8080/", "HTTPS://ornek.test/", true},
        {"http://127.0.0.1:8080/", "not a url", false},
        {"http://127.0.0.1:8080/", "", false},
        {"http://127.0.0.1:8080/", "http://[::1]:8080/", true},
        {"https://sarno.ornek.test/giris", "https://SARNO.Ornek.TEST/masa/4", false},
        {"https://sarno.ornek.test/giris", "https://sarno.ornek.test:8443/", true},
        {"https://sarno.ornek.test/giris", "https://kullanici@sarno.ornek.test/x", false},
        {"https://sarno.ornek.test/giris", "https://baska.test/", true},
        {"", "https://baska.test/", false},
        {"geçersiz", "https://baska.test/", false},
    };
    for (const auto& d : tablo) EXPECT_EQ(disAdresMi(d.taban, d.yeni), d.dis) << d.taban << " | " << d.yeni;
}
