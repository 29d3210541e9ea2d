#include "program/surum_gecisi.hpp"

#include <chrono>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/giris.hpp"
#include "core/http.hpp"
#include "core/ortam.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "window/pencere.hpp"

namespace kavlen {
namespace {

constexpr auto saglikAdimi = std::chrono::milliseconds(250);
constexpr auto saglikIstegiSuresi = std::chrono::seconds(3);
// Past this the start switch has long given up; the thread stops looking.
constexpr auto saglikSiniri = std::chrono::minutes(10);

// Tells the user without holding up the start: the program they expect comes up meanwhile.
void bildir(const std::string& metin) {
    const std::string ad = etkinUrun().Ad;
    if (!arkaPlandaCalistir("sürüm bildirimi", [ad, metin] { mesajKutusu(ad, metin); })) mesajKutusu(ad, metin);
}

// The copy taken for the version given up: the newest one made on the way to it.
std::optional<SurumYedegi> yedegiBul(const Yerler& yer, const std::string& surum) {
    for (const auto& y : surumYedekleri(yer))
        if (y.yeni == surum) return y;
    return std::nullopt;
}

void geriDonusuTamamla(const Yerler& yer, GeriDonus g) {
    std::string veri;
    if (g.veriGeri) {
        if (auto y = yedegiBul(yer, g.surum)) {
            if (auto r = surumYedeginiGeriYukle(yer, *y); r) {
                veri = "veri yedeği geri yüklendi: " + y->klasor;
            } else {
                veri = "veri yedeği geri yüklenemedi: " + r.error().metin;
            }
        } else {
            veri = "geri yüklenecek veri yedeği yok";
        }
    } else {
        veri = "güncel veri korundu";
    }
    if (g.onceki.empty()) g.onceki = masaustuSurum;
    (void)durumGuncelle([&](Durum& d) {
        d.SonSurum = masaustuSurum;
        d.ReddedilenSurum = g.surum;
    });
    if (g.neden == "elle") {
        gunluk("SERVİS önceki sürüme dönüldü: %s -> %s (%s)", g.surum, masaustuSurum, veri);
    } else {
        gunluk("güncelleme %s başlatılamadı (%s); önceki sürüm %s yeniden çalışıyor (%s)", g.surum, g.neden,
               masaustuSurum, veri);
    }
    g.islendi = true;
    if (g.zaman.empty()) g.zaman = simdiRfc3339();
    (void)geriDonusYaz(yer, g);
    bildir(geriDonusMetni(g, etkinUrun().Ad));
}

}  // namespace

bool surumGecisi(const Yerler& y) {
    tamamlanmamisGeriYukleme(y);
    if (auto g = geriDonusOku(y); g && !g->islendi && g->surum != masaustuSurum) {
        geriDonusuTamamla(y, *g);
        return true;
    }
    const Durum d = durumOku();
    if (d.SonSurum == masaustuSurum) return true;
    if (uygulamaVerisiVar(y)) {
        // The running version took a copy just before the installer ran: that one counts.
        auto hepsi = surumYedekleri(y);
        bool var = !hepsi.empty() && hepsi.front().yeni == masaustuSurum && hepsi.front().onceki == d.SonSurum;
        if (!var) {
            auto r = surumYedegiAl(y, d.SonSurum, masaustuSurum);
            if (!r) {
                gunluk("sürüm değişti (%s -> %s) ama veri yedeği alınamadı: %v", d.SonSurum, masaustuSurum, r.error());
                mesajKutusu(etkinUrun().Ad,
                            "Verilerin yedeği alınamadı: " + r.error().metin +
                                "\n\nProgram yeni sürümle, verileri korumasız bırakarak açılmıyor. Diskte yer açıp "
                                "programı yeniden başlatın.");
                return false;
            }
            gunluk("sürüm değişti (%s -> %s), veri yedeği alındı: %s", d.SonSurum.empty() ? "?" : d.SonSurum,
                   masaustuSurum, r->klasor);
        }
    }
    (void)durumGuncelle([](Durum& x) { x.SonSurum = masaustuSurum; });
    return true;
}

void saglikDenetiminiBaslat(const Yerler& yer, std::string adres, SaglikSayfasi tur) {
    (void)arkaPlandaCalistir("sağlık denetimi", [yer, adres = std::move(adres), tur] {
        const auto son = std::chrono::steady_clock::now() + saglikSiniri;
        HttpIstemci istemci(saglikIstegiSuresi);
        HttpIstek istek;
        istek.adres = adres;
        while (std::chrono::steady_clock::now() < son) {
            auto y = istemci.al(istek, 1u << 20);
            const bool cevap = y && (tur == SaglikSayfasi::sihirbaz || (y->durum >= 200 && y->durum < 400));
            if (cevap && pencereAcik()) {
                if (saglikliSurum(yer) != masaustuSurum) {
                    auto r = saglikliIsaretle(yer, masaustuSurum);
                    if (r) gunluk("sürüm %s sağlıklı: sayfa açıldı", masaustuSurum);
                    else gunluk("sağlık işareti yazılamadı: %v", r.error());
                }
                return;
            }
            std::this_thread::sleep_for(saglikAdimi);
        }
    });
}

}  // namespace kavlen
