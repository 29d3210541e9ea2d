// Log streaks: a failure that repeats is written once and counted.
#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "core/gunluk.hpp"

namespace kavlen {

// A failure that repeats: the first line of a streak is written at once, the repeats are only
// counted, and the count is written once when the streak ends (another message, `sessizlik`
// without a repeat, or bitir).
class GunlukSerisi {
public:
    explicit GunlukSerisi(std::chrono::milliseconds sessizlik);
    ~GunlukSerisi();
    GunlukSerisi(const GunlukSerisi&) = delete;
    GunlukSerisi& operator=(const GunlukSerisi&) = delete;

    void yaz(std::string_view mesaj);
    template <class... A>
    void yaz(std::string_view bicim, A&&... degerler) {
        yaz(std::string_view(bicimle(bicim, {GunlukDeger(std::forward<A>(degerler))...})));
    }
    // Ends the streak when it has been quiet for `sessizlik`.
    void yokla();
    void bitir();

private:
    void bitirKilitli();
    std::mutex m_;
    std::chrono::milliseconds sessizlik_;
    std::string mesaj_;
    long long sayi_ = 0;
    std::chrono::steady_clock::time_point son_{};
};

}  // namespace kavlen
