#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace kavlen::test {

// A temporary folder removed with everything in it at the end of the test.
// Polls `kosul` every `adim` until it holds or `sure` has passed; for states that
// give no signal to wait on (another process, the file system, a window).
bool bekleKadar(const std::function<bool()>& kosul, std::chrono::milliseconds sure,
                std::chrono::milliseconds adim = std::chrono::milliseconds(10));

class GeciciKlasor {
public:
    explicit GeciciKlasor(std::string_view ek = "");
    ~GeciciKlasor();
    const std::string& yol() const { return yol_; }

private:
    std::string yol_;
};

}  // namespace kavlen::test
