// Helpers of the port and scale tests on every platform: reads with a deadline, a read that
// Close must end, and what the page receives from the dispatcher and the port readers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/seri.hpp"
#include "bridge/yerlesik.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

// Bytes from their values, for reports and raw data written in tables.
inline std::string baytlar(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s += static_cast<char>(x);
    return s;
}

// Reads until `tamam` holds for what has come (checked after each Read), within `sure`. Past
// it the test fails and the port is closed, which ends the read: a broken port fails the test
// instead of hanging it.
inline Sonuc<std::string> portOkuKadar(SeriPort& p, const std::function<bool(const std::string&)>& tamam,
                                       std::chrono::milliseconds sure, const char* yoksa = "Read did not return") {
    auto f = std::async(std::launch::async, [&]() -> Sonuc<std::string> {
        std::string o;
        do {
            char b[512];
            auto r = p.Read(b, sizeof b);
            if (!r) return std::unexpected(r.error());
            o.append(b, *r);
        } while (!tamam(o));
        return o;
    });
    if (f.wait_for(sure) != std::future_status::ready) {
        ADD_FAILURE() << yoksa;
        (void)p.Close();
    }
    return f.get();
}

// What one Read gives (a scale gives one line a Read).
inline Sonuc<std::string> birOkuma(SeriPort& p, std::chrono::milliseconds sure = std::chrono::seconds(3)) {
    return portOkuKadar(p, [](const std::string&) { return true; }, sure);
}

// At least `n` bytes.
inline Sonuc<std::string> portOku(SeriPort& p, std::size_t n, std::chrono::milliseconds sure = std::chrono::seconds(2)) {
    return portOkuKadar(p, [n](const std::string& o) { return o.size() >= n; }, sure);
}

// Up to and with the first line end.
inline Sonuc<std::string> satirOku(SeriPort& p, std::chrono::milliseconds sure = std::chrono::seconds(5)) {
    return portOkuKadar(p, [](const std::string& o) { return o.find('\n') != std::string::npos; }, sure,
                        "no line arrived");
}

// A Read with nothing to read is started and still waits after `bekleme`; then Close must end it
// within `sinir`. Returns what the Read returned.
inline Sonuc<std::size_t> kapatincaOkuma(SeriPort& p, std::chrono::milliseconds bekleme, std::chrono::milliseconds sinir) {
    auto f = std::async(std::launch::async, [&] {
        char b[512];
        return p.Read(b, sizeof b);
    });
    std::this_thread::sleep_for(bekleme);
    if (f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
        ADD_FAILURE() << "Read returned without data";
        return f.get();
    }
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.Close());
    // Far past the limit counts as never: the read is then left to ctest's time-out.
    EXPECT_EQ(f.wait_for(4 * sinir), std::future_status::ready) << "Close did not end the read";
    auto sure = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(sure, sinir) << std::chrono::duration_cast<std::chrono::milliseconds>(sure).count() << " ms";
    return f.get();
}

// What the page receives from the dispatcher and the port readers, in order, with a data
// folder of its own for the log the readers write. Every port still open is closed at the end.
class SayfaKaydi {
public:
    SayfaKaydi() {
        betikCalistiriciAyarla([this](const std::string& b) {
            static const std::string onEk = "window.__kavlenAl && window.__kavlenAl(";
            std::lock_guard l(m_);
            if (basliyor(b, onEk) && bitiyor(b, ")"))
                if (auto j = jsonCoz(std::string_view(b).substr(onEk.size(), b.size() - onEk.size() - 1)))
                    iletiler_.push_back(*j);
            cv_.notify_all();
        });
    }
    ~SayfaKaydi() {
        seriHepsiniKapat();
        betikCalistiriciAyarla(nullptr);
    }
    SayfaKaydi(const SayfaKaydi&) = delete;
    SayfaKaydi& operator=(const SayfaKaydi&) = delete;

    // Waits until `kosul` holds for the messages received so far.
    template <class F>
    bool bekle(F kosul, std::chrono::milliseconds sure = std::chrono::seconds(5)) {
        std::unique_lock l(m_);
        return cv_.wait_for(l, sure, [&] { return kosul(iletiler_); });
    }
    // Opens `port` as the page would, with request number `n`: the key of the open port, 0 when
    // the reply is an error, -1 when no reply came.
    long long portAc(const std::string& port, int n) {
        sayfaIletisi(json{{"t", "seri.ac"}, {"n", n}, {"port", port}, {"baud", 9600}}.dump(), {});
        long long k = -1;
        bekle([&](const std::vector<json>& v) {
            for (const auto& j : v)
                if (j.value("n", 0) == n) k = j.value("ok", false) ? j["veri"].get<long long>() : 0;
            return k >= 0;
        });
        return k;
    }
    std::vector<json> iletiler() {
        std::lock_guard l(m_);
        return iletiler_;
    }
    static int say(const std::vector<json>& v, const std::string& olay) {
        int n = 0;
        for (const auto& j : v) n += j.value("olay", "") == olay;
        return n;
    }
    std::string gunlukMetni() const { return veri_.gunlukMetni(); }

private:
    VeriKlasoru veri_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<json> iletiler_;
};

}  // namespace kavlen::test
