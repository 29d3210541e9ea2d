// What the diagnostic archive asks of the embedded web view's runtime.
#pragma once
#include <string>
#include <vector>

namespace kavlen {

struct Yerler;

// The runtime's version as it reports it, or a sentence saying that there is none.
std::string gomuluSurum(const Yerler& y);
// The runtime's own crash-report folders under the data folder that exist now.
std::vector<std::string> gomuluCokmeKlasorleri(const Yerler& y);

}  // namespace kavlen
