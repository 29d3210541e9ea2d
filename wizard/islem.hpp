// One operation of the wizard, as its dispatcher finds it by name.
#pragma once
#include <functional>
#include <string>

#include "core/json.hpp"

namespace kavlen {

struct SihirbazIslemi {
    std::string ad;              // the request path without slashes: "kiosk"
    bool servisGerekli = false;  // only behind an open service login
    // Takes the decoded request object and returns the reply object ({"ok": ..., "mesaj": ...}).
    std::function<json(const json& istek)> isle;
};

}  // namespace kavlen
