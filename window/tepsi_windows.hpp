// The notification-area record, its fixed-array copy and the tray decision.
// Included only by *_windows.cpp; handles are opaque here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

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

// Whether the application window of this product keeps running in the tray.
bool tepsiUrunu();

}  // namespace kavlen

namespace kavlen::test {

// Replaces the product's tray decision; empty restores it.
void tepsiUrunuAyarla(std::optional<bool> v);

// One shell call of the tray: the command (NIM_*), the record passed and the shell's answer.
struct TepsiCagrisi {
    std::uint32_t islem;
    notifyIconData veri;
    bool sonuc;
};
// Every tray shell call goes to `f` after the shell has answered; empty stops recording.
void tepsiYakala(std::function<void(const TepsiCagrisi&)> f);
// Replaces the tray menu's tracking: `f` gets the HMENU and returns the chosen item (0 for
// none). Empty restores the real menu.
void tepsiMenusuYakala(std::function<int(void* menu)> f);

}  // namespace kavlen::test
