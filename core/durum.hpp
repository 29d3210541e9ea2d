// The persisted state file (durum.json).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

struct Durum {
    std::string ServisBitis;
    std::string SonGuncelleme;
    std::optional<bool> Kiosk;
    // "tam_ekran", an older key carried through unchanged; nothing reads or sets it (the window's
    // start-in-full-screen choice is TamEkrBaslat).
    std::optional<bool> EskiTamEkran;
    std::optional<bool> TamEkrBaslat;
    long long Port = 0;
    // The version that ran last (a start under another one copies the data first), and an
    // update that failed to start and was undone: it is not installed again.
    std::string SonSurum;
    std::string ReddedilenSurum;
    bool operator==(const Durum&) const = default;
};

std::string durumDosyasi();
std::string durumMetni(const Durum& d);
Durum durumCoz(std::string_view metin);
Durum durumOku();
// While one lives on a thread, durumOku there reads the file once and answers the later calls
// from that reading (a write through durumYaz or durumGuncelle on the thread replaces it): one
// request of the wizard reads the state file at most once.
class DurumOkumaKapsami {
public:
    DurumOkumaKapsami();
    ~DurumOkumaKapsami();
    DurumOkumaKapsami(const DurumOkumaKapsami&) = delete;
    DurumOkumaKapsami& operator=(const DurumOkumaKapsami&) = delete;
};
Sonuc<void> durumYaz(const Durum& d);
// Read, change and write back under durumKilidi and a lock file shared with other processes.
Sonuc<void> durumGuncelle(const std::function<void(Durum&)>& degisiklik);

}  // namespace kavlen
