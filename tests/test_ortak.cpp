// Shared test helpers.
#include "test_ortak.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "core/metin.hpp"

namespace kavlen::test {

bool bekleKadar(const std::function<bool()>& kosul, std::chrono::milliseconds sure, std::chrono::milliseconds adim) {
    auto son = std::chrono::steady_clock::now() + sure;
    while (!kosul()) {
        if (std::chrono::steady_clock::now() > son) return false;
        std::this_thread::sleep_for(adim);
    }
    return true;
}

GeciciKlasor::GeciciKlasor(std::string_view ek) {
    static std::atomic<int> sayac{0};
    std::random_device rd;
    auto ad = "kavlen-test-" + std::to_string(rd()) + "-" + std::to_string(sayac++) + std::string(ek);
    yol_ = yolMetni(std::filesystem::temp_directory_path() / kavlen::yol(ad));
    std::filesystem::create_directories(kavlen::yol(yol_));
}

GeciciKlasor::~GeciciKlasor() {
    std::error_code ec;
    std::filesystem::remove_all(kavlen::yol(yol_), ec);
}

}  // namespace kavlen::test
