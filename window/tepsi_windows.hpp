// The notification-area record and its fixed-array copy.
// Included only by *_windows.cpp; handles are opaque here.
#pragma once
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/kanca.hpp"
#include "window/test_kancalari.hpp"

namespace kavlen {

// NOTIFYICONDATAW as the shell reads it on x64.
struct notifyIconData {
    std::uint32_t Boyut;
    void* Hwnd;  // HWND
    std::uint32_t Kimlik;
    std::uint32_t Bayrak;
    std::uint32_t GeriCagriMesaj;
    void* Ikon;  // HICON
    char16_t Ipucu[128];
    std::uint32_t Durum;
    std::uint32_t DurumM;
    char16_t Bilgi[256];
    std::uint32_t SurumVeyaSure;
    char16_t BilgiBaslik[64];
    std::uint32_t BilgiBayrak;
    std::uint8_t Guid[16];
    void* BalonIkon;  // HICON
};
inline constexpr std::size_t notifyIconDataBoyutu = 976;
static_assert(sizeof(notifyIconData) == notifyIconDataBoyutu);

// Fills `dizi` with `metin` in UTF-16 and a terminating NUL, cut to fit; a text holding a
// NUL character copies nothing.
void utf16Kopyala(std::span<char16_t> dizi, std::string_view metin);

struct windowsPenceresi;
// The message the shell broadcasts when the taskbar was created again (Explorer restarted).
unsigned tepsiYenidenMesaji();
// After that broadcast: adds the icon again when the window wants one.
void tepsiYenidenEkle(windowsPenceresi& p);
// Whether the shell holds the window's icon now (a refused add is retried meanwhile).
bool tepsiSimgesiVar(const windowsPenceresi& p);

}  // namespace kavlen

namespace kavlen::test {

// One shell call of the tray: the command (NIM_*), the record passed and the shell's answer.
struct TepsiCagrisi {
    std::uint32_t islem;
    notifyIconData veri;
    bool sonuc;
};
// While set, gets every tray shell call after the shell has answered.
extern Kanca<void(const TepsiCagrisi&)> tepsiKancasi;
// While set, replaces the tray menu's tracking: it gets the HMENU and returns the chosen
// item (0 for none).
extern Kanca<int(void* menu)> tepsiMenusuKancasi;
// While set and answering true for a command (NIM_*), that shell call fails without being made.
extern Kanca<bool(std::uint32_t islem)> tepsiReddiKancasi;
// Shortens the pause before a refused icon is added again (3 s in the program).
void tepsiYenidenEklemeAyarla(std::chrono::milliseconds sure);

}  // namespace kavlen::test
