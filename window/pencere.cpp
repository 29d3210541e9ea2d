// Window choice and crash fallback, and the portable part of the browser application mode.
#include "window/pencere.hpp"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bridge/bekleyen_uyari.hpp"
#include "bridge/yerlesik.hpp"
#include "core/cokme.hpp"
#include "core/giris.hpp"
#include "core/isaret.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"

namespace kavlen {

namespace {

constexpr int kapatmaEsigi = 2;  // abnormal ends in a row that switch the embedded window off
constexpr const char* kapaliIcerik = "art arda beklenmedik kapanma\n";
// A run this long without trouble clears the count: two crashes in one shift, hours apart,
// are not "in a row".
constexpr auto saglikliCalismaOlagan = std::chrono::minutes(10);
std::atomic<long long> saglikliCalismaMs{std::chrono::milliseconds(saglikliCalismaOlagan).count()};

// Browser process of the open window and whether the host itself ended it.
std::mutex tarayiciKilidi;
std::shared_ptr<Surec> tarayiciSureci;
bool tarayiciKapatildi = false;

// Digits only; anything else counts as 0.
long long sayiOku(const std::string& y) {
    auto r = dosyaTamOku(y, 18);
    if (!r || r->empty()) return 0;
    const std::string& m = *r;
    for (unsigned char c : m)
        if (!std::isdigit(c)) return 0;
    return std::stoll(m);
}

void sil(const std::string& y) {
    std::error_code ec;
    std::filesystem::remove(yol(y), ec);
}

// Whether the file was last written on an earlier local day than today.
bool oncekiGundenMi(const std::string& y) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(yol(y), ec);
    if (ec) return false;
    std::tm o = yerelZaman(std::chrono::file_clock::to_sys(t));
    std::tm b = yerelZaman(std::chrono::system_clock::now());
    return o.tm_year < b.tm_year || (o.tm_year == b.tm_year && o.tm_yday < b.tm_yday);
}

// While the embedded window runs: once it has run for the healthy time, the count of
// abnormal ends starts over, so a later kill counts as a first one again.
class SaglikBekcisi {
public:
    explicit SaglikBekcisi(std::string cokme) : t_([this, cokme = std::move(cokme)] {
        std::unique_lock l(m_);
        if (cv_.wait_for(l, std::chrono::milliseconds(saglikliCalismaMs.load()), [this] { return bitti_; })) return;
        l.unlock();
        if (!dosyaVar(cokme)) return;
        sil(cokme);
        gunluk("yerleşik pencere sorunsuz çalışıyor, beklenmedik kapanma sayısı sıfırlandı");
    }) {}
    ~SaglikBekcisi() {
        {
            std::lock_guard l(m_);
            bitti_ = true;
        }
        cv_.notify_all();
        t_.join();
    }
    SaglikBekcisi(const SaglikBekcisi&) = delete;
    SaglikBekcisi& operator=(const SaglikBekcisi&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool bitti_ = false;
    std::thread t_;
};

// The running-window markers this process holds: the end of the session removes them.
std::mutex isaretKilidi;
std::vector<TutulanIsaret*> tutulanIsaretler;

// This process's marker for one window: there and held while the window runs. Left without
// `sil` (the runtime died under the window) it reads as left behind, like a crash's.
class CalisiyorIsareti {
public:
    CalisiyorIsareti(const Yerler& y, const std::string& profil)
        : isaret_(TutulanIsaret::yaz(y.yerlesikCalisiyor(profil, surecKimligi()), simdiRfc3339())) {
        std::lock_guard l(isaretKilidi);
        if (isaret_) tutulanIsaretler.push_back(isaret_.get());
    }
    ~CalisiyorIsareti() {
        std::lock_guard l(isaretKilidi);
        std::erase(tutulanIsaretler, isaret_.get());
        isaret_.reset();
    }
    CalisiyorIsareti(const CalisiyorIsareti&) = delete;
    CalisiyorIsareti& operator=(const CalisiyorIsareti&) = delete;
    void sil() {
        std::lock_guard l(isaretKilidi);
        if (isaret_) isaret_->sil();
    }

private:
    std::unique_ptr<TutulanIsaret> isaret_;
};

// Removes the markers of windows whose process has ended without removing its own; whether
// there was one. Markers of windows still running, in this process or another (a service
// panel beside the program), stay as they are.
bool birakilanIsaretleriTopla(const Yerler& y) {
    bool bulundu = false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(yol(y.veri), ec), son; !ec && it != son; it.increment(ec)) {
        if (!Yerler::yerlesikCalisiyorAdiMi(yolMetni(it->path().filename()))) continue;
        if (sahipsizIsaretiSil(yolMetni(it->path()))) bulundu = true;
    }
    return bulundu;
}

// No page of ours shows the start's notice in the browser mode: a box says it before the
// application's window opens.
void uyariyiKutudaGoster(const PencereAyar& ayar) {
    if (ayar.Profil != "uygulama") return;
    auto u = bekleyenUyari();
    if (!u) return;
    uyariKapandi(u->no);
    mesajKutusu(etkinUrun().Ad, u->metin);
}

}  // namespace

