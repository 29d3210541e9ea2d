// Modes (first argument):
//   argumanlar ...        the remaining arguments as a JSON array
//   ortam AD...           {"AD": [values of every entry named AD regardless of case]}
//   klasor                the working folder
//   kopya                 standard input to standard output
//   iki                   "cikti" on standard output, "hata" on standard error
//   cikis N               exit code N
//   uyu                   sleeps for ten minutes
//   isaret YOL            writes and holds a marker (TutulanIsaret) at YOL, prints
//                         "tutuluyor", then sleeps for ten minutes
//   dinle [PORT]          listens on a loopback port (PORT, else one the system gives),
//                         prints it, ends on "dur"
//   ebeveyn 0|1           starts "dinle" as its child (with or without the owner bond)
//                         from a thread that ends, prints the child's port, then sleeps
#include <utility>  // before Asio: its headers use std::exchange without it
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <thread>

#include "core/isaret.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "yardimci.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace kavlen;

namespace {

std::string oncesi(const std::string& g) {
    auto e = g.find('=', 1);
    return g.substr(0, e);
}

[[noreturn]] void dinle(unsigned short port = 0) {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::printf("%d\n", static_cast<int>(a.local_endpoint().port()));
    std::fflush(stdout);
    for (;;) {
        tcp::socket s(io);
        boost::system::error_code ec;
        a.accept(s, ec);
        if (ec) continue;
        char b[8] = {};
        std::size_t n = s.read_some(asio::buffer(b, 3), ec);
        if (n == 3 && std::string(b, 3) == "dur") std::_Exit(0);
    }
}

[[noreturn]] void ebeveyn(bool sahibiyle, const std::string& kendim) {
    std::shared_ptr<Surec> c;
    std::string hataMetni;
    // Started from a thread that ends at once: the child must not end with it.
    std::thread([&] {
        SurecAyar a;
        a.program = kendim;
        a.argumanlar = {"dinle"};
        a.ciktiYakala = true;
        a.sahibiyleOlsun = sahibiyle;
        auto r = surecBaslat(a);
        if (r) c = *r;
        else hataMetni = r.error().metin;
    }).join();
    if (!c) {
        std::fprintf(stderr, "%s\n", hataMetni.c_str());
        std::_Exit(2);
    }
    auto son = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (c->cikti().find('\n') == std::string::npos && std::chrono::steady_clock::now() < son)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("%s", c->cikti().c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    std::_Exit(0);
}

}  // namespace

int main() {
    ikiliKip();
    auto arg = yardimciArgumanlari();
    if (arg.empty()) return 100;
    const std::string kip = arg[0];
    if (kip == "argumanlar") {
        json j = json::array();
        for (std::size_t i = 1; i < arg.size(); ++i) j.push_back(arg[i]);
        std::printf("%s", jsonYaz(j).c_str());
    } else if (kip == "ortam") {
        json j = json::object();
        auto ort = yardimciOrtami();
        for (std::size_t i = 1; i < arg.size(); ++i) {
            json d = json::array();
            for (const auto& g : ort)
                if (esitHarfsiz(oncesi(g), arg[i])) d.push_back(g.substr(oncesi(g).size() + 1));
            j[arg[i]] = d;
        }
        std::printf("%s", jsonYaz(j).c_str());
    } else if (kip == "klasor") {
        std::printf("%s", yolMetni(std::filesystem::current_path()).c_str());
    } else if (kip == "kopya") {
        std::string s((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::cout << s;
    } else if (kip == "iki") {
        std::fprintf(stdout, "cikti");
        std::fflush(stdout);
        std::fprintf(stderr, "hata");
    } else if (kip == "cikis" && arg.size() > 1) {
        return std::stoi(arg[1]);
    } else if (kip == "uyu") {
        std::this_thread::sleep_for(std::chrono::minutes(10));
    } else if (kip == "isaret" && arg.size() > 1) {
        auto i = TutulanIsaret::yaz(arg[1], "x");
        std::printf("%s\n", i ? "tutuluyor" : "yazilamadi");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(10));
    } else if (kip == "dinle") {
        dinle(arg.size() > 1 ? static_cast<unsigned short>(std::stoi(arg[1])) : 0);
    } else if (kip == "ebeveyn" && arg.size() > 1) {
        auto kendim = programYolu();
        ebeveyn(arg[1] == "1", kendim ? *kendim : std::string());
    } else {
        return 101;
    }
    std::fflush(stdout);
    return 0;
}
