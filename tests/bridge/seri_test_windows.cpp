// Serial ports through the real Win32 calls: under Wine a COM port is a pseudo-terminal
// linked into the prefix, with a peer program on its Linux side that reports the line
// settings the port was given.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "bridge/seri.hpp"
#include "bridge/yerlesik.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/windows_yardim.hpp"
#include "seri_test_ortak.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
using namespace std::chrono_literals;
using kavlen::test::kapatincaOkuma;
using kavlen::test::satirOku;
using kavlen::test::SayfaKaydi;

namespace {

constexpr const wchar_t* anahtarYolu = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr int esPortu = 47;
constexpr auto esBeklemesi = 20s;

bool wineMi() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The prefix's dosdevices folder on the Linux side.
std::string dosAygitlari() {
    using F = char*(CDECL*)(LPCWSTR);
    auto f = reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!f) return {};
    char* c = f(L"C:\\");
    if (!c) return {};
    std::string s = c;
    HeapFree(GetProcessHeap(), 0, c);
    while (!s.empty() && s.back() == '/') s.pop_back();
    s = s.substr(0, s.rfind('/'));  // .../dosdevices/c: or .../drive_c
    return bitiyor(s, "/dosdevices") ? s : s + "/dosdevices";
}

// Replaces the serial map of the registry for one test and puts the old one back after it.
// HARDWARE is a volatile branch, so the key must be volatile too.
class SeriHaritasi {
public:
    SeriHaritasi() {
        HKEY k;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, anahtarYolu, 0, KEY_READ, &k) == ERROR_SUCCESS) {
            vardi_ = true;
            for (DWORD i = 0;; ++i) {
                wchar_t ad[256];
                DWORD adU = 256;
                BYTE veri[512];
                DWORD veriU = sizeof veri, tip;
                if (RegEnumValueW(k, i, ad, &adU, nullptr, &tip, veri, &veriU) != ERROR_SUCCESS) break;
                eski_.push_back({std::wstring(ad, adU), tip, std::string(reinterpret_cast<char*>(veri), veriU)});
            }
            RegCloseKey(k);
        }
        sil();
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, anahtarYolu, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k_, nullptr),
                  ERROR_SUCCESS);
    }
    ~SeriHaritasi() {
        sil();
        if (!vardi_) return;
        HKEY k;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, anahtarYolu, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return;
        for (const auto& d : eski_)
            RegSetValueExW(k, d.ad.c_str(), 0, d.tip, reinterpret_cast<const BYTE*>(d.veri.data()),
                           static_cast<DWORD>(d.veri.size()));
        RegCloseKey(k);
    }
    void ekle(const std::string& ad, const std::string& port) {
        std::wstring v = genis(port);
        ASSERT_EQ(RegSetValueExW(k_, genis(ad).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                                 static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    void sil() {
        if (k_) RegCloseKey(k_);
        k_ = nullptr;
        LSTATUS r = RegDeleteTreeW(HKEY_LOCAL_MACHINE, anahtarYolu);
        if (r == ERROR_SUCCESS) RegDeleteKeyW(HKEY_LOCAL_MACHINE, anahtarYolu);
    }

private:
    struct Deger {
        std::wstring ad;
        DWORD tip;
        std::string veri;
    };
    bool vardi_ = false;
    std::vector<Deger> eski_;
    HKEY k_ = nullptr;
};

// The peer program on the Linux side of COM<n>.
class SeriEs {
public:
    explicit SeriEs(int no) {
        static int sayac = 0;
        std::string ek = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(no) + "-" + std::to_string(++sayac);
        linuxKlasor_ = "/tmp/kavlen-seri-es-" + ek;
        klasor_ = "Z:" + linuxKlasor_;
        std::filesystem::create_directories(yol(klasor_));
        std::string dos = dosAygitlari();
        EXPECT_FALSE(dos.empty());
        std::wstring komut = genis("Z:\\usr\\bin\\python3 " KAVLEN_KAYNAK_KLASORU "/tests/fakes/seri_es/seri_es.py " +
                                   dos + "/com" + std::to_string(no) + " " + linuxKlasor_);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, komut.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "peer did not start: " << sistemHatasi(GetLastError());
            return;
        }
        CloseHandle(pi.hThread);
        surec_ = pi.hProcess;
        auto bitis = std::chrono::steady_clock::now() + esBeklemesi;
        while (!std::filesystem::exists(yol(klasor_ + "/hazir")) && std::chrono::steady_clock::now() < bitis)
            std::this_thread::sleep_for(20ms);
        hazir_ = std::filesystem::exists(yol(klasor_ + "/hazir"));
        EXPECT_TRUE(hazir_) << "peer not ready";
    }
    ~SeriEs() {
        std::ofstream(yol(klasor_ + "/bitir")) << "1";
        // The handle of a Linux process does not tell when it ends; the peer's own note does.
        auto bitis = std::chrono::steady_clock::now() + 5s;
        while (surec_ && !std::filesystem::exists(yol(klasor_ + "/bitti")) && std::chrono::steady_clock::now() < bitis)
            std::this_thread::sleep_for(20ms);
        if (surec_) CloseHandle(surec_);
        std::error_code ec;
        std::filesystem::remove_all(yol(klasor_), ec);
    }
    bool hazir() const { return hazir_; }
    json ayar(const std::string& etiket) const {
        auto j = jsonCoz(test::dosyaIcerigi(klasor_ + "/ayar-" + etiket + ".json"));
        EXPECT_TRUE(j) << etiket;
        return j ? *j : json();
    }

private:
    std::string linuxKlasor_, klasor_;
    HANDLE surec_ = nullptr;
    bool hazir_ = false;
};

void yaz(SeriPort& p, std::string_view s) {
    auto r = p.Write(s.data(), s.size());
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, s.size());
}

