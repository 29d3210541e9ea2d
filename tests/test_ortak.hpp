#pragma once
#include <string>
#include <string_view>

namespace kavlen::test {

// A temporary folder removed with everything in it at the end of the test.
class GeciciKlasor {
public:
    explicit GeciciKlasor(std::string_view ek = "");
    ~GeciciKlasor();
    const std::string& yol() const { return yol_; }

private:
    std::string yol_;
};

}  // namespace kavlen::test
