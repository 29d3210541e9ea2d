#include "core/giris.hpp"

#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/kanca.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"

namespace kavlen {
namespace {

std::vector<std::string> argumanListesi;
// How often the close watcher looks at its stop signal, and how often it repeats the close.
constexpr auto kapatmaAdimi = std::chrono::milliseconds(100);
constexpr auto kapatmaYinelemesi = std::chrono::milliseconds(250);

}  // namespace

Kanca<void()> oneGetirKancasi;

void argumanlariAyarla(std::vector<std::string> a) { argumanListesi = std::move(a); }
const std::vector<std::string>& argumanlar() { return argumanListesi; }

bool argumanVar(std::string_view ad) {
    for (const auto& a : argumanListesi)
        if (esitHarfsiz(a, ad)) return true;
    return false;
}

Kanca<bool(const MesajIcerigi&)> mesajKutusuKancasi;

void mesajKutusu(const std::string& baslik, const std::string& metin) { iletiKutusu(MesajIcerigi{baslik, metin, {}}); }

void iletiKutusu(const MesajIcerigi& m) {
    if (mesajKutusuKancasi(m)) {
        // The terminal that started the program sees it too.
        if constexpr (!windowsMu) std::fprintf(stderr, "%s: %s\n", m.baslik.c_str(), m.metin.c_str());
        return;
    }
    mesajKutusuGoster(m.baslik, m.metin, m.adres);
}

bool kioskAcik() {
    if (argumanVar("--kiosk")) return true;
    if (argumanVar("--pencere")) return false;
    if (auto k = durumOku().Kiosk) return *k;
    return etkinUrun().Kiosk;
}

std::string mailtoArg() {
    for (const auto& a : argumanListesi)
        if (basliyorHarfsiz(a, "mailto:")) return a;
    return {};
}

bool tekOrnek() { return tekOrnekAl(etkinUrun().Kod); }

void ikinciOrnekIstegi(const Yerler& y) {
    // The first instance raises its window on our request; the foreground is ours to give.
    (void)oneGetirmeIzniVer(pencereSinifi);
    std::string m = mailtoArg();
    // A failed write is ignored: the second instance ends silently either way.
    if (m.empty()) {
        (void)dosyaYaz(y.oneIstek(), "1");
        return;
    }
    // Both ends of a mail link's hand-off are in the log: one that never arrives can be traced.
    if (auto r = dosyaYaz(y.mailtoIstek(), m); r) gunluk("e-posta bağlantısı açık programa bırakıldı: %s", m);
    else gunluk("e-posta bağlantısı açık programa bırakılamadı: %v", r.error());
}

void calisanOrnegiKapat(const Yerler& y) {
    if (auto r = dosyaYaz(y.kapatIstek(), "1"); r) gunluk("çalışan programa kapatma isteği bırakıldı");
    else gunluk("çalışan programa kapatma isteği bırakılamadı: %s", r.error().metin);
}

void oneIzleyiciBaslat(const Yerler& y, std::chrono::milliseconds aralik) {
    std::string dosya = y.oneIstek();
    std::string kapat = y.kapatIstek();
    std::error_code ec;
    // Requests left by an earlier run are dropped.
    std::filesystem::remove(yol(dosya), ec);
    std::filesystem::remove(yol(kapat), ec);
    (void)arkaPlandaCalistir("öne getirme izleyicisi", [dosya, kapat, aralik] {
        for (;;) {
            std::this_thread::sleep_for(aralik);
            std::error_code e;
            if (std::filesystem::remove(yol(kapat), e)) {
                gunluk("servis ekranından kapatma isteği alındı");
                kapatIstegi.gonder(true);
            }
            if (!std::filesystem::remove(yol(dosya), e)) continue;
            // A browser window cannot always be raised from here: the log shows that the
            // second start reached this one.
            gunluk(oneGetirKancasi.bagli() ? "ikinci açılış: pencere öne getiriliyor"
                                           : "ikinci açılış: öne getirilecek pencere yok");
            oneGetirKancasi();
        }
    });
}

Sonuc<void> kapatmaIzleyicisiBaslat(std::shared_ptr<const Sinyal> bitti, std::function<void()> kapat,
                                     std::function<void()> alindi) {
    return arkaPlandaCalistir("kapatma izleyicisi", [bitti, kapat = std::move(kapat), alindi = std::move(alindi)] {
        while (!bitti->atesEdildi()) {
            // A closed slot answers at once: only the stop signal is waited for then.
            if (kapatIstegi.kapali()) {
                (void)bitti->bekle(kapatmaAdimi);
                continue;
            }
            if (!kapatIstegi.al(kapatmaAdimi)) continue;
            if (bitti->atesEdildi()) {
                kapatIstegi.gonder(true);
                return;
            }
            if (alindi) alindi();
            do
                if (kapat) kapat();
            while (!bitti->bekle(kapatmaYinelemesi));
            return;
        }
    });
}

}  // namespace kavlen