void AcilisAdresi::ver(std::string adres) { bildir(std::move(adres)); }

void AcilisAdresi::vazgec() { bildir(std::nullopt); }

void AcilisAdresi::bildir(std::optional<std::string> adres) {
    std::function<void(std::optional<std::string>)> f;
    {
        std::lock_guard l(m_);
        if (belli_) return;
        belli_ = true;
        adres_ = std::move(adres);
        f = std::move(dinleyici_);
        dinleyici_ = nullptr;
        cv_.notify_all();
    }
    if (f) f(adres_);
}

std::optional<std::string> AcilisAdresi::bekle() const {
    std::unique_lock l(m_);
    cv_.wait(l, [&] { return belli_; });
    return adres_;
}

void AcilisAdresi::dinle(std::function<void(std::optional<std::string>)> f) {
    {
        std::lock_guard l(m_);
        if (!belli_) {
            dinleyici_ = std::move(f);
            return;
        }
    }
    f(adres_);
}

PencereBoyutu pencereBoyutu(const PencereAyar& ayar) {
    if (ayar.Genislik <= 0) return {olaganPencereGenisligi, olaganPencereYuksekligi};
    return {ayar.Genislik, ayar.Yukseklik > 0 ? ayar.Yukseklik : olaganPencereYuksekligi};
}

bool tamEkranTercihi(const PencereAyar& ayar) {
    if (ayar.Kiosk) return true;
    if (ayar.Profil != "uygulama") return false;
    Durum d = durumOku();
    if (d.TamEkrBaslat) return *d.TamEkrBaslat;
    return ayar.TamEkr;
}

void calisiyorIsaretiniSil(const Yerler& y) {
    std::lock_guard l(isaretKilidi);
    for (TutulanIsaret* i : tutulanIsaretler)
        if (yol(i->yol()).parent_path() == yol(y.veri)) i->sil();
}

