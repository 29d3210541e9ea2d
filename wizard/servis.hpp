// The wizard's service operations behind the technician's login. Each takes the decoded
// request object and returns the reply object ({"ok": ..., "mesaj": ...}).
#pragma once
#include "core/json.hpp"

namespace kavlen {

json servisGirisIslemi(const json& istek);
json servisCikisIslemi(const json& istek);
json yedekIslemi(const json& istek);
json kioskIslemi(const json& istek);
json gunluklerIslemi(const json& istek);
json vtDenetleIslemi(const json& istek);
json veriAktarIslemi(const json& istek);

}  // namespace kavlen