class WineSeri : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wineMi()) GTEST_SKIP() << "the COM port peer needs Wine";
    }
};

TEST_F(WineSeri, KayittakiPortlarSiraliVeAciklamali) {
    SeriHaritasi h;
    h.ekle("\\Device\\VCP0", "COM10");
    h.ekle("\\Device\\Serial1", "COM2");
    h.ekle("\\Device\\Serial0", "COM1");
    h.ekle("\\Device\\ProlificSerial0", "COM47");
    h.ekle("\\Device\\Silabser0", "COM5");
    h.ekle("\\Device\\CH341SER_A64", "COM6");
    h.ekle("\\Device\\FTDIBUS_VID_0403", "COM7");
    h.ekle("\\Device\\USBSER000", "COM8");
    h.ekle("\\Device\\Modem0", "COM9");
    h.ekle("\\Device\\Bos", "");
    const std::string usb = "USB-seri dönüştürücü (terazi olabilir)", kart = "Bilgisayarın seri portu";
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, (std::vector<SeriBilgi>{{"COM1", kart},
                                          {"COM2", kart},
                                          {"COM5", usb},
                                          {"COM6", usb},
                                          {"COM7", usb},
                                          {"COM8", usb},
                                          {"COM9", "Seri port"},
                                          {"COM10", usb},
                                          {"COM47", usb}}));

    // Without the key the answer is the HID scales alone (none on this machine).
    h.sil();
    l = seriPortlar();
    ASSERT_TRUE(l);
    EXPECT_EQ(*l, hidTeraziler());
    for (const auto& b : *l) EXPECT_TRUE(basliyor(b.ad, "USB-TERAZI-")) << b.ad;
}

TEST_F(WineSeri, YalnizcaComAdlariAcilir) {
    for (std::string ad : {"LPT1", "COM1\\..\\x", "COM1\\..\\..\\PhysicalDrive0", "COM1 ", "COMx", "\\\\.\\COM1",
                           "CO", "", "COM1/x", "COM\xd9\xa1", "NUL", "xCOM1"}) {
        auto p = seriAc(ad, 9600, 8, 1, "none");
        ASSERT_FALSE(p) << ad;
        EXPECT_EQ(p.error().metin, "geçersiz port") << ad;
    }
    // The bare name passes the name test and fails in the system.
    auto p = seriAc("COM", 9600, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_NE(p.error().metin, "geçersiz port");
    EXPECT_FALSE(p.error().metin.empty());

    p = seriAc("USB-TERAZI-3", 9600, 8, 1, "none");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().metin, "terazi bulunamadı — USB kablosunu çıkarıp takın");
}

class WinePty : public WineSeri {
protected:
    void SetUp() override {
        WineSeri::SetUp();
        if (IsSkipped()) return;
        es = std::make_unique<SeriEs>(esPortu);
        ASSERT_TRUE(es->hazir());
    }
    void TearDown() override { es.reset(); }
    std::unique_ptr<SeriEs> es;
};

