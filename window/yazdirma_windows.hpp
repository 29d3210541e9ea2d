// Page printing of the WebView2 window (yazdirma_windows.cpp).
#pragma once
#include <memory>
#include <string>

#include "window/yazdirma.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen {

YazdirmaIlkelleri webView2YazdirmaIlkelleri(std::weak_ptr<windowsPenceresi> pencere);
// The runtime's extra arguments for a window with these settings: with kiosk printing when
// window.print() is to print silently.
std::string webView2EkArgumanlari(const PencereAyar& ayar);
// Serves the page's print requests with this window until sayfaYazdirmayiKaldir.
void yazdirmaBagla(const std::shared_ptr<windowsPenceresi>& p);

}  // namespace kavlen
