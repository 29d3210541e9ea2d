// Start and compose addresses of the hosted products, and the mail-link watcher.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace kavlen {

// The hosted start address: KAVLEN_BULUT_ADRES unchanged when set, else BulutAdres + Baslangic.
std::string bulutBaslangicAdresi();
// Escapes a query component: letters, digits, "-_.~" stay, space is "+", other bytes %XX.
std::string sorguKacis(std::string_view s);
// hosted address + "posta?yaz=" + the escaped link.
std::string postaYazAdresi(const std::string& taban, const std::string& baglanti);
// Reads the hand-off file `dosya` (a second instance's mail link) every `aralik`, deletes it,
// logs it and hands its compose address to `ac`.
void postaIzleyiciBaslat(const std::string& dosya, const std::string& taban,
                         std::function<void(const std::string& adres)> ac,
                         std::chrono::milliseconds aralik = std::chrono::seconds(1));
// The page script that loads `adres` in the open page.
std::string postaBetigi(const std::string& adres);

}  // namespace kavlen
