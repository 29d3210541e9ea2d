#include "window/sayfa_sagligi.hpp"

namespace kavlen {

SayfaSagligi::Eylem SayfaSagligi::yanitsiz(Saat simdi) {
    if (!sonYanitsiz_ || simdi - *sonYanitsiz_ > yanitsizAraligi) {
        yanitsizBasi_ = simdi;
        soruldu_ = false;
    }
    sonYanitsiz_ = simdi;
    if (!soruldu_ && simdi - *yanitsizBasi_ >= sormaSuresi) {
        soruldu_ = true;
        return Eylem::sor;
    }
    return Eylem::bekle;
}

void SayfaSagligi::beklemeSecildi(Saat simdi) {
    yanitsizBasi_ = simdi;
    sonYanitsiz_ = simdi;
    soruldu_ = false;
}

SayfaSagligi::Eylem SayfaSagligi::oldu(Saat simdi) {
    // A new process: whatever hung before is over.
    yanitsizBasi_.reset();
    sonYanitsiz_.reset();
    soruldu_ = false;
    while (!olumler_.empty() && simdi - olumler_.front() >= yenidenYuklemePenceresi) olumler_.pop_front();
    if (static_cast<int>(olumler_.size()) >= yenidenYuklemeSiniri) return Eylem::hataSayfasi;
    olumler_.push_back(simdi);
    return Eylem::yenidenYukle;
}

}  // namespace kavlen
