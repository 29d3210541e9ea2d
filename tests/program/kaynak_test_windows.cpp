// The built executable as Windows sees it: version resource, icon group, manifest and the version switch.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/metin.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "kavlen_ayar.hpp"

using namespace kavlen;

namespace {

// Compares the built program with the values the build was configured with. The version, icon and
// manifest tests read its resources without running it: the first through the version API, the
// other two through Modul, which loads the file as data and copies single resources out. The last
// test runs the program with a pipe as its output and compares the text, giving it up to this
// limit to end. Each test starts from the path programYolu builds and shares no state with the
// others, so their order does not matter.
constexpr DWORD kSurumSiniriMs = 30000;

// The build folder is a Unix path under Wine; its drive Z: is the Unix root.
std::wstring programYolu() {
    std::string y = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI + ".exe";
    if (!y.empty() && y[0] == '/') y = "Z:" + y;
    for (char& c : y)
        if (c == '/') c = '\\';
    return genis(y);
}

// Version numbers of a "6.2.0" text, padded to four.
std::vector<WORD> surumParcalari(const std::string& s) {
    std::vector<WORD> p;
    // "6.2.0" gives 6, 2, 0 and then a padding 0, so callers can index the first four without a
    // check. A part that does not begin with a number makes std::stoi throw.
    for (const auto& b : bol(s, '.')) p.push_back(static_cast<WORD>(std::stoi(b)));
    while (p.size() < 4) p.push_back(0);
    return p;
}

// Holds the module handle for as long as resources are read from it. A failed load leaves the
// handle null, and callers must assert on tutamak() first: FindResourceW with a null module
// searches the running test program instead.
class Modul {
public:
    explicit Modul(const std::wstring& yol)
        : h_(LoadLibraryExW(yol.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Modul() {
        if (h_) FreeLibrary(h_);
    }
    HMODULE tutamak() const { return h_; }
    // The bytes of one resource; empty when there is none.
    std::string kaynak(LPCWSTR tur, LPCWSTR ad) const {
        // FindResourceW takes the name before the type, the reverse of this method's own order.
        HRSRC r = FindResourceW(h_, ad, tur);
        if (!r) return "";
        HGLOBAL g = LoadResource(h_, r);
        const void* p = g ? LockResource(g) : nullptr;
        // The locked pointer is valid only while the module is loaded, so the bytes are copied.
        // The length comes from the resource, because binary data may contain zeros and has no
        // terminator.
        return p ? std::string(static_cast<const char*>(p), SizeofResource(h_, r)) : "";
    }

private:
    HMODULE h_;
};

#pragma pack(push, 2)
struct GrupBaslik {
    WORD ayrik, tur, sayi;
};
// One of the entries that follow the header. kimlik is the number of the RT_ICON resource holding
// the image, not an offset as in an .ico file.
struct GrupGirdi {
    BYTE genislik, yukseklik, renk, ayrik;
    WORD duzlem, bit;
    DWORD bayt;
    WORD kimlik;
};
#pragma pack(pop)
// The members add up to 14 bytes, but without the packing the DWORD's alignment would round the
// size to 16 and each entry after the first would be read from the wrong place.
static_assert(sizeof(GrupGirdi) == 14);

}  // namespace

TEST(Kaynak, SurumBilgisiUrunVeSurumleAyni) {
    const std::wstring yol = programYolu();
    DWORD bos = 0;
    DWORD boyut = GetFileVersionInfoSizeW(yol.c_str(), &bos);
    ASSERT_GT(boyut, 0u) << dar(yol) << ": " << sistemHatasi(GetLastError());
    std::vector<char> veri(boyut);
    ASSERT_TRUE(GetFileVersionInfoW(yol.c_str(), 0, boyut, veri.data()));

    // VerQueryValueW hands out pointers into veri: nothing here is freed, and veri must outlive
    // them all.
    VS_FIXEDFILEINFO* sabit = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(veri.data(), L"\\", reinterpret_cast<void**>(&sabit), &n));
    ASSERT_GE(n, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(sabit->dwSignature, 0xFEEF04BDu);
    auto p = surumParcalari(masaustuSurum);
    // MAKELONG takes the low word first. 6.2.0 becomes 6, 2, 0, 0, so ms is 0x00060002 and ls is
    // 0.
    const DWORD ms = MAKELONG(p[1], p[0]), ls = MAKELONG(p[3], p[2]);
    EXPECT_EQ(sabit->dwFileVersionMS, ms);
    EXPECT_EQ(sabit->dwFileVersionLS, ls);
    EXPECT_EQ(sabit->dwProductVersionMS, ms);
    EXPECT_EQ(sabit->dwProductVersionLS, ls);
    EXPECT_EQ(sabit->dwFileType, static_cast<DWORD>(VFT_APP));

    struct Ceviri {
        WORD dil, kod;
    }* ceviri = nullptr;
    ASSERT_TRUE(VerQueryValueW(veri.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&ceviri), &n));
    ASSERT_GE(n, sizeof(Ceviri));
    EXPECT_EQ(ceviri->kod, 1200) << "strings are UTF-16";
    wchar_t blok[64];
    // The block name is the language and code page as four hex digits each: 1200 is 04B0, so
    // language 0x0409 would give \StringFileInfo\040904B0\.
    swprintf(blok, 64, L"\\StringFileInfo\\%04X%04X\\", ceviri->dil, ceviri->kod);

