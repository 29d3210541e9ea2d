// Counts the calls in progress on a device handle, so the handle is closed only once none is
// left on it: a closed handle's value can be handed out again at once, to another device.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kavlen {

class TutamakKullanimi {
public:
    // Before a call on the handle; false once closing has begun.
    bool gir() {
        std::lock_guard l(m_);
        if (kapali_.load()) return false;
        ++aktif_;
        return true;
    }
    void cik() {
        std::lock_guard l(m_);
        if (--aktif_ == 0) cv_.notify_all();
    }
    bool kapali() const { return kapali_.load(); }
    // Starts closing (false when it had begun already), then waits until no call is left or
    // `sinir` has passed, calling `durtu` (to cancel a waiting call) every `adim`.
    bool kapat(std::chrono::milliseconds sinir, std::chrono::milliseconds adim, const std::function<void()>& durtu) {
        std::unique_lock l(m_);
        if (kapali_.exchange(true)) return false;
        auto son = std::chrono::steady_clock::now() + sinir;
        while (aktif_ > 0 && std::chrono::steady_clock::now() < son) {
            if (durtu) durtu();
            cv_.wait_for(l, adim, [&] { return aktif_ == 0; });
        }
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::atomic<bool> kapali_{false};
    int aktif_ = 0;
};

}  // namespace kavlen
