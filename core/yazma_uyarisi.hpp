// Write failures of the data folder as the person is told of them: when a failure starts, and
// again while it lasts, since a warning seen once is soon forgotten while nothing is saved.
#pragma once
#include <chrono>
#include <mutex>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

struct Yerler;

// One kind of write (the state file, the log, the folder check).
class YazmaUyarisi {
public:
    // A write of this kind failed: true when the person is to be told now (the first failure of
    // a streak, or the first after yazmaUyarisiYinelemesi since the last telling).
    bool basarisiz();
    // A write of this kind worked: the streak is over, the next failure is told at once.
    void basarili();
    void unut() { basarili(); }

private:
    std::mutex m_;
    bool suruyor_ = false;
    std::chrono::steady_clock::time_point soylendi_{};
};

// How long a lasting failure stays untold after it was told; 10 minutes in the program.
std::chrono::milliseconds yazmaUyarisiYinelemesi();
// Sets it (tests) and returns the previous value.
std::chrono::milliseconds yazmaUyarisiYinelemesiAyarla(std::chrono::milliseconds yeni);

// Writes and removes a small file in the data folder: whether it still takes writes (a full
// disk, a folder or disk that became read-only).
Sonuc<void> veriKlasoruYazilabilir(const Yerler& y);
// One check of the folder: a failure is told through kayitHatasiBildirici as yazmaUyarisi allows.
void veriKlasoruDenetle(const Yerler& y);
// Checks the folder every `aralik` on a background task, for the whole run.
void veriKlasoruIzleyicisiBaslat(const Yerler& y, std::chrono::milliseconds aralik = std::chrono::minutes(1));
// Forgets a failure of the check that was told (tests; kayitHatalariniUnut).
void veriDenetiminiUnut();
// The text the person reads for a failed check.
std::string veriYazilamiyorMetni(const Hata& h);

}  // namespace kavlen
