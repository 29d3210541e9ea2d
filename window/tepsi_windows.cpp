// The tray primitives: the notification-area icon, its menu, balloons and the tooltip.
#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "window/tepsi_windows.hpp"
#include "window/yerlesik_windows.hpp"

namespace kavlen {

// The shell reads our record as its own; every field must sit where it expects it.
static_assert(sizeof(NOTIFYICONDATAW) == notifyIconDataBoyutu);
static_assert(offsetof(notifyIconData, Hwnd) == offsetof(NOTIFYICONDATAW, hWnd));
static_assert(offsetof(notifyIconData, Kimlik) == offsetof(NOTIFYICONDATAW, uID));
static_assert(offsetof(notifyIconData, Bayrak) == offsetof(NOTIFYICONDATAW, uFlags));
static_assert(offsetof(notifyIconData, GeriCagriMesaj) == offsetof(NOTIFYICONDATAW, uCallbackMessage));
static_assert(offsetof(notifyIconData, Ikon) == offsetof(NOTIFYICONDATAW, hIcon));
static_assert(offsetof(notifyIconData, Ipucu) == offsetof(NOTIFYICONDATAW, szTip));
static_assert(offsetof(notifyIconData, Durum) == offsetof(NOTIFYICONDATAW, dwState));
static_assert(offsetof(notifyIconData, DurumM) == offsetof(NOTIFYICONDATAW, dwStateMask));
static_assert(offsetof(notifyIconData, Bilgi) == offsetof(NOTIFYICONDATAW, szInfo));
static_assert(offsetof(notifyIconData, SurumVeyaSure) == offsetof(NOTIFYICONDATAW, uVersion));
static_assert(offsetof(notifyIconData, BilgiBaslik) == offsetof(NOTIFYICONDATAW, szInfoTitle));
static_assert(offsetof(notifyIconData, BilgiBayrak) == offsetof(NOTIFYICONDATAW, dwInfoFlags));
static_assert(offsetof(notifyIconData, Guid) == offsetof(NOTIFYICONDATAW, guidItem));
static_assert(offsetof(notifyIconData, BalonIkon) == offsetof(NOTIFYICONDATAW, hBalloonIcon));

namespace {

constexpr std::uint32_t ikonKimligi = 1;
constexpr std::uint32_t tepsiSurumu = 4;  // NOTIFYICON_VERSION_4: the event in the low word
// With version 4 the shell shows the standard tooltip only when asked to (NIF_SHOWTIP).
constexpr std::uint32_t ipucuBayragi = NIF_TIP | NIF_SHOWTIP;
constexpr std::uint32_t eklemeBayragi = NIF_MESSAGE | NIF_ICON | ipucuBayragi;
constexpr std::uint32_t balonBayragi = NIIF_USER | NIIF_LARGE_ICON;
HWND pencereHwnd(const windowsPenceresi& p) { return static_cast<HWND>(p.hwnd.load()); }

// A refused NIM_ADD (the shell not up yet at logon, or busy) is tried again on a timer, for
// about two minutes; Explorer's own restart is caught by its TaskbarCreated broadcast.
constexpr UINT_PTR yenidenEklemeZamanlayicisi = 0x7E51;
constexpr int yenidenEklemeSiniri = 40;
constexpr auto yenidenEklemeOlagan = std::chrono::seconds(3);
std::atomic<long long> yenidenEklemeMs{std::chrono::milliseconds(yenidenEklemeOlagan).count()};
int yenidenEklemeDenemesi = 0;  // window thread only
HWND kabuktakiPencere = nullptr;  // the window whose icon the shell holds now

bool kabuk(DWORD islem, notifyIconData& v) {
    bool sonuc = false;
    auto red = test::tepsiReddiKancasi.al();
    if (!red || !red(static_cast<std::uint32_t>(islem)))
        sonuc = Shell_NotifyIconW(islem, reinterpret_cast<NOTIFYICONDATAW*>(&v)) != FALSE;
    test::tepsiKancasi({static_cast<std::uint32_t>(islem), v, sonuc});
    return sonuc;
}

// A fresh record naming our icon; every tray call starts from one.
notifyIconData tepsiVeri(const windowsPenceresi& p) {
    notifyIconData v{};
    v.Boyut = notifyIconDataBoyutu;
    v.Hwnd = p.hwnd.load();
    v.Kimlik = ikonKimligi;
    v.GeriCagriMesaj = tepsiMesaji;
    v.Ikon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    return v;
}

// The menu at `yer` (the shell's anchor: the cursor, or the icon when opened from the
// keyboard).
int menuIzle(HWND h, HMENU m, POINT yer) {
    auto secici = test::tepsiMenusuKancasi.al();
    // Without this the menu stays open when the user clicks elsewhere.
    SetForegroundWindow(h);
    int secim = secici ? secici(m)
                       : static_cast<int>(TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, yer.x, yer.y, 0, h, nullptr));
    // The documented companion of the above: lets the menu close properly next time.
    PostMessageW(h, WM_NULL, 0, 0);
    return secim;
}

void tepsiMenusuAc(windowsPenceresi& p, POINT yer) {
    HMENU m = CreatePopupMenu();
    if (!m) return;
    for (const auto& o : tepsiMenusu()) {
        if (o.secim == TepsiSecimi::yok) AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
        else AppendMenuW(m, MF_STRING, static_cast<UINT_PTR>(o.secim), genis(o.metin).c_str());
    }
    int secim = menuIzle(pencereHwnd(p), m, yer);
    DestroyMenu(m);
    for (const auto& o : tepsiMenusu())
        if (o.secim != TepsiSecimi::yok && static_cast<int>(o.secim) == secim) p.tepsiSecildi(o.secim);
}

}  // namespace

