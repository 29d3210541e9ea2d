// A hook: a slot for one function, set by the composition root (or a test) and called from
// any thread. The function is copied under the lock and called outside it, so a hook may set
// itself or another hook while it runs.
#pragma once
#include <functional>
#include <mutex>
#include <utility>

namespace kavlen {

template <class Imza>
class Kanca;

template <class D, class... A>
class Kanca<D(A...)> {
public:
    using Islev = std::function<D(A...)>;

    Kanca() = default;
    explicit Kanca(Islev varsayilan) : f_(std::move(varsayilan)) {}
    Kanca(const Kanca&) = delete;
    Kanca& operator=(const Kanca&) = delete;

    // Replaces the function; an empty one leaves the hook unset. Returns the previous one,
    // so a test can put it back.
    Islev ayarla(Islev f) {
        std::lock_guard l(m_);
        std::swap(f_, f);
        return f;
    }
    Islev al() const {
        std::lock_guard l(m_);
        return f_;
    }
    bool bagli() const {
        std::lock_guard l(m_);
        return static_cast<bool>(f_);
    }
    // Calls the function; an unset hook returns D{} (nothing for void).
    D operator()(A... a) const {
        Islev f = al();
        if (!f) {
            if constexpr (std::is_void_v<D>) return;
            else return D{};
        }
        return f(std::forward<A>(a)...);
    }

private:
    mutable std::mutex m_;
    Islev f_;
};

}  // namespace kavlen
