// An in-memory serial port: bytes handed to `ver` come out of Read, one chunk per call;
// `kop` makes the next Read fail as a lost device does.
#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/seri.hpp"

namespace kavlen::test {

class SahteSeri : public SeriPort {
public:
    // A Read without data returns 0 bytes after this, as a real port's time-out does.
    static constexpr auto okumaSuresi = std::chrono::milliseconds(250);

    explicit SahteSeri(bool yanki = false) : yanki_(yanki) {}

    void ver(std::string bayt) {
        std::lock_guard<std::mutex> k(m_);
        parcalar_.push_back(std::move(bayt));
        cv_.notify_all();
    }
    void kop(std::string neden) {
        std::lock_guard<std::mutex> k(m_);
        kopma_ = std::move(neden);
        cv_.notify_all();
    }
    void yazmaHatasi(std::string metin) {
        std::lock_guard<std::mutex> k(m_);
        yazmaHatasi_ = std::move(metin);
    }

    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        std::unique_lock<std::mutex> k(m_);
        cv_.wait_for(k, okumaSuresi, [&] { return kapali_ || !kopma_.empty() || !parcalar_.empty(); });
        if (kapali_) return hata("kapalı");
        if (!parcalar_.empty()) {
            std::string& p = parcalar_.front();
            std::size_t n = std::min(boyut, p.size());
            std::memcpy(tampon, p.data(), n);
            p.erase(0, n);
            if (p.empty()) parcalar_.pop_front();
            return n;
        }
        if (!kopma_.empty()) return hata(kopma_);
        return std::size_t{0};
    }

    Sonuc<std::size_t> Write(const char* veri, std::size_t boyut) override {
        std::lock_guard<std::mutex> k(m_);
        if (!yazmaHatasi_.empty()) return hata(yazmaHatasi_);
        yazilanlar_.emplace_back(veri, boyut);
        if (yanki_ && boyut) {
            parcalar_.emplace_back(veri, boyut);
            cv_.notify_all();
        }
        return boyut;
    }

    Sonuc<void> Close() override {
        std::lock_guard<std::mutex> k(m_);
        kapali_ = true;
        ++kapanma_;
        cv_.notify_all();
        return {};
    }

    std::vector<std::string> yazilanlar() {
        std::lock_guard<std::mutex> k(m_);
        return yazilanlar_;
    }
    int kapanma() {
        std::lock_guard<std::mutex> k(m_);
        return kapanma_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::string> parcalar_;
    std::vector<std::string> yazilanlar_;
    std::string kopma_, yazmaHatasi_;
    bool kapali_ = false;
    bool yanki_;
    int kapanma_ = 0;
};

}  // namespace kavlen::test