Sonuc<void> pencereSec(const PencereAyar& ayar, const PencereYollari& yollar) {
    const std::string cokme = ayar.Yerler.yerlesikCokme();
    const std::string kapali = ayar.Yerler.yerlesikKapali();

    // A runtime that died under the open window ends it like a crash: its marker stays, is
    // counted on the next pass, and the window opens again, embedded or, once the markers
    // say so, in the browser.
    for (;;) {
        // Windows killed together (a power cut under the program and its service panel) are
        // one abnormal end.
        if (birakilanIsaretleriTopla(ayar.Yerler)) {
            long long n = sayiOku(cokme) + 1;
            (void)dosyaYaz(cokme, std::to_string(n));
            gunluk("yerleşik pencere önceki açılışta düzgün kapanmadı (%d. kez)", n);
            if (n >= kapatmaEsigi) (void)dosyaYaz(kapali, kapaliIcerik);
        }

        // Switched off on an earlier day: the embedded window gets another chance today.
        if (dosyaVar(kapali) && oncekiGundenMi(kapali)) {
            sil(kapali);
            sil(cokme);
            gunluk("yerleşik pencere önceki bir gün kapatılmıştı, bugün yeniden deneniyor");
        }

        if (!dosyaVar(kapali) && ortamDegiskeni("KAVLEN_TARAYICI") != "1") {
            YerlesikSonuc r = [&] {
                CalisiyorIsareti isaret(ayar.Yerler, ayar.Profil);
                SaglikBekcisi bekci(cokme);
                YerlesikSonuc s = yollar.yerlesik(ayar);
                if (s || s.error().tur != YerlesikHata::Tur::cokme) isaret.sil();
                return s;
            }();
            if (!r && r.error().tur == YerlesikHata::Tur::cokme) continue;
            if (r) sil(cokme);
            if (!yerlesikYokMu(r)) {
                if (r) return {};
                return std::unexpected(r.error().hata);
            }
            // The browser mode takes over: say why, where the embedded window named a reason.
            if (const std::string& neden = r.error().hata.metin; neden != yerlesikYokMetni)
                gunluk("yerleşik pencere açılamadı (%s), Edge uygulama kipine geçiliyor", neden.c_str());
            else
                gunluk("yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor");
        }
        uyariyiKutudaGoster(ayar);
        return yollar.tarayici(ayar);
    }
}

namespace {
std::atomic<bool> sonPencereTarayici{false};

// Windows being opened (nested: the browser may be the embedded window's fallback) and whether a
// close was asked meanwhile. A close request that came before the window could be reached was
// lost, and the window stayed open for good.
std::mutex acilisKilidi;
int acilanPencere = 0;
bool acilistaKapat = false;
}  // namespace

PencereAcilisi::PencereAcilisi() {
    std::lock_guard l(acilisKilidi);
    if (acilanPencere++ == 0) acilistaKapat = false;
}

PencereAcilisi::~PencereAcilisi() {
    std::lock_guard l(acilisKilidi);
    --acilanPencere;
}

void kapatmaIsteginiKaydet() {
    std::lock_guard l(acilisKilidi);
    if (acilanPencere > 0) acilistaKapat = true;
}

bool kapatmaIstendi() {
    std::lock_guard l(acilisKilidi);
    return acilistaKapat;
}

bool sonPencereTarayicidaydi() { return sonPencereTarayici.load(); }

namespace test {
void saglikliCalismaSuresiAyarla(std::chrono::milliseconds sure) { saglikliCalismaMs = sure.count(); }
}  // namespace test

Sonuc<void> uygulamaPenceresi(const PencereAyar& ayar) {
    PencereAcilisi acilis;
    sonPencereTarayici = false;
    // Without an embedded window in this build there is nothing to try or to mark.
    if (!yerlesikDestekli()) {
        uyariyiKutudaGoster(ayar);
        return tarayiciPenceresi(ayar);
    }
    return pencereSec(ayar, {yerlesikCalistir, tarayiciPenceresi});
}

std::vector<std::string> tarayiciArgumanlari(const Yerler& y, const std::string& adres, const std::string& profil,
                                             bool tamEkran) {
    std::vector<std::string> a = {
        "--app=" + adres,
        "--user-data-dir=" + y.tarayiciProfili(profil),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-translate",
        "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
        "AutofillServerCommunication",
        "--kiosk-printing",
        "--autoplay-policy=no-user-gesture-required",
        "--lang=tr",
        "--class=" + etkinUrun().Klasor,
        "--window-size=" + std::to_string(olaganPencereGenisligi) + "," + std::to_string(olaganPencereYuksekligi),
    };
    if (tamEkran) {
        a.push_back("--kiosk");
        a.push_back("--start-fullscreen");
    }
    return a;
}

std::string profilTercihleri() {
    return jsonYaz(json{
        {"translate", {{"enabled", false}}},
        {"credentials_enable_service", false},
        {"credentials_enable_autosignin", false},
        {"profile", {{"password_manager_enabled", false}}},
        {"autofill", {{"profile_enabled", false}, {"credit_card_enabled", false}}},
        {"browser", {{"check_default_browser", false}}},
    });
}

