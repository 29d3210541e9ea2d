// The scale table shared by the platform enumerations, and the scale adapter.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/seri.hpp"

namespace kavlen {

// One scale as found by an enumeration.
struct hidAygit {
    std::string yol;  // device path
    std::string ad;   // description for the port chooser
    int girdiU = 0;   // input report length in bytes, 0 when unknown
};

// Guards the scale table; an enumeration holds it from its first probe to its last entry.
std::mutex& hidKilidi();
// Names the scales of one enumeration USB-TERAZI-1, -2, ... in order and stores them; older
// names that are not reused keep their entry. The caller holds hidKilidi.
std::vector<SeriBilgi> hidKaydet(const std::vector<hidAygit>& bulunan);
// Takes hidKilidi for the lookup.
std::optional<hidAygit> hidBul(const std::string& ad);

// Platform part of hidTeraziAc: opens the device as a report source.
Sonuc<std::shared_ptr<hidOkuyucu>> hidAygitAc(const hidAygit& a);

}  // namespace kavlen
