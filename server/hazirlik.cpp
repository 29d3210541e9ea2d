#include "server/hazirlik.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <system_error>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/yerler.hpp"
#include "server/indir.hpp"
#include "server/phpini.hpp"
#include "server/zip.hpp"

namespace kavlen {

namespace fs = std::filesystem;

Hazirlik hazirlik;

namespace {

constexpr std::chrono::seconds listeSuresi{25};
// The listing is a few hundred kilobytes; anything far larger is not the listing.
constexpr std::size_t listeEnCok = 16u << 20;
constexpr std::chrono::minutes denemeSuresi{2};
constexpr const char* listeYolu = "/downloads/releases/releases.json";
constexpr const char* indirmeYolu = "/downloads/releases/";
constexpr const char* dallar[] = {"8.3", "8.4", "8.2"};

std::string hataMetni(const std::error_code& ec, const std::string& yolu) { return yolu + ": " + hataKoduMetni(ec); }

// Shipped packages "php-*-nts-*x64.zip" in the program folder's bilesen folder.
std::vector<std::string> gomuluPaketler(const Yerler& y) {
    std::vector<std::string> v;
    if (y.program.empty()) return v;
    std::error_code ec;
    for (fs::directory_iterator i(yol(y.bilesenler()), ec), son; !ec && i != son;
         i.increment(ec)) {
        std::string ad = yolMetni(i->path().filename());
        auto nts = ad.find("-nts-", 4);
        if (basliyor(ad, "php-") && nts != std::string::npos && ad.size() >= nts + 5 + 7 &&
            bitiyor(ad, "x64.zip"))
            v.push_back(yolMetni(i->path()));
    }
    return v;
}


// Removes the downloaded package when the run ends, whatever its outcome.
struct PaketSilici {
    std::string yolu;
    ~PaketSilici() {
        if (yolu.empty()) return;
        std::error_code ec;
        fs::remove(yol(yolu), ec);
    }
};

}  // namespace

// The way out without internet (or behind a closed network): a package placed by hand.
std::string bilesenIpucu(const Yerler& y) {
    const std::string klasor = y.bilesenler();
    return "\nİnternet yoksa php-8.3.x-nts-Win32-vs16-x64.zip paketini programın yanındaki bilesen klasörüne (" +
           klasor + ") koyup \"Tekrar dene\"ye basın.";
}

void Hazirlik::yaz(const std::string& a, int y) {
    std::lock_guard<std::mutex> l(kilit);
    adim = a;
    yuzde = y;
    if (izleyici) izleyici(a, y);
}

HazirlikGorunumu hazirlikGorunumu() {
    std::lock_guard<std::mutex> l(hazirlik.kilit);
    return {hazirlik.calisiyor, hazirlik.adim, hazirlik.yuzde, hazirlik.hata};
}

Sonuc<PhpSurumu> phpSurumBul() {
    hazirlik.yaz("PHP sürümü denetleniyor", 2);
    const std::string site = phpSitesi();
    HttpIstemci istemci(listeSuresi);
    HttpIstek istek;
    istek.adres = site + listeYolu;
    auto yanit = istemci.al(istek, listeEnCok);
    if (!yanit) return hata("PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");

    json liste;
    try {
        liste = json::parse(yanit->govde);
    } catch (...) {
        return hata("PHP sürüm listesi okunamadı");
    }
    if (!liste.is_object()) return hata("PHP sürüm listesi okunamadı");
    for (const auto& [ad, dal] : liste.items())
        if (!dal.is_object()) return hata("PHP sürüm listesi okunamadı");

    for (const char* d : dallar) {
        auto dal = liste.find(d);
        if (dal == liste.end()) continue;
        for (const auto& [ad, yapi] : dal->items()) {
            if (!basliyor(ad, "nts-") || !bitiyor(ad, "-x64") || !yapi.is_object()) continue;
            auto zip = yapi.find("zip");
            if (zip == yapi.end()) continue;
            std::string yolu = metinUye(*zip, "path");
            if (yolu.empty()) continue;
            return PhpSurumu{site + indirmeYolu + yolu, metinUye(*zip, "sha256")};
        }
    }
    return hata("Uygun PHP sürümü bulunamadı");
}

namespace {

// One probe line: the version, and whether the SQLite driver of PDO that the application
// stores its data with is loaded.
constexpr const char* phpDenemesi = "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';";

struct DenemeSonucu {
    bool calisti = false;  // started, ended in time with code 0
    bool sqlite = false;
    std::string cikti;     // the trimmed output, or why it did not start
};

// The probe's answer is complete once it ends with its last word.
bool cevapTamam(const std::string& cikti) {
    std::string c = kirp(cikti);
    return c.ends_with(" sqlite") || c.ends_with(" SQLITE-YOK");
}

// `cevaptaBitir`: the answer is taken as soon as it is complete, without waiting for PHP's own
// shutdown after it (some milliseconds, on every start with a system PHP); else the probe must
// also end with code 0.
DenemeSonucu phpDene(const std::string& php, bool cevaptaBitir) {
    SurecAyar ayar;
    ayar.program = php;
    ayar.argumanlar = {"-r", phpDenemesi};
    ayar.gizli = true;
    ayar.ciktiYakala = true;
    ayar.hataYakala = true;
    DenemeSonucu d;
    auto sonucla = [&d](const std::string& cikti, bool calisti) {
        d.cikti = kirp(cikti);
        d.calisti = calisti;
        d.sqlite = d.cikti.find("sqlite") != std::string::npos && d.cikti.find("YOK") == std::string::npos;
        return d;
    };
    if (!cevaptaBitir) {
        auto s = surecCalistir(ayar, denemeSuresi);
        if (!s) return sonucla(s.error().metin, false);
        return sonucla(s->cikti, !s->zamanAsimi && s->cikisKodu == 0);
    }
    auto s = surecBaslat(ayar);
    if (!s) return sonucla(s.error().metin, false);
    const auto son = std::chrono::steady_clock::now() + denemeSuresi;
    for (;;) {
        // A probe that has ended is judged by its exit code, one still running by its answer.
        if (auto kod = (*s)->bekle(std::chrono::milliseconds(0))) return sonucla((*s)->cikti(), *kod == 0);
        if (std::string c = (*s)->cikti(); cevapTamam(c)) return sonucla(c, true);
        if (std::chrono::steady_clock::now() >= son) {
            (*s)->sonlandir();
            (void)(*s)->bekle();
            return sonucla((*s)->cikti(), false);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

// Whether `php` is the system's (found on PATH) rather than one this program set up or ships.

std::mutex sistemPhpKilidi;
std::string denenmisSistemPhp;  // the system php that last passed; a failure is tried again each time

// The system's PHP must bring the drivers the application needs; the distribution splits
// them into packages of their own.
Sonuc<void> sistemPhpDenetle(const std::string& php) {
    {
        std::lock_guard l(sistemPhpKilidi);
        if (php == denenmisSistemPhp) return {};
    }
    DenemeSonucu d = phpDene(php, true);
    if (!d.calisti)
        return hata("Sistemdeki PHP (" + php + ") çalıştırılamadı: " + d.cikti +
                    ". php-cli paketini yeniden kurup tekrar deneyin.");
    if (!d.sqlite)
        return hata("Sistemdeki PHP'de (" + php +
                    ") SQLite sürücüsü (pdo_sqlite) yok. php-sqlite3 paketini kurun ve tekrar deneyin.");
    std::lock_guard l(sistemPhpKilidi);
    denenmisSistemPhp = php;
    return {};
}

}  // namespace

bool phpHazir(const Yerler& y) {
    std::string php = y.phpYolu();
    if (php.empty()) return false;
    // A runtime set up here was tested before it was moved into place; the system's (found
    // on PATH) is checked.
    return y.kendiPhpMi(php) || sistemPhpDenetle(php).has_value();
}

Sonuc<void> phpKur(const Yerler& y) {
    if (std::string php = y.phpYolu(); !php.empty()) {
        if (y.kendiPhpMi(php)) return {};
        return sistemPhpDenetle(php);
    }
    if (auto r = vcRuntimeDenetle(); !r) return r;
    const std::string hedef = y.phpKlasoru();

    std::string paket;
    PaketSilici silici;
    std::vector<std::string> gomulu = gomuluPaketler(y);
    if (!gomulu.empty()) {
        std::sort(gomulu.begin(), gomulu.end());
        paket = gomulu.back();
        hazirlik.yaz("PHP paketi kurulum dosyasından alınıyor", 20);
    } else if constexpr (!windowsMu) {
        // The PHP project publishes builds for Windows only; here the distribution's PHP is the way.
        return hata("PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin.");
    } else {
        auto surum = phpSurumBul();
        if (!surum) return hata(surum.error().metin + bilesenIpucu(y));
        paket = y.phpPaketi();
        if (auto r = indir(surum->adres, paket, surum->sha256, "PHP indiriliyor", 5, 80); !r)
            return hata(r.error().metin + bilesenIpucu(y));
        silici.yolu = paket;
    }

    // Unpacked and tested beside the target, and moved into place only when it runs: a
    // runtime that fails its test must not count as ready on the next start.
    hazirlik.yaz("PHP açılıyor", 85);
    const std::string yeni = hedef + ".yeni";
    std::error_code ec;
    fs::remove_all(yol(yeni), ec);
    if (ec) return hata(hataMetni(ec, yeni));
    struct YeniSilici {
        const std::string& yolu;
        bool birak = false;
        ~YeniSilici() {
            if (birak) return;
            std::error_code e;
            fs::remove_all(yol(yolu), e);
        }
    } yeniSilici{yeni};
    if (auto r = zipAc(paket, yeni); !r) return r;
    if (auto r = phpIniYaz(yeni); !r) return r;

    const std::string php = yolBirlestir({yeni, phpProgramAdi});
    if constexpr (!windowsMu) {
        // ZIP attributes are not applied, so the program gets its execute bits here.
        fs::permissions(yol(php), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }

    hazirlik.yaz("PHP denetleniyor", 95);
    DenemeSonucu d = phpDene(php, false);
    if (!d.calisti || !d.sqlite) return hata("PHP çalıştırılamadı: " + d.cikti);

    fs::remove_all(yol(hedef), ec);
    ec.clear();
    fs::rename(yol(yeni), yol(hedef), ec);
    if (ec) return hata(hataMetni(ec, hedef));
    yeniSilici.birak = true;
    gunluk("PHP hazır: %s", d.cikti);
    return {};
}

void bilesenHazirla(const Yerler& y) {
    {
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        if (hazirlik.calisiyor || hazirlik.tamam) return;
        hazirlik.calisiyor = true;
        hazirlik.hata.clear();
    }
    Sonuc<void> r = hata("beklenmeyen hata");
    try {
        r = phpKur(y);
    } catch (const std::exception& e) {
        r = hata(e.what());
    } catch (...) {
    }
    std::lock_guard<std::mutex> l(hazirlik.kilit);
    hazirlik.calisiyor = false;
    if (!r) {
        hazirlik.hata = r.error().metin;
        gunluk("bileşen hazırlığı başarısız: %v", r.error());
    } else {
        hazirlik.tamam = true;
        hazirlik.adim = "Bileşenler hazır";
        hazirlik.yuzde = 100;
    }
}

}  // namespace kavlen
