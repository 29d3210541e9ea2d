#include "server/hazirlik.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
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
std::vector<std::string> gomuluPaketler() {
    std::vector<std::string> v;
    if (programKlasoru.empty()) return v;
    std::error_code ec;
    for (fs::directory_iterator i(yol(yolBirlestir({programKlasoru, "bilesen"})), ec), son; !ec && i != son;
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

Sonuc<void> phpKur() {
    if (!phpYolu().empty()) return {};
    if (auto r = vcRuntimeDenetle(); !r) return r;
    const std::string hedef = yolBirlestir({veriKlasoru, "php"});

    std::string paket;
    PaketSilici silici;
    std::vector<std::string> gomulu = gomuluPaketler();
    if (!gomulu.empty()) {
        std::sort(gomulu.begin(), gomulu.end());
        paket = gomulu.back();
        hazirlik.yaz("PHP paketi kurulum dosyasından alınıyor", 20);
    } else if constexpr (!windowsMu) {
        // The PHP project publishes builds for Windows only; here the distribution's PHP is the way.
        return hata("PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin.");
    } else {
        auto surum = phpSurumBul();
        if (!surum) return std::unexpected(surum.error());
        paket = yolBirlestir({veriKlasoru, "php-indirilen.zip"});
        if (auto r = indir(surum->adres, paket, surum->sha256, "PHP indiriliyor", 5, 80); !r) return r;
        silici.yolu = paket;
    }

    hazirlik.yaz("PHP açılıyor", 85);
    const std::string yeni = hedef + ".yeni";
    std::error_code ec;
    fs::remove_all(yol(yeni), ec);
    if (ec) return hata(hataMetni(ec, yeni));
    if (auto r = zipAc(paket, yeni); !r) return r;
    if (auto r = phpIniYaz(yeni); !r) return r;
    fs::remove_all(yol(hedef), ec);
    ec.clear();
    fs::rename(yol(yeni), yol(hedef), ec);
    if (ec) return hata(hataMetni(ec, yeni));

    const std::string php = yolBirlestir({hedef, phpProgramAdi});
    if constexpr (!windowsMu) {
        // ZIP attributes are not applied, so the program gets its execute bits here.
        fs::permissions(yol(php), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }

    hazirlik.yaz("PHP denetleniyor", 95);
    SurecAyar ayar;
    ayar.program = php;
    ayar.argumanlar = {"-r", "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';"};
    ayar.gizli = true;
    ayar.ciktiYakala = true;
    ayar.hataYakala = true;
    auto s = surecCalistir(ayar, denemeSuresi);
    std::string cikti = s ? kirp(s->cikti) : std::string();
    if (!s || s->zamanAsimi || s->cikisKodu != 0 || cikti.find("sqlite") == std::string::npos ||
        cikti.find("YOK") != std::string::npos)
        return hata("PHP çalıştırılamadı: " + cikti);
    gunluk("PHP hazır: %s", cikti);
    return {};
}

void bilesenHazirla() {
    {
        std::lock_guard<std::mutex> l(hazirlik.kilit);
        if (hazirlik.calisiyor || hazirlik.tamam) return;
        hazirlik.calisiyor = true;
        hazirlik.hata.clear();
    }
    Sonuc<void> r = hata("beklenmeyen hata");
    try {
        r = phpKur();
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
