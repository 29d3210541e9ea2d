#include "core/arkaplan.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "core/ortam.hpp"

namespace kavlen {

Sonuc<void> arkaPlandaCalistir(std::string ad, std::function<void()> is) {
    try {
        std::thread([ad, is = std::move(is)] {
            try {
                is();
            } catch (const std::exception& e) {
                gunluk("%s: %s", ad, e.what());
            } catch (...) {
                gunluk("%s: bilinmeyen hata", ad);
            }
        }).detach();
    } catch (const std::system_error& e) {
        gunluk("%s başlatılamadı: %s", ad, e.what());
        return hata(e.what());
    }
    return {};
}

}  // namespace kavlen
