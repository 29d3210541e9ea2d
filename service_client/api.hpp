// Requests to the vendor service, device information and identity.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "core/hata.hpp"
#include "core/json.hpp"

namespace kavlen {

struct Yerler;

// Posts `istek` as JSON to the vendor service address of `y` followed by `apiYolu`. Any JSON object
// in the reply is returned whatever the status (callers judge it by "ok"); maintenance, no
// connection and replies without a JSON object are errors meant for the user, naming the
// cause and the address tried.
Sonuc<json> api(const Yerler& y, const std::string& apiYolu, const json& istek);
// The time limit of one request, 25 s; tests shorten it.
void apiSuresiAyarla(std::chrono::milliseconds sure);

// Device information sent with update requests; a fresh object per call.
json cihazBilgisi();

// "WIN-"/"LNX-" and 60 lower-case hex digits; computed once per process, safe from any thread.
std::string donanimKimligi();

// The operating system's caption, at most 70 bytes, followed by " x64"; asked anew each call.
std::string isletimAdi();

// The computer's host name as the system reports it; empty when it cannot be read.
std::string makineAdi();

// Runs a console program found on the search path, hidden, and returns its standard output
// trimmed, or "" when it cannot start, fails or is still running after `sinir`.
inline constexpr std::chrono::seconds komutSiniri{30};
std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar,
                       std::chrono::milliseconds sinir = komutSiniri);

// ---- pieces of the identity, exposed for tests -----------------------------------------

// The two system values the identity is made of, as read from the system; either may be empty.
struct DonanimKaynaklari {
    std::string makineKimligi;  // MachineGuid / machine-id
    std::string sistemUuid;     // the SMBIOS system UUID as reported
};
DonanimKaynaklari donanimKaynaklari();

// The identity from its sources: the UUID counts only when it is no placeholder (all F or all
// 0 in its first eight characters); with neither source the host name stands alone.
std::string donanimKimligiHesapla(const std::string& onek, const DonanimKaynaklari& k, const std::string& makine);

// The value of MachineGuid in the output of "reg query"; empty when it has none.
std::string makineGuidAyikla(const std::string& regCiktisi);

// Caption cut to at most 70 bytes (never inside a UTF-8 sequence) with " x64" appended;
// "Windows" stands for an empty caption on Windows, "Linux" elsewhere.
std::string isletimAdiBicimle(const std::string& baslik);

// Tests point the files read on Linux (/etc/machine-id, /etc/os-release, the DMI UUID) at a
// folder of their own; "" restores the real root.
void sistemKokuAyarla(const std::string& kok);

}  // namespace kavlen
