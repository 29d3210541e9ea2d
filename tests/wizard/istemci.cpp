/*
 * Sends hand-made HTTP/1.1 requests to a port on the loopback address and returns the replies as
 * plain structs. One connection and one read buffer are carried through a list of requests, and
 * the single-request helpers are that same path with a list of one. Opening a page adds a step:
 * the key goes into the target, and the 303 that answers it is followed with its cookie on a new
 * connection. A failed connection, write or read is not thrown but shows as status 0.
 */
#include "istemci.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <regex>

namespace kavlen::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto istemciSuresi = std::chrono::seconds(30);

HamYanit tekIstek(beast::tcp_stream& akis, beast::flat_buffer& tampon, int port, const HamIstek& i) {
    HamYanit y;
    http::request<http::string_body> r;
    r.method_string(i.yontem);
    r.target(i.hedef);
    r.version(11);
    r.set(http::field::host, i.host.empty() ? "127.0.0.1:" + std::to_string(port) : i.host);
    // set replaces a header of the same name, so a "Host" in the list overrides the one above and
    // a repeated name keeps its last value.
    for (const auto& [a, d] : i.basliklar) r.set(a, d);
    r.body() = i.govde;
    // Adds the Content-Length. An empty POST or PUT needs it too, as "Content-Length: 0".
    if (!i.govde.empty() || i.yontem == "POST" || i.yontem == "PUT") r.prepare_payload();
    beast::error_code ec;
    // The stream's deadline holds for asynchronous operations only: a port that another
    // program took over since, and that never answers, must not hold the test for good.
    auto bekle = [&](auto&& baslat) {
        ec = {};
        akis.expires_after(istemciSuresi);
        baslat([&](beast::error_code e, std::size_t) { ec = e; });
        auto& ioc = static_cast<asio::io_context&>(akis.get_executor().context());
        // An io_context that has run out of work stays stopped; without the restart the next run
        // would return at once and the operation would never be carried out.
        ioc.restart();
        ioc.run();
    };
    bekle([&](auto f) { http::async_write(akis, r, f); });
    if (ec) return y;
    http::response_parser<http::string_body> p;
    p.body_limit(64 << 20);
    // The reply to a HEAD may state a length but has no body, and the parser would otherwise wait
    // for one.
    if (i.yontem == "HEAD") p.skip(true);
    bekle([&](auto f) { http::async_read(akis, tampon, p, f); });
    if (ec) return y;
    auto& m = p.get();
    y.durum = static_cast<int>(m.result_int());
    for (const auto& f : m) {
        std::string ad(f.name_string());
        for (auto& c : ad) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        y.basliklar[ad] = std::string(f.value());
    }
    y.govde = m.body();
    y.baglantiKapandi = !m.keep_alive();
    return y;
}

}  // namespace

std::vector<HamYanit> sirayla(int port, const std::vector<HamIstek>& istekler) {
    std::vector<HamYanit> o;
    asio::io_context ioc;
    beast::tcp_stream akis(ioc);
    beast::error_code ec;
    akis.expires_after(istemciSuresi);
    akis.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                       [&](beast::error_code e) { ec = e; });
    ioc.run();
    // One empty reply for each request, so callers may index the result or take its front even
    // when the connection failed.
    if (ec) return std::vector<HamYanit>(istekler.size());
    beast::flat_buffer tampon;
    for (const auto& i : istekler) o.push_back(tekIstek(akis, tampon, port, i));
    return o;
}

HamYanit istekGonder(int port, const HamIstek& istek) { return sirayla(port, {istek}).front(); }

HamYanit islemGonder(int port, const std::string& jeton, const std::string& ad, const std::string& govde) {
    HamIstek i;
    i.yontem = "POST";
    i.hedef = "/" + ad;
    i.basliklar = {{"X-Jeton", jeton}, {"Content-Type", "application/json"}};
    i.govde = govde;
    return istekGonder(port, i);
}

namespace {

HamYanit yonlendirmeyiIzle(int port, HamIstek istek, std::string* cerez) {
    HamYanit ilk = istekGonder(port, istek);
    if (ilk.durum != 303) return ilk;
    std::string c = ilk.baslik("set-cookie");
    // Keeps "name=value" and drops the attributes. Without a semicolon find gives npos and the
    // whole text stays.
    c = c.substr(0, c.find(';'));
    if (cerez) *cerez = c;
    istek.hedef = ilk.baslik("location");
    if (!c.empty()) istek.basliklar.emplace_back("Cookie", c);
    return istekGonder(port, istek);
}

}  // namespace

HamYanit sayfaAl(int port, HamIstek istek, const std::string& anahtar, std::string* cerez) {
    // "/" becomes "/?giris=KEY", and "/?a=1" becomes "/?a=1&giris=KEY".
    istek.hedef += (istek.hedef.find('?') == std::string::npos ? "?giris=" : "&giris=") + anahtar;
    return yonlendirmeyiIzle(port, std::move(istek), cerez);
}

int adresinPortu(const std::string& adres) {
    std::smatch m;
    static const std::regex r("^http://127\\.0\\.0\\.1:([0-9]+)(/.*)$");
    return std::regex_match(adres, m, r) ? std::stoi(m[1].str()) : 0;
}

HamYanit adresiAc(const std::string& adres, std::string* cerez) {
    const int port = adresinPortu(adres);
    if (port == 0) return {};
    HamIstek i;
    i.hedef = adres.substr(adres.find('/', 7));
    return yonlendirmeyiIzle(port, std::move(i), cerez);
}

std::string sayfadakiJeton(const std::string& sayfa) {
    std::smatch m;
    static const std::regex r("JETON\\s*=\\s*\"([A-Za-z0-9_-]*)\"");
    return std::regex_search(sayfa, m, r) ? m[1].str() : std::string();
}

}  // namespace kavlen::test