    const Urun u = etkinUrun();
    const std::pair<const wchar_t*, std::string> beklenen[] = {
        {L"CompanyName", "Kavlen"},
        {L"FileDescription", u.Ad},
        {L"ProductName", u.Ad},
        {L"FileVersion", masaustuSurum},
        {L"ProductVersion", masaustuSurum},
        {L"InternalName", u.Kod},
        {L"OriginalFilename", std::string(KAVLEN_AYAR_PROGRAM_ADI) + ".exe"},
    };
    for (const auto& [ad, deger] : beklenen) {
        wchar_t* metin = nullptr;
        std::wstring sorgu = std::wstring(blok) + ad;
        // A missing entry ends the test, since metin would stay null; a wrong text is only
        // recorded, so the remaining names are still compared.
        ASSERT_TRUE(VerQueryValueW(veri.data(), sorgu.c_str(), reinterpret_cast<void**>(&metin), &n)) << dar(ad);
        EXPECT_EQ(dar(metin), deger) << dar(ad);
    }
    if (std::string(KAVLEN_AYAR_URUN) == "merox") {
        // Non-ASCII letters survive the resource compiler.
        wchar_t* metin = nullptr;
        std::wstring sorgu = std::wstring(blok) + L"ProductName";
        ASSERT_TRUE(VerQueryValueW(veri.data(), sorgu.c_str(), reinterpret_cast<void**>(&metin), &n));
        // Compared as wide text, so this check does not depend on the conversion in dar.
        EXPECT_EQ(std::wstring(metin), L"MEROX Masa\u00fcst\u00fc");
    }
}

TEST(Kaynak, IkonGrubuYediBoyutta32Bit) {
    Modul m(programYolu());
    ASSERT_NE(m.tutamak(), nullptr) << sistemHatasi(GetLastError());
    std::string grup = m.kaynak(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(grup.size(), sizeof(GrupBaslik));
    GrupBaslik b;
    std::memcpy(&b, grup.data(), sizeof b);
    EXPECT_EQ(b.tur, 1);
    // Seven images make 6 + 7 * 14 = 104 bytes. This must hold before the loop, which copies sayi
    // entries out of the buffer.
    ASSERT_EQ(grup.size(), sizeof(GrupBaslik) + b.sayi * sizeof(GrupGirdi));

    std::vector<int> boyutlar;
    for (WORD i = 0; i < b.sayi; ++i) {
        GrupGirdi g;
        std::memcpy(&g, grup.data() + sizeof(GrupBaslik) + i * sizeof(GrupGirdi), sizeof g);
        const int boy = g.genislik ? g.genislik : 256;  // 256 is stored as 0
        boyutlar.push_back(boy);
        EXPECT_EQ(g.genislik, g.yukseklik);
        EXPECT_EQ(g.bit, 32) << boy;

        // The image itself: present, of the declared length, and one the system makes an icon of.
        std::string resim = m.kaynak(RT_ICON, MAKEINTRESOURCEW(g.kimlik));
        ASSERT_EQ(resim.size(), g.bayt) << boy;
        if (resim.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
            // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk
            // type, hence offset 16. It is big-endian: 256 is stored as 00 00 01 00.
            const auto* ihdr = reinterpret_cast<const unsigned char*>(resim.data() + 16);
            EXPECT_EQ((ihdr[0] << 24 | ihdr[1] << 16 | ihdr[2] << 8 | ihdr[3]), boy);
        } else {
            BITMAPINFOHEADER bh;
            ASSERT_GE(resim.size(), sizeof bh);
            std::memcpy(&bh, resim.data(), sizeof bh);
            EXPECT_EQ(bh.biWidth, boy);
            EXPECT_EQ(bh.biHeight, 2 * boy);  // colour and mask
            EXPECT_EQ(bh.biBitCount, 32);
        }
        HICON ikon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(resim.data()), static_cast<DWORD>(resim.size()),
                                              TRUE, 0x00030000, boy, boy, LR_DEFAULTCOLOR);
        ASSERT_NE(ikon, nullptr) << boy << ": " << sistemHatasi(GetLastError());
        ICONINFO bilgi{};
        ASSERT_TRUE(GetIconInfo(ikon, &bilgi));
        BITMAP bm{};
        GetObjectW(bilgi.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, boy);
        EXPECT_EQ(bm.bmHeight, boy);
        // GetIconInfo creates both bitmaps for the caller; DestroyIcon does not release them.
        if (bilgi.hbmColor) DeleteObject(bilgi.hbmColor);
        if (bilgi.hbmMask) DeleteObject(bilgi.hbmMask);
        DestroyIcon(ikon);
    }
    // The order counts too: the group must list exactly these sizes, smallest first.
    EXPECT_EQ(boyutlar, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(Kaynak, ManifestGomulu) {
    Modul m(programYolu());
    ASSERT_NE(m.tutamak(), nullptr);
    std::string man = m.kaynak(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(man.empty());
    for (const char* parca : {"level=\"asInvoker\"", ">PerMonitorV2<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                              "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(man.find(parca), std::string::npos) << parca;
}

TEST(Kaynak, SurumAnahtariBoruyaYazar) {
    const std::wstring yol = programYolu();
    const Urun u = etkinUrun();
    std::string beklenen = u.Ad + " " + masaustuSurum + "\n";
    if (std::string(KAVLEN_AYAR_URUN) == "merox") {
        EXPECT_EQ(beklenen, "MEROX Masaüstü 6.2.0\n");
    }

    for (const wchar_t* anahtar : {L"--surum", L"-v", L"--SURUM"}) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE oku = nullptr, yaz = nullptr;
        ASSERT_TRUE(CreatePipe(&oku, &yaz, &sa, 0));
        // The child needs only the writing end, so the reading end is kept from being inherited.
        SetHandleInformation(oku, HANDLE_FLAG_INHERIT, 0);
        HANDLE bos = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = bos;
        si.hStdOutput = yaz;
        si.hStdError = bos;
        // CreateProcessW may write into the command line, so it needs a buffer of its own. The
        // quotes keep a path with spaces in one argument.
        std::wstring satir = L"\"" + yol + L"\" " + anahtar;
        PROCESS_INFORMATION pi{};
        BOOL basladi = CreateProcessW(yol.c_str(), satir.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
        // Read before the CloseHandle calls, which can replace the error.
        DWORD hata = GetLastError();
        // The read loop below ends only when no writing handle is left; with ours open it would
        // block forever.
        CloseHandle(yaz);
        CloseHandle(bos);
        if (!basladi) {
            CloseHandle(oku);
            FAIL() << dar(yol) << ": " << sistemHatasi(hata);
        }
        // The output is far smaller than the pipe, so the program never waits on us.
        DWORD bekle = WaitForSingleObject(pi.hProcess, kSurumSiniriMs);
        if (bekle != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        EXPECT_EQ(bekle, WAIT_OBJECT_0) << "no end within the limit";
        // Starts as a failure, so an exit code that could not be read does not pass as 0.
        DWORD kod = 1;
        GetExitCodeProcess(pi.hProcess, &kod);
        std::string cikti;
        char tampon[256];
        DWORD n = 0;
        while (ReadFile(oku, tampon, sizeof tampon, &n, nullptr) && n > 0) cikti.append(tampon, n);
        CloseHandle(oku);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(kod, 0u) << dar(anahtar);
        EXPECT_EQ(cikti, beklenen) << dar(anahtar);
    }
}
