// Authenticode signatures of downloaded programs.
#pragma once
#include <string>

namespace kavlen {

// Whether the file carries a valid Authenticode signature, chained to a trusted root, whose
// signer's certificate has the simple display name `imzaci` (e.g. "Microsoft Corporation").
// Always false where Authenticode cannot be checked, so a pinned signer is never waved through.
bool imzaciDogrula(const std::string& yol, const std::string& imzaci);

}  // namespace kavlen
