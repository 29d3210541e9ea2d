// What a page process in trouble costs the user: a page that only hangs keeps its state (a
// sale in progress) and the user is asked only after it stayed unanswered for a while; a page
// process that died is reloaded, but not without end. Portable; the caller gives the time.
#pragma once
#include <chrono>
#include <deque>
#include <optional>

namespace kavlen {

class SayfaSagligi {
public:
    using Saat = std::chrono::steady_clock::time_point;
    enum class Eylem {
        bekle,         // nothing to do yet
        sor,           // ask the user: wait or reload
        yenidenYukle,  // the page comes back
        hataSayfasi,   // too many deaths: an error page with a reload button instead
    };

    // The runtime repeats its "unresponsive" report every few seconds while the page hangs;
    // a gap longer than this between reports means it answered in between.
    static constexpr std::chrono::seconds yanitsizAraligi{15};
    // How long a page must stay unanswered before the user is asked.
    static constexpr std::chrono::seconds sormaSuresi{30};
    // At most this many reloads after deaths within the window below.
    static constexpr int yenidenYuklemeSiniri = 3;
    static constexpr std::chrono::minutes yenidenYuklemePenceresi{5};

    // The page did not answer: `sor` once the hang has lasted sormaSuresi, then not again for
    // the same hang.
    Eylem yanitsiz(Saat simdi);
    // The user chose to wait: asked again only after another full sormaSuresi of hanging.
    void beklemeSecildi(Saat simdi);
    // The page's process ended. Deaths stay counted for the whole window of time, also past
    // an error page the user reloaded: a page that keeps dying gets the error page again.
    Eylem oldu(Saat simdi);

private:
    std::optional<Saat> yanitsizBasi_, sonYanitsiz_;
    bool soruldu_ = false;
    std::deque<Saat> olumler_;
};

}  // namespace kavlen
