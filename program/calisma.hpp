// The start-up and the two runs of a product; each run returns when the application window
// has closed, with the exit code: 0 when the user closed it, 1 when the run failed (the user
// has been told and the log says why).
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "core/esz.hpp"

namespace kavlen {

struct Yerler;

// The start-up sequence over the arguments after the program name; returns the exit code.
int giris(std::vector<std::string> argumanlar);

int yerelCalistir(const Yerler& y);

// The watcher that keeps the local server alive during a run: the end of our PHP process
// wakes it; every yoklamaAraligi it asks the router over HTTP, and a server that leaves
// enCokYanitsiz questions in a row unanswered for yanitSuresi each is started again (PHP
// serves one request at a time: a long page of the application may delay one answer). A
// server that keeps dying is started again at most once per enAzAralik. A streak of restarts
// is logged with its cause when it begins, and with its count once a started server has
// stayed up for `sakinlik` (or the run ends).
struct IzleyiciAyari {
    std::chrono::milliseconds enAzAralik = std::chrono::seconds(2);
    std::chrono::milliseconds yoklamaAraligi = std::chrono::seconds(2);
    std::chrono::milliseconds yanitSuresi = std::chrono::seconds(5);
    int enCokYanitsiz = 4;
    std::chrono::milliseconds sakinlik = std::chrono::seconds(10);
};
void yenidenBaslatmaIzleyicisi(const Sinyal& dur, const IzleyiciAyari& ayar = {});
int bulutCalistir(const Yerler& y);
// Opens a mail link's compose address from a second start: in the embedded window's page, or
// in the browser mode as another window of the running browser. While neither is there it
// waits up to `sabir` for the window; a link it cannot deliver is logged and told, never
// dropped silently. True when delivered.
bool postaTeslimEt(const Yerler& y, const std::string& adres, std::chrono::milliseconds sabir);

}  // namespace kavlen
