// Page printing of the WebKitGTK window (yazdirma_linux.cpp).
#pragma once
#include <functional>
#include <memory>

#include "window/yazdirma.hpp"
#include "window/yerlesik_linux.hpp"

namespace kavlen {

// Measuring and printing the view that `gorunum` gives (null once the window is gone).
YazdirmaIlkelleri webkitYazdirmaIlkelleri(std::function<void*()> gorunum);
// Takes the view's print signal (window.print()) and serves the page's print requests with
// this window until sayfaYazdirmayiKaldir.
void yazdirmaBagla(const std::shared_ptr<gtkPenceresi>& p);

}  // namespace kavlen
