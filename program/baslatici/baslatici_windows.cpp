// The program's stable entry point on Windows (the executable the shortcuts, the installed-apps
// entry and a login start name). It runs the chosen version from its own folder under surumler
// and holds nothing else, so an update never has to replace a running program and a broken
// new version cannot break the entry. A version on trial must show its page within the wait
// the installer set; when it ends first or stays silent, the previous version is put back and
// started, and that version restores the data and tells the user at its start.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/giris.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/surum_secimi.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "core/windows_yardim.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"

using namespace kavlen;

namespace {

constexpr auto denemeAdimi = std::chrono::milliseconds(200);

// The versions' program carries the entry's own name (the packaging names both alike).
std::string programAdi() {
    static const std::string ad = [] {
        auto y = programYolu();
        std::string t = y ? *y : etkinUrun().Klasor + ".exe";
        return t.substr(t.find_last_of("\\/") + 1);
    }();
    return ad;
}

// The installer's log: the steps of an update read as one story there.
Yerler yer;

void kurulumGunlugu(const std::string& metin) {
    std::tm t = yerelZaman(std::chrono::system_clock::now());
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    (void)dosyayaEkle(yer.kurulumGunlugu(), b + metin + "\n");
}

// The started version's process.
using Cocuk = SistemTutamagi;

// Starts the version's program with our arguments and our standard handles (for --surum).
bool baslat(const std::string& exe, const std::vector<std::string>& arg, Cocuk& c) {
    std::wstring satir = genis(windowsKomutSatiri(exe, arg));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring klasor = genis(yolTemizle(exe.substr(0, exe.find_last_of('\\'))));
    if (!CreateProcessW(genis(exe).c_str(), satir.data(), nullptr, nullptr, TRUE, 0, nullptr, klasor.c_str(), &si,
                        &pi)) {
        kurulumGunlugu("program başlatılamadı: " + exe + ": " + sistemHatasi(GetLastError()));
        return false;
    }
    SistemTutamagi(pi.hThread).kapat();
    *c.yer() = pi.hProcess;
    return true;
}

int bekle(Cocuk& c) {
    WaitForSingleObject(c.al(), INFINITE);
    DWORD kod = 1;
    GetExitCodeProcess(c.al(), &kod);
    return static_cast<int>(kod);
}

int calistir(const std::string& kok, const std::string& klasor, const std::vector<std::string>& arg) {
    Cocuk c;
    if (!baslat(yolBirlestir({surumlerKlasoru(kok), klasor, programAdi()}), arg, c)) {
        mesajKutusuGoster(etkinUrun().Ad, "Program başlatılamadı; programı yeniden kurun.");
        return 1;
    }
    return bekle(c);
}

// The trial of a new version: its health mark within the wait, or the previous version back.
int dene(const std::string& kok, SurumSecimi s, const std::vector<std::string>& arg) {
    const std::string surum = klasorSurumu(kok, s.etkin);
    // Only a mark this run writes counts (the same version installed again finds its old one).
    std::error_code ec;
    std::filesystem::remove(yol(yer.saglikIsareti()), ec);
    Cocuk c;
    if (!baslat(yolBirlestir({surumlerKlasoru(kok), s.etkin, programAdi()}), arg, c)) return 1;
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(s.bekleme);
    std::string neden;
    for (;;) {
        if (saglikliSurum(yer) == surum) {
            s.deneme.clear();
            (void)secimYaz(kok, s);
            kurulumGunlugu("güncelleme " + surum + " sağlıklı: sayfasını gösterdi");
            return bekle(c);
        }
        if (WaitForSingleObject(c.al(), 0) == WAIT_OBJECT_0) {
            if (saglikliSurum(yer) == surum) continue;
            DWORD kod = 0;
            GetExitCodeProcess(c.al(), &kod);
            neden = "baslamadi";
            kurulumGunlugu("güncelleme " + surum + " sayfasını göstermeden kapandı (çıkış kodu " +
                           std::to_string(kod) + ")");
            break;
        }
        if (std::chrono::steady_clock::now() >= son) {
            neden = "saglik-yok";
            kurulumGunlugu("güncelleme " + surum + " " + std::to_string(s.bekleme) +
                           " saniyede sayfasını göstermedi; kapatılıyor");
            TerminateProcess(c.al(), 1);
            WaitForSingleObject(c.al(), 10000);
            break;
        }
        std::this_thread::sleep_for(denemeAdimi);
    }
    if (!surumTamMi(kok, s.onceki, programAdi())) {
        kurulumGunlugu("önceki sürüm yok; " + surum + " çalışmaya devam ediyor");
        s.deneme.clear();
        (void)secimYaz(kok, s);
        return calistir(kok, s.etkin, arg);
    }
    const std::string onceki = klasorSurumu(kok, s.onceki);
    // The note first: a cut between the two steps runs the previous version with it.
    (void)geriDonusYaz(yer, {surum, onceki, neden, true, false, simdiRfc3339()});
    SurumSecimi g;
    g.etkin = s.onceki;
    g.bekleme = s.bekleme;
    if (auto r = secimYaz(kok, g); !r) kurulumGunlugu("sürüm seçimi yazılamadı: " + r.error().metin);
    kurulumGunlugu("güncelleme " + surum + " başlatılamadı; önceki sürüm " + onceki + " yeniden başlatılıyor");
    return calistir(kok, g.etkin, arg);
}

}  // namespace

int main() {
    argumanlariAyarla(komutSatiri(0, nullptr));
    std::vector<std::string> arg = argumanlar();
    auto y = klasorleriHazirla();
    if (!y) {
        mesajKutusuGoster(etkinUrun().Ad, "Veri klasörü hazırlanamadı: " + y.error().metin);
        return 1;
    }
    yer = *y;
    const std::string kok = yer.program;
    auto karar = surumSec(kok, programAdi());
    if (!karar) {
        kurulumGunlugu("çalıştırılacak tam bir sürüm yok");
        mesajKutusuGoster(etkinUrun().Ad, "Program dosyaları eksik; programı yeniden kurun.");
        return 1;
    }
    if (karar->degisti) {
        kurulumGunlugu("sürüm seçimi düzeltildi: " + karar->secim.etkin);
        (void)secimYaz(kok, karar->secim);
    }
    const SurumSecimi& s = karar->secim;
    // One trial at a time: a second start meanwhile (a double click) only runs the program,
    // which hands over to the first instance.
    bool bilgi = false;
    for (const char* a : {"--surum", "-v", "--help", "-h", "--yardim", "/?", "--servis"}) bilgi = bilgi || argumanVar(a);
    // A question to the program (its version, the service panel) is no trial of it.
    if (!bilgi && !s.deneme.empty() && s.deneme == s.etkin) {
        HANDLE m = CreateMutexW(nullptr, FALSE, genis("Local\\Kavlen-" + etkinUrun().Kod + "-deneme").c_str());
        if (m && GetLastError() != ERROR_ALREADY_EXISTS) return dene(kok, s, arg);
    }
    return calistir(kok, s.etkin, arg);
}