void utf16Kopyala(std::span<char16_t> dizi, std::string_view metin) {
    std::u16string u = utf16(metin);
    if (dizi.empty() || u.find(u'\0') != std::u16string::npos) return;
    if (u.size() + 1 > dizi.size()) {
        u.resize(dizi.size() - 1);
        // A cut between the halves of a pair would leave a lone surrogate on display.
        if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) u.pop_back();
    }
    std::copy(u.begin(), u.end(), dizi.begin());
    std::fill(dizi.begin() + static_cast<std::ptrdiff_t>(u.size()), dizi.end(), u'\0');
}

unsigned tepsiYenidenMesaji() {
    static const UINT m = RegisterWindowMessageW(L"TaskbarCreated");
    return m;
}

bool tepsiSimgesiVar(const windowsPenceresi& p) { return kabuktakiPencere && kabuktakiPencere == pencereHwnd(p); }

void tepsiYenidenEkle(windowsPenceresi& p) {
    // The new shell knows no icon of ours; one that was wanted is added again. The broadcast
    // also comes with the icon still in place (a display change), so it is taken away first.
    if (!p.tepside) return;
    notifyIconData v = tepsiVeri(p);
    kabuk(NIM_DELETE, v);
    kabuktakiPencere = nullptr;
    yenidenEklemeDenemesi = 0;
    (void)p.tepsiKur();
}

// The icon is wanted from here on, also while the shell refuses it: a refused add is tried
// again, so the window counts as having its icon.
bool windowsPenceresi::tepsiKur() {
    HWND h = pencereHwnd(*this);
    // An elevated host hears the shell's restart only when it lets the message in.
    ChangeWindowMessageFilterEx(h, tepsiYenidenMesaji(), MSGFLT_ALLOW, nullptr);
    notifyIconData v = tepsiVeri(*this);
    v.Bayrak = eklemeBayragi;
    utf16Kopyala(v.Ipucu, tepsiMetni());
    if (!kabuk(NIM_ADD, v)) {
        kabuktakiPencere = nullptr;
        if (yenidenEklemeDenemesi++ < yenidenEklemeSiniri) {
            SetTimer(h, yenidenEklemeZamanlayicisi, static_cast<UINT>(yenidenEklemeMs.load()),
                     [](HWND, UINT, UINT_PTR kimlik, DWORD) {
                         if (auto p = windowsPenceresiAl()) {
                             KillTimer(pencereHwnd(*p), kimlik);
                             if (p->tepside && !tepsiSimgesiVar(*p)) (void)p->tepsiKur();
                         }
                     });
        } else if (yenidenEklemeDenemesi == yenidenEklemeSiniri + 1) {
            gunluk("tepsi simgesi eklenemedi; Gezgin yeniden başladığında eklenecek");
        }
        return true;
    }
    kabuktakiPencere = h;
    yenidenEklemeDenemesi = 0;
    KillTimer(h, yenidenEklemeZamanlayicisi);
    v.SurumVeyaSure = tepsiSurumu;
    kabuk(NIM_SETVERSION, v);
    return true;
}

void windowsPenceresi::tepsiSil() {
    HWND h = pencereHwnd(*this);
    KillTimer(h, yenidenEklemeZamanlayicisi);
    yenidenEklemeDenemesi = 0;
    notifyIconData v = tepsiVeri(*this);
    if (tepsiSimgesiVar(*this)) kabuk(NIM_DELETE, v);
    kabuktakiPencere = nullptr;
}

void windowsPenceresi::balonGoster(const std::string& baslik, const std::string& metin) {
    notifyIconData v = tepsiVeri(*this);
    v.Bayrak = NIF_INFO;
    utf16Kopyala(v.BilgiBaslik, baslik);
    utf16Kopyala(v.Bilgi, metin.empty() ? std::string(" ") : metin);
    v.BilgiBayrak = balonBayragi;
    kabuk(NIM_MODIFY, v);
}

void windowsPenceresi::tepsiGuncelle() {
    notifyIconData v = tepsiVeri(*this);
    v.Bayrak = ipucuBayragi;
    utf16Kopyala(v.Ipucu, tepsiMetni());
    kabuk(NIM_MODIFY, v);
}

void windowsPenceresi::tepsiOlayi(std::uintptr_t birinci, std::intptr_t ikinci) {
    switch (LOWORD(static_cast<std::uintptr_t>(ikinci))) {
        // Version 4 sends this after WM_RBUTTONUP and for the keyboard too, with the anchor
        // in the first parameter; answering both would open the menu twice.
        case WM_CONTEXTMENU:
            tepsiMenusuAc(*this, POINT{GET_X_LPARAM(birinci), GET_Y_LPARAM(birinci)});
            break;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case NIN_BALLOONUSERCLICK:
        // Version 4: the icon chosen with the mouse (NIN_SELECT) or with the keyboard, Space or
        // Enter (NIN_KEYSELECT), opens the window as a click does.
        case NIN_SELECT:
        case NIN_KEYSELECT:
            one();
            break;
        default:
            break;
    }
}

namespace test {

Kanca<void(const TepsiCagrisi&)> tepsiKancasi;
Kanca<int(void*)> tepsiMenusuKancasi;
Kanca<bool(std::uint32_t)> tepsiReddiKancasi;

void tepsiYenidenEklemeAyarla(std::chrono::milliseconds sure) { yenidenEklemeMs = sure.count(); }

}  // namespace test

}  // namespace kavlen