void profilHazirla(const Yerler& y, const std::string& profil) {
    // The browser owns the file after its first start; only a new profile gets it.
    const std::string klasor = yolBirlestir({y.tarayiciProfili(profil), "Default"});
    const std::string dosya = yolBirlestir({klasor, "Preferences"});
    if (dosyaVar(dosya)) return;
    auto r = klasorOlustur(klasor);
    if (r) r = dosyaYaz(dosya, profilTercihleri());
    if (!r) gunluk("pencere profili hazırlanamadı: %v", r.error());
}

Sonuc<std::shared_ptr<Surec>> pencereAc(const Yerler& y, const std::string& adres, const std::string& profil,
                                        bool tamEkran) {
    std::string program = tarayiciBul();
    if (program.empty()) return hata(HataTuru::bilesenYok, tarayiciYokMetni);
    // Translation offers and "save password?" bubbles are the browser's, over our pages.
    profilHazirla(y, profil);
    SurecAyar s;
    s.program = program;
    s.argumanlar = tarayiciArgumanlari(y, adres, profil, tamEkran);
    // Chromium refuses to run as root with its sandbox. Without it, it lays an English bar
    // ("unsupported command-line flag") over the application, which its test-type switch
    // leaves out.
    if (!windowsMu && tarayiciYoneticiMi()) {
        s.argumanlar.push_back("--no-sandbox");
        s.argumanlar.push_back("--test-type");
    }
    s.gizli = false;
    // The browser is the window: it ends with the host.
    s.sahibiyleOlsun = true;
    return surecBaslat(s);
}

Sonuc<void> tarayiciPenceresi(const PencereAyar& ayar) {
    PencereAcilisi acilis;
    sonPencereTarayici = true;
    std::string adres = ayar.Adres;
    if (ayar.Acilis) {
        // The browser is started on the application itself once it is served: what it shows
        // first it keeps as its window's address, and nothing can lead it on later.
        auto a = ayar.Acilis->bekle();
        if (!a || kapatmaIstendi()) return {};
        adres = *a;
    }
    auto p = pencereAc(ayar.Yerler, adres, ayar.Profil, tamEkranTercihi(ayar));
    if (!p) return std::unexpected(p.error());
    {
        std::lock_guard l(tarayiciKilidi);
        tarayiciSureci = *p;
        tarayiciKapatildi = false;
    }
    if (kapatmaIstendi()) tarayiciKapat();
    int kod = (*p)->bekle();
    bool bizKapattik;
    {
        std::lock_guard l(tarayiciKilidi);
        tarayiciSureci.reset();
        bizKapattik = tarayiciKapatildi;
        tarayiciKapatildi = false;
    }
    // A browser the host closed itself ended as asked, whatever its exit status says.
    if (kod == 0 || bizKapattik) return {};
    return hata("Tarayıcı penceresi beklenmedik biçimde kapandı (çıkış kodu " + std::to_string(kod) + ")");
}

Sonuc<bool> tarayicidaAc(const Yerler& y, const std::string& adres, const std::string& profil) {
    {
        std::lock_guard l(tarayiciKilidi);
        if (!tarayiciSureci) return false;
    }
    auto p = pencereAc(y, adres, profil, false);
    if (!p) return std::unexpected(p.error());
    // The hand-over start ends by itself; it is waited for so that it leaves nothing behind.
    auto bekle = [s = *p] { (void)s->bekle(); };
    try {
        std::thread(bekle).detach();
    } catch (const std::system_error&) {
        bekle();
    }
    return true;
}

bool pencereAcik() {
    {
        std::lock_guard l(tarayiciKilidi);
        if (tarayiciSureci && !tarayiciSureci->bitti()) return true;
    }
    return uiDa([] {});
}

void tarayiciKapat() {
    std::shared_ptr<Surec> p;
    {
        std::lock_guard l(tarayiciKilidi);
        p = tarayiciSureci;
        if (p) tarayiciKapatildi = true;
    }
    if (p) p->sonlandir();
}

}  // namespace kavlen
