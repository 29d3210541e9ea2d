#include "core/arkaplan.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/ortam.hpp"

namespace kavlen {
namespace {

// Threads that finished a task wait a while for the next one: starting a thread per page
// message cost more than the message itself. Every task still gets a thread of its own at once
// (a new one when none is idle), so a task that blocks never holds up another.
constexpr auto bostaBekleme = std::chrono::seconds(10);

struct Gorev {
    std::string ad;
    std::function<void()> is;
};

struct Havuz {
    std::mutex kilit;
    std::condition_variable uyan;
    std::deque<Gorev> kuyruk;
    std::size_t bosta = 0;  // threads waiting for a task
};

// Never destroyed: idle threads may still wait on it while the process ends.
Havuz& havuz() {
    static Havuz* h = new Havuz;
    return *h;
}

void calistir(Gorev& g) {
    try {
        g.is();
    } catch (const std::exception& e) {
        gunluk("%s: %s", g.ad, e.what());
    } catch (...) {
        gunluk("%s: bilinmeyen hata", g.ad);
    }
}

void isci() {
    Havuz& h = havuz();
    std::unique_lock<std::mutex> kl(h.kilit);
    for (;;) {
        if (h.kuyruk.empty()) {
            ++h.bosta;
            const bool var = h.uyan.wait_for(kl, bostaBekleme, [&] { return !h.kuyruk.empty(); });
            --h.bosta;
            if (!var) return;
        }
        Gorev g = std::move(h.kuyruk.front());
        h.kuyruk.pop_front();
        kl.unlock();
        calistir(g);
        g = {};  // the task's captures go outside the lock
        kl.lock();
    }
}

}  // namespace

Sonuc<void> arkaPlandaCalistir(std::string ad, std::function<void()> is) {
    Havuz& h = havuz();
    std::unique_lock<std::mutex> kl(h.kilit);
    h.kuyruk.push_back({ad, std::move(is)});
    if (h.bosta >= h.kuyruk.size()) {
        h.uyan.notify_one();
        return {};
    }
    try {
        std::thread(isci).detach();
    } catch (const std::system_error& e) {
        h.kuyruk.pop_back();
        kl.unlock();
        gunluk("%s başlatılamadı: %s", ad, e.what());
        return hata(e.what());
    }
    return {};
}

}  // namespace kavlen
