// A small blocking HTTP client for the wizard tests: every header is the test's own choice.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace kavlen::test {

struct HamYanit {
    int durum = 0;  // 0: no reply (connection failed or closed)
    std::map<std::string, std::string> basliklar;  // names in lower case
    std::string govde;
    bool baglantiKapandi = false;  // the server closed the connection after the reply
    std::string baslik(const std::string& ad) const {
        auto it = basliklar.find(ad);
        return it == basliklar.end() ? std::string() : it->second;
    }
};

struct HamIstek {
    std::string yontem = "GET";
    std::string hedef = "/";
    std::string host;  // empty: "127.0.0.1:PORT"
    std::vector<std::pair<std::string, std::string>> basliklar;
    std::string govde;
};

// One request on its own connection.
HamYanit istekGonder(int port, const HamIstek& istek);
// Several requests one after another on one keep-alive connection.
std::vector<HamYanit> sirayla(int port, const std::vector<HamIstek>& istekler);
// POST of an operation with the token; the reply body parsed is left to the caller.
HamYanit islemGonder(int port, const std::string& jeton, const std::string& ad, const std::string& govde = "{}");
// The page as the window the program opened gets it: `istek` with the one-time key added to
// its target, the redirect it gets followed with the cookie it was given (left in `cerez`,
// as "name=value", when asked for). A reply other than the redirect is returned as it came.
HamYanit sayfaAl(int port, HamIstek istek, const std::string& anahtar, std::string* cerez = nullptr);
// The same for a whole address "http://127.0.0.1:PORT/...?giris=KEY" as the window gets it.
HamYanit adresiAc(const std::string& adres, std::string* cerez = nullptr);
// The port of such an address; 0 for anything else.
int adresinPortu(const std::string& adres);
// The page's token: the value of the script constant JETON.
std::string sayfadakiJeton(const std::string& sayfa);

}  // namespace kavlen::test
