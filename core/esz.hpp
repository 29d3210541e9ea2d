// Small synchronisation pieces: a one-shot signal, a one-slot queue whose send never
// blocks, and a bounded queue whose offers never wait.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace kavlen {

class Sinyal {
public:
    // Returns true for the call that fired it; later calls change nothing.
    bool ates() {
        std::lock_guard l(m_);
        if (atesli_) return false;
        atesli_ = true;
        cv_.notify_all();
        return true;
    }
    bool atesEdildi() const {
        std::lock_guard l(m_);
        return atesli_;
    }
    void bekle() const {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return atesli_; });
    }
    template <class R, class P>
    bool bekle(std::chrono::duration<R, P> sure) const {
        std::unique_lock l(m_);
        return cv_.wait_for(l, sure, [&] { return atesli_; });
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool atesli_ = false;
};

template <class T>
class SinirliKuyruk {
public:
    explicit SinirliKuyruk(std::size_t kapasite) : kapasite_(kapasite) {}
    // Never waits: false (value dropped) when the queue is full or closed.
    bool sun(T v) {
        std::lock_guard l(m_);
        if (kapali_ || q_.size() >= kapasite_) return false;
        q_.push_back(std::move(v));
        cv_.notify_one();
        return true;
    }
    std::optional<T> al() {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return !q_.empty() || kapali_; });
        return cikar();
    }
    template <class R, class P>
    std::optional<T> al(std::chrono::duration<R, P> sure) {
        std::unique_lock l(m_);
        cv_.wait_for(l, sure, [&] { return !q_.empty() || kapali_; });
        return cikar();
    }
    std::optional<T> dene() {
        std::lock_guard l(m_);
        return cikar();
    }
    // Wakes every waiter; values still queued can be taken.
    void kapat() {
        std::lock_guard l(m_);
        kapali_ = true;
        cv_.notify_all();
    }
    bool kapali() const {
        std::lock_guard l(m_);
        return kapali_;
    }
    std::size_t boyut() const {
        std::lock_guard l(m_);
        return q_.size();
    }

private:
    std::optional<T> cikar() {
        if (q_.empty()) return std::nullopt;
        T v = std::move(q_.front());
        q_.pop_front();
        return v;
    }
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<T> q_;
    std::size_t kapasite_;
    bool kapali_ = false;
};

// A queue of capacity one: a send never blocks and is dropped when the slot is full.
template <class T>
class TekYuva : public SinirliKuyruk<T> {
public:
    TekYuva() : SinirliKuyruk<T>(1) {}
    bool gonder(T v) { return this->sun(std::move(v)); }
};

}  // namespace kavlen
