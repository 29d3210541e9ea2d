// The panel's return to the previous version: on Windows the previous version's folder is kept
// beside the running one, and going back is choosing it again.
#include <chrono>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/giris.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/surum_secimi.hpp"
#include "core/surum_yedegi.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"
#include "wizard/servis.hpp"

namespace kavlen {
namespace {

// The reply reaches the page before the panel closes; the running program gets this long to end.
constexpr auto yanitGecikmesi = std::chrono::milliseconds(1500);
constexpr auto kapanisBeklemesi = std::chrono::seconds(30);

std::string programAdi() {
    auto y = programYolu();
    std::string t = y ? *y : etkinUrun().Klasor + ".exe";
    return t.substr(t.find_last_of("\\/") + 1);
}

// The installed root and the previous version's folder, when a return is possible.
struct Onceki {
    std::string kok, klasor, surum;
};
std::optional<Onceki> oncekiSurum(const Yerler& y) {
    std::string kok = kurulumKoku(y.program);
    if (kok.empty()) return std::nullopt;
    auto s = secimOku(kok);
    if (!s || !surumTamMi(kok, s->onceki, programAdi())) return std::nullopt;
    return Onceki{kok, s->onceki, klasorSurumu(kok, s->onceki)};
}

}  // namespace

json surumDurumuIslemi(const Yerler& y, const json&) {
    json j = {{"ok", true}, {"surum", masaustuSurum}};
    if (auto o = oncekiSurum(y)) j["onceki"] = o->surum;
    if (auto g = geriDonusOku(y); g && g->islendi) j["son_geri_donus"] = geriDonusMetni(*g, etkinUrun().Ad);
    return j;
}

json oncekiSurumIslemi(const Yerler& y, const json& istek) {
    auto o = oncekiSurum(y);
    if (!o) {
        // A package manager's install keeps no previous version beside it.
        if (kurulumKoku(y.program).empty() && !windowsMu)
            return basarisiz("Bu kurulumda önceki sürüme buradan dönülemez; paket yöneticisiyle önceki paketi kurun.");
        return basarisiz("Dönülecek önceki sürüm yok.");
    }
    if (!bayrakUye(istek, "onay")) return basarisiz("Önceki sürüme dönmek için onay gerekli.");
    const bool veriGeri = bayrakUye(istek, "veri_geri");
    // The note first: the previous version finishes the return at its start.
    if (auto r = geriDonusYaz(y, {masaustuSurum, o->surum, "elle", veriGeri, false, simdiRfc3339()}); !r)
        return basarisiz("Önceki sürüme dönülemedi: " + r.error().metin);
    SurumSecimi s;
    s.etkin = o->klasor;
    if (auto r = secimYaz(o->kok, s); !r) {
        std::error_code ec;
        std::filesystem::remove(yol(y.geriDonusKaydi()), ec);
        return basarisiz("Önceki sürüme dönülemedi: " + r.error().metin);
    }
    gunluk("SERVİS önceki sürüme dönüş istendi: %s -> %s (%s)", masaustuSurum, o->surum,
           veriGeri ? "veri yedeği geri yüklenecek" : "güncel veri korunacak");
    const std::string giris = yolBirlestir({o->kok, programAdi()});
    (void)arkaPlandaCalistir("önceki sürüme dönüş", [giris, y] {
        std::this_thread::sleep_for(yanitGecikmesi);
        const std::string kod = etkinUrun().Kod;
        if (ornekCalisiyor(kod)) calisanOrnegiKapat(y);
        const auto son = std::chrono::steady_clock::now() + kapanisBeklemesi;
        while (ornekCalisiyor(kod) && std::chrono::steady_clock::now() < son)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SurecAyar a;
        a.program = giris;
        a.gizli = false;
        a.sahibiyleOlsun = false;
        if (auto p = surecBaslat(a); !p) gunluk("önceki sürüm başlatılamadı: %v", p.error());
        kapatIstegi.gonder(true);
    });
    return json{{"ok", true}, {"mesaj", "Önceki sürüme (" + o->surum + ") dönülüyor; program yeniden açılacak."}};
}

}  // namespace kavlen
