// Work on a detached thread of its own, for tasks nobody waits for, and for results waited for
// later.
#pragma once
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/hata.hpp"

namespace kavlen {

// Starts `is` on a detached thread of its own (an idle one is reused). An exception that
// leaves `is` ends only that task and is logged as "<ad>: <text>". When no thread can be had, "<ad> başlatılamadı: <text>" is logged
// and the text returned, so the caller can undo what was waiting for the task.
Sonuc<void> arkaPlandaCalistir(std::string ad, std::function<void()> is);

// `f` on the pool; its result (or what it threw) comes out of the future's get. When no thread
// can be had, `f` runs on the thread that calls get.
template <class F>
std::future<std::invoke_result_t<F&>> arkaPlandaSonuc(std::string ad, F f) {
    using R = std::invoke_result_t<F&>;
    auto vaat = std::make_shared<std::promise<R>>();
    auto gelecek = vaat->get_future();
    if (arkaPlandaCalistir(std::move(ad), [vaat, f]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    f();
                    vaat->set_value();
                } else {
                    vaat->set_value(f());
                }
            } catch (...) {
                vaat->set_exception(std::current_exception());
            }
        }))
        return gelecek;
    return std::async(std::launch::deferred, std::move(f));
}

}  // namespace kavlen
