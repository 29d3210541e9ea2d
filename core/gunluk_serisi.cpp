#include "core/gunluk_serisi.hpp"

namespace kavlen {

GunlukSerisi::GunlukSerisi(std::chrono::milliseconds sessizlik) : sessizlik_(sessizlik) {}

GunlukSerisi::~GunlukSerisi() { bitir(); }

void GunlukSerisi::yaz(std::string_view mesaj) {
    auto simdi = std::chrono::steady_clock::now();
    std::lock_guard l(m_);
    if (sayi_ > 0 && mesaj == mesaj_ && simdi - son_ <= sessizlik_) {
        ++sayi_;
        son_ = simdi;
        return;
    }
    bitirKilitli();
    mesaj_ = mesaj;
    sayi_ = 1;
    son_ = simdi;
    gunlukYaz(mesaj);
}

void GunlukSerisi::yokla() {
    std::lock_guard l(m_);
    if (sayi_ > 0 && std::chrono::steady_clock::now() - son_ > sessizlik_) bitirKilitli();
}

void GunlukSerisi::bitir() {
    std::lock_guard l(m_);
    bitirKilitli();
}

void GunlukSerisi::bitirKilitli() {
    if (sayi_ > 1) gunlukYaz(bicimle("art arda %d kez: %s", {sayi_, mesaj_}));
    sayi_ = 0;
    mesaj_.clear();
}

}  // namespace kavlen
