// What the two platforms' process objects share: the state their watcher threads fill in,
// and the waiting half of Surec over it. Only the surec_*.cpp files include this.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/surec.hpp"

namespace kavlen {

struct SurecDurumu {
    std::mutex m;
    std::condition_variable cv;
    bool bitti = false;  // the process has ended (on POSIX: reaped, so its pid may be reused now)
    bool tamam = false;  // ended and the output read (or given up on)
    bool ciktiBitti = true;
    int kod = -1;
    std::string cikti;

    // The output reader's two steps.
    void ciktiEkle(const char* b, std::size_t n) {
        std::lock_guard l(m);
        cikti.append(b, n);
    }
    void ciktiKapandi() {
        std::lock_guard l(m);
        ciktiBitti = true;
        cv.notify_all();
    }
    // The watcher's last step: the exit code is known; the output reader gets `artik` more.
    void sonlandi(std::unique_lock<std::mutex>& l, int cikisKodu, std::chrono::milliseconds artik) {
        kod = cikisKodu;
        bitti = true;
        cv.notify_all();
        cv.wait_for(l, artik, [&] { return ciktiBitti; });
        tamam = true;
        cv.notify_all();
    }
};

// D derives from SurecDurumu; the platform adds how to end the process and its id.
template <class D>
class BekleyenSurec : public Surec {
public:
    explicit BekleyenSurec(std::shared_ptr<D> p) : p_(std::move(p)) {}
    int bekle() override {
        std::unique_lock l(p_->m);
        p_->cv.wait(l, [&] { return p_->tamam; });
        return p_->kod;
    }
    std::optional<int> bekle(std::chrono::milliseconds sure) override {
        std::unique_lock l(p_->m);
        if (!p_->cv.wait_for(l, sure, [&] { return p_->tamam; })) return std::nullopt;
        return p_->kod;
    }
    bool bitti() override {
        std::lock_guard l(p_->m);
        return p_->bitti;
    }
    std::string cikti() override {
        std::lock_guard l(p_->m);
        return p_->cikti;
    }

protected:
    std::shared_ptr<D> p_;
};

}  // namespace kavlen
