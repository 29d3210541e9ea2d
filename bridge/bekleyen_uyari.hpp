// A notice for the person at the window that the host has before a page is there to show it
// (the application's address changed at the start): each page of the run shows it over itself
// as its document starts, until the person closes it there.
#pragma once
#include <optional>
#include <string>

namespace kavlen {

struct BekleyenUyari {
    long long no = 0;  // tells a later notice from the one a page closed
    std::string metin;
};

// Puts a notice up, in the place of one still waiting.
void uyariBirak(std::string metin);
// The notice waiting, if any.
std::optional<BekleyenUyari> bekleyenUyari();
// The notice with that number was closed in the page (or shown otherwise): it is not shown again.
void uyariKapandi(long long no);

}  // namespace kavlen
