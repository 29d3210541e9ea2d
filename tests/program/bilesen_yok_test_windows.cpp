// Windows without any window component, as a person meets it: the built program under Wine with
// no WebView2 and no Edge or Chrome says what to install, shows the product's icon, offers
// Microsoft's download page on a button, and leaves a picture of the box for a person to look at.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "kavlen_ayar.hpp"
#include "test_ortak.hpp"
#include "window/pencere.hpp"

using namespace kavlen;
namespace fs = std::filesystem;

namespace {

std::string windowsYolu(std::string y) {
    if (!y.empty() && y[0] == '/') y = "Z:" + y;
    for (char& c : y)
        if (c == '/') c = '\\';
    return y;
}

struct Arama {
    DWORD surec;
    std::wstring baslik;
    HWND bulunan = nullptr;
};

BOOL CALLBACK pencereBak(HWND h, LPARAM l) {
    auto* a = reinterpret_cast<Arama*>(l);
    DWORD s = 0;
    GetWindowThreadProcessId(h, &s);
    wchar_t sinif[64] = {}, baslik[256] = {};
    GetClassNameW(h, sinif, 64);
    GetWindowTextW(h, baslik, 256);
    if (s == a->surec && std::wstring(sinif) == L"#32770" && a->baslik == baslik && IsWindowVisible(h)) {
        a->bulunan = h;
        return FALSE;
    }
    return TRUE;
}

std::string denetimMetni(HWND kutu, int kimlik) {
    wchar_t b[4096] = {};
    GetDlgItemTextW(kutu, kimlik, b, 4096);
    return dar(b);
}

// The screen under the box as a 24-bit BMP.
bool resimYaz(HWND kutu, const std::string& dosya) {
    RECT r;
    if (!GetWindowRect(kutu, &r)) return false;
    const int g = r.right - r.left, y = r.bottom - r.top;
    HDC ekran = GetDC(nullptr);
    HDC bellek = CreateCompatibleDC(ekran);
    HBITMAP resim = CreateCompatibleBitmap(ekran, g, y);
    HGDIOBJ eski = SelectObject(bellek, resim);
    BitBlt(bellek, 0, 0, g, y, ekran, r.left, r.top, SRCCOPY);
    SelectObject(bellek, eski);
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = g;
    bi.biHeight = y;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    const int satir = (g * 3 + 3) & ~3;
    std::string piksel(static_cast<std::size_t>(satir) * y, '\0');
    const bool tamam = GetDIBits(bellek, resim, 0, y, piksel.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS) == y;
    DeleteObject(resim);
    DeleteDC(bellek);
    ReleaseDC(nullptr, ekran);
    if (!tamam) return false;
    BITMAPFILEHEADER bf{};
    bf.bfType = 0x4D42;
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + static_cast<DWORD>(piksel.size());
    std::string o(reinterpret_cast<const char*>(&bf), sizeof bf);
    o.append(reinterpret_cast<const char*>(&bi), sizeof bi);
    o += piksel;
    return static_cast<bool>(dosyaYaz(dosya, o));
}

}  // namespace

TEST(PencereBileseniYok, IndirmeSayfasiniSunanKutuUrununSimgesiyle) {
    if (etkinUrun().Kip == "bulut") GTEST_SKIP() << "the set-up window is the local products'";
    test::GeciciKlasor veri("-bileşensiz"), bos("-programlar");
    SurecAyar a;
    a.program = windowsYolu(std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI + ".exe");
    // No loader beside a program folder of its own, no browser in any of the folders searched.
    a.ortamEk = {{"KAVLEN_VERI", veri.yol()},
                 {"KAVLEN_PROGRAM", bos.yol()},
                 {"KAVLEN_UYGULAMA", bos.yol()},
                 {"KAVLEN_SUNUCU", "http://127.0.0.1:9"},
                 {"ProgramFiles", bos.yol()},
                 {"ProgramFiles(x86)", bos.yol()},
                 {"LOCALAPPDATA", bos.yol()}};
    a.gizli = false;
    auto p = surecBaslat(a);
    ASSERT_TRUE(p) << p.error().metin;
    Arama ara{static_cast<DWORD>((*p)->kimlik()), genis(etkinUrun().Ad)};
    for (int i = 0; i < 600 && !ara.bulunan; ++i) {
        EnumWindows(pencereBak, reinterpret_cast<LPARAM>(&ara));
        if (!ara.bulunan) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ara.bulunan) (*p)->sonlandir();
    ASSERT_TRUE(ara.bulunan) << "no box\n" << kuyruk(sonGunluk(yolBirlestir({veri.yol(), "gunluk"})), 50);
    HWND kutu = ara.bulunan;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn before the picture

    const std::string metin = denetimMetni(kutu, 0xFFFF);
    EXPECT_NE(metin.find("Pencere bileşeni bulunamadı"), std::string::npos) << metin;
    EXPECT_NE(metin.find(webView2IndirmeAdresi), std::string::npos) << metin;
    EXPECT_NE(metin.find("İndirme sayfası şimdi açılsın mı?"), std::string::npos) << metin;
    EXPECT_TRUE(GetDlgItem(kutu, IDYES) && GetDlgItem(kutu, IDNO)) << "no Yes/No buttons";
    // The box's icon is the program's own, not the system's error sign.
    // The icon control's id differs between Windows and Wine: it is the static that shows an icon.
    HWND ikon = nullptr;
    EnumChildWindows(
        kutu,
        [](HWND c, LPARAM l) -> BOOL {
            wchar_t sinif[32] = {};
            GetClassNameW(c, sinif, 32);
            if (_wcsicmp(sinif, L"Static") != 0 || (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
            *reinterpret_cast<HWND*>(l) = c;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&ikon));
    ASSERT_TRUE(ikon) << "the box shows no icon";
    HICON gosterilen = reinterpret_cast<HICON>(SendMessageW(ikon, STM_GETICON, 0, 0));
    EXPECT_TRUE(gosterilen);
    EXPECT_NE(gosterilen, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_NE(gosterilen, LoadIconW(nullptr, IDI_INFORMATION));

    const std::string klasor = std::string(KAVLEN_DERLEME_KLASORU) + "/ekran";
    fs::create_directories(yol(klasor));
    EXPECT_TRUE(resimYaz(kutu, klasor + "/pencere-bileseni-yok.bmp"));

    // No: nothing is opened, and the failed run ends with code 1.
    PostMessageW(kutu, WM_COMMAND, IDNO, 0);
    auto kod = (*p)->bekle(std::chrono::seconds(30));
    if (!kod) (*p)->sonlandir();
    ASSERT_TRUE(kod.has_value()) << "the program did not end";
    EXPECT_EQ(*kod, 1);
    const std::string g = test::tumGunlukler(veri.yol());  // every month: a run may cross one's end
    EXPECT_NE(g.find("yerleşik pencere açılamadı (WebView2 çalışma zamanı bulunamadı), Edge uygulama kipine geçiliyor"),
              std::string::npos)
        << g;
}
