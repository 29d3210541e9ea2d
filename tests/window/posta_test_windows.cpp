// A mail link handed over by a second start reaches the open window's page.
#include "sahte_pencere_windows.hpp"

#include "core/giris.hpp"
#include "core/platform.hpp"
#include "core/posta.hpp"

namespace kavlen::test::sahte {
namespace {

// Starts a watcher on the mail request file while the window is open, leaves a request as a second
// start would, and times how long the page takes to get the script that moves it to the compose
// address. The driver lambda runs on the thread that ac starts and joins, so its results are read
// after ac returns.
class PostaBaglantisi : public Pencere {};

TEST_F(PostaBaglantisi, IkinciOrnekBaglantisiBirSaniyedeYazmaSayfasinaGider) {
    PencereAyar ayar = pencereAyari("https://posta.example/posta", "uygulama");
    const std::string dosya = ayar.Yerler.mailtoIstek();
    std::chrono::steady_clock::duration gecen{};
    bool geldi = false;
    ASSERT_TRUE(ac(ayar, [&] {
        postaIzleyiciBaslat(dosya, "https://posta.example/", [](const std::string& a) { betikCalistir(postaBetigi(a)); });
        // What the second instance leaves behind.
        argumanlariAyarla({"mailto:satis@örnek.com?subject=Fiyat teklifi"});
        ikinciOrnekIstegi(etkinYerler());
        argumanlariAyarla({});
        auto bas = std::chrono::steady_clock::now();
        // The wait outlasts the 1600 ms limit below, so a late link and a lost one fail at
        // different checks.
        geldi = bekle([] { return betikSayisi("location.href=") > 0; }, std::chrono::seconds(3));
        gecen = std::chrono::steady_clock::now() - bas;
    }));
    ASSERT_TRUE(geldi);
    EXPECT_LT(gecen, std::chrono::milliseconds(1600));
    // The whole link is one query value: "@" becomes %40, "ö" its two UTF-8 bytes %C3%B6, the
    // space "+". A count of 1 also rules out a second delivery.
    EXPECT_EQ(betikSayisi("location.href=\"https://posta.example/posta?yaz=mailto%3Asatis%40%C3%B6rnek.com%3Fsubject%3DFiyat+teklifi\""), 1);
    EXPECT_FALSE(dosyaVar(dosya));
}

}  // namespace
}  // namespace kavlen::test::sahte
