// The wizard's service operations behind the technician's login. Each takes the decoded
// request object and returns the reply object ({"ok": ..., "mesaj": ...}).
#pragma once
#include <string>

#include "core/hata.hpp"
#include "core/json.hpp"

namespace kavlen {

json servisGirisIslemi(const json& istek);
json servisCikisIslemi(const json& istek);
json yedekIslemi(const json& istek);
json kioskIslemi(const json& istek);
json gunluklerIslemi(const json& istek);
json vtDenetleIslemi(const json& istek);
json veriAktarIslemi(const json& istek);

// Copies a file so that `hedef` is either left as it was or replaced by the complete copy
// (through `hedef` + ".kopya" and a rename; the temporary file never outlives a failure).
Sonuc<void> dosyaKopyala(const std::string& kaynak, const std::string& hedef);

// Whether the product's main instance runs in another process. Where replacing a file that
// another process holds open succeeds silently, the import must not run beside it.
bool anaOrnekCalisiyor();

}  // namespace kavlen
