// Page printing of the WebView2 window (yazdirma_windows.cpp).
#pragma once
#include <memory>

#include "window/yazdirma.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen {

YazdirmaIlkelleri webView2YazdirmaIlkelleri(std::weak_ptr<yerlesikPencere> pencere);
// Serves the page's print requests with this window until sayfaYazdirmayiKaldir.
void yazdirmaBagla(const std::shared_ptr<yerlesikPencere>& p);

}  // namespace kavlen
