// Crash capture: a crash of this process leaves a file in the crash folder of the data folder
// (a backtrace and the memory map on POSIX, a minidump and a short stack text on Windows), and
// the next start reports it in the program log.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace kavlen {

// How many crashes the folder keeps; older ones are removed at start.
inline constexpr int cokmeSaklananSayi = 5;

struct Yerler;

// The list of crash files not yet reported, one name a line, in the crash folder
// (Yerler::cokmeKlasoru).
std::string cokmeBildirimDosyasi(const Yerler& y);

// Installs the handlers of this platform; once, after the data folder is ready. The crash
// folder is made here so that the handler only has to create its file.
void cokmeYakalamaKur(const Yerler& y);

// Logs "önceki çalışma çöktü: <file>" for each crash left since the last report, then keeps
// only the newest cokmeSaklananSayi crashes.
void oncekiCokmeleriBildir(const Yerler& y);

// The crash files in the folder, oldest first (paths).
std::vector<std::string> cokmeDosyalari(const Yerler& y);
// The name of the newest crash file, or empty.
std::string sonCokme(const Yerler& y);
// The same for the crash folder's path. The folder is listed again only when it looks changed
// (a crash file made or removed changes the folder's own times).
std::string sonCokmeKlasorde(const std::string& klasor);

// The name of a crash file: local time, product and version, process number and extension,
// "20251231-235959-merox-6.2.0-1234.txt", so that name order is time order.
std::string cokmeDosyaAdi(std::chrono::system_clock::time_point t, long long surecNo, const std::string& uzanti);

// This process's number, as crash file names carry it.
long long surecKimligi();

// Removes all but the newest `kalan` crashes; the files of one crash share their name up to
// the extension.
void eskiCokmeleriSil(const Yerler& y, int kalan = cokmeSaklananSayi);

}  // namespace kavlen