TEST_F(WinePty, HatAyarlariKarsiTaraftaGorulur) {
    // A pty keeps eight data bits and no parity whatever is asked; odd/even, stop bits,
    // speed and the absence of flow control can be seen from its Linux side.
    struct Durum {
        int baud, veri, dur;
        const char* parite;
        int hiz;
        bool tek, ikiDur;
    };
    const Durum tablo[] = {
        {9600, 7, 2, "even", 9600, false, true},
        {19200, 9, 1, "odd", 19200, true, false},
        {115200, 0, 3, "ODD", 115200, false, false},
        {4800, 5, 2, "mark", 4800, false, true},
    };
    int i = 0;
    for (const auto& d : tablo) {
        std::string etiket = std::to_string(++i);
        SCOPED_TRACE(etiket);
        auto p = seriAc("COM47", d.baud, d.veri, d.dur, d.parite);
        ASSERT_TRUE(p) << p.error().metin;
        yaz(**p, "AYAR " + etiket + "\n");
        auto r = satirOku(**p);
        ASSERT_TRUE(r) << r.error().metin;
        EXPECT_EQ(*r, "TAMAM " + etiket + "\r\n");
        json a = es->ayar(etiket);
        EXPECT_EQ(a.value("ospeed", 0), d.hiz);
        EXPECT_EQ(a.value("ispeed", 0), d.hiz);
        EXPECT_EQ(a.value("parodd", true), d.tek);
        EXPECT_EQ(a.value("cstopb", true), d.ikiDur);
        for (const char* kapali : {"crtscts", "ixon", "ixoff", "icrnl", "istrip", "icanon", "echo", "isig", "opost"})
            EXPECT_FALSE(a.value(kapali, true)) << kapali;
        EXPECT_TRUE(a.value("cread", false));
        EXPECT_TRUE((*p)->Close());
    }
}

TEST_F(WinePty, KucukHarfliAdAcilirVeVeriIkiYondeGecer) {
    auto p = seriAc("com47", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    auto& port = **p;
    // XON, XOFF, ^C and high bytes pass untouched: no flow control, no line processing.
    const std::string ham("ab\x01\x11\x13\x03\xff\xe7" "cd", 10);
    yaz(port, "YANKI " + ham + "\n");
    auto t0 = std::chrono::steady_clock::now();
    auto r = satirOku(port);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, ham + "\r\n");
    // Wine ends such a read when its 250 ms pass rather than at the first byte; either way
    // the data comes without waiting for a full buffer.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    EXPECT_TRUE(port.Close());
}

TEST_F(WinePty, AcilirkenBekleyenVeriAtilir) {
    auto p = seriAc("COM47", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    yaz(**p, "SONRA 300 ESKI VERI\r\n\n");
    EXPECT_TRUE((*p)->Close());
    std::this_thread::sleep_for(800ms);  // the old data now waits in the line
    p = seriAc("COM47", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    yaz(**p, "YANKI yeni\n");
    auto r = satirOku(**p);
    ASSERT_TRUE(r) << r.error().metin;
    EXPECT_EQ(*r, "yeni\r\n");
    EXPECT_TRUE((*p)->Close());
}

TEST_F(WinePty, KapatmaBekleyenOkumayiBitirir) {
    auto p = seriAc("COM47", 9600, 8, 1, "none");
    ASSERT_TRUE(p) << p.error().metin;
    auto port = *p;
    // Several 250 ms read time-outs pass without a return; after Close the read in progress
    // ends by its 250 ms time-out, the rest is room for a busy machine.
    auto r = kapatincaOkuma(*port, 600ms, 500ms);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "kapalı");
    EXPECT_TRUE(port->Close());
    EXPECT_FALSE(port->Write("x", 1));
}

TEST_F(WinePty,ListelenenPortSayfayaVeriGonderirKapanincaSusar) {
    SeriHaritasi h;
    h.ekle("\\Device\\ProlificSerial0", "COM47");
    auto l = seriPortlar();
    ASSERT_TRUE(l);
    ASSERT_EQ(*l, (std::vector<SeriBilgi>{{"COM47", "USB-seri dönüştürücü (terazi olabilir)"}}));

    SayfaKaydi sayfa;
    long long k = sayfa.portAc((*l)[0].ad, 1);
    ASSERT_GT(k, 0);
    sayfaIletisi(json{{"t", "seri.yaz"}, {"n", 2}, {"k", k}, {"b64", base64("YANKI merhaba\n")}}.dump(), {});
    EXPECT_TRUE(sayfa.bekle([&](const std::vector<json>& v) {
        std::string gelen;
        for (const auto& j : v) {
            std::string parca;
            if (j.value("olay", "") == "seri.veri" && j.value("k", 0LL) == k && base64Coz(j.value("b64", ""), parca))
                gelen += parca;
        }
        return gelen == "merhaba\r\n";
    }));

    // Closed by the page: the reader ends within its read time-out and reports no loss. (A
    // lost device cannot be shown here: Wine turns the pty's hang-up into empty reads.)
    sayfaIletisi(json{{"t", "seri.kapat"}, {"n", 3}, {"k", k}}.dump(), {});
    EXPECT_FALSE(sayfa.bekle([](const std::vector<json>& v) { return SayfaKaydi::say(v, "seri.kopma") > 0; }, 600ms));
    EXPECT_EQ(sayfa.gunlukMetni().find("seri port koptu"), std::string::npos);
}

}  // namespace
