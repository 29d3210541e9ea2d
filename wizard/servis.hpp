// The wizard's service operations of the technician's panel. Each takes the decoded request
// object and returns the reply object ({"ok": ..., "mesaj": ...}); the login gate is the
// dispatcher's (Sihirbaz::islem), after the table below.
#pragma once
#include <string>
#include <vector>

#include "core/hata.hpp"
#include "core/json.hpp"
#include "wizard/islem.hpp"

namespace kavlen {

struct Yerler;

// The operations of the panel by name, and which of them need an open service login.
std::vector<SihirbazIslemi> servisIslemleri(const Yerler& y);

json servisGirisIslemi(const Yerler& y, const json& istek);
json servisCikisIslemi(const json& istek);
json yedekIslemi(const Yerler& y, const json& istek);
json kioskIslemi(const json& istek);
json gunluklerIslemi(const Yerler& y, const json& istek);
json vtDenetleIslemi(const json& istek);
json veriAktarIslemi(const Yerler& y, const json& istek);
// Writes the diagnostic archive to its default place; the reply names the file ("yol").
json taniIslemi(const Yerler& y, const json& istek);
// Switches the start at login: "acik" true or false; the reply's "oturum_acilisinda" is the state read back.
json acilisIslemi(const json& istek);
// The running and the previous version, and the last return to a previous version.
json surumDurumuIslemi(const Yerler& y, const json& istek);
// Back to the previous version (confirmed with "onay"; "veri_geri" restores the data copy).
json oncekiSurumIslemi(const Yerler& y, const json& istek);

// Copies a file so that `hedef` is either left as it was or replaced by the complete copy
// (through `hedef` + ".kopya" and a rename; the temporary file never outlives a failure).
Sonuc<void> dosyaKopyala(const std::string& kaynak, const std::string& hedef);

// Whether the product's main instance runs in another process. Where replacing a file that
// another process holds open succeeds silently, the import must not run beside it.
bool anaOrnekCalisiyor();

}  // namespace kavlen
