#include "window/yazdirma.hpp"

#include "bridge/yerlesik.hpp"

#include <future>
#include <memory>
#include <mutex>

namespace kavlen {

namespace {

// Runs one step on the window thread and waits for its one answer until `son`; an answer that
// comes later finds nobody waiting and is dropped.
template <class S>
S pencereyeSor(const std::function<bool(std::function<void()>)>& uiDa, std::chrono::steady_clock::time_point son,
               std::function<void(std::function<void(S)>)> adim) {
    auto soz = std::make_shared<std::promise<S>>();
    auto bir = std::make_shared<std::once_flag>();
    auto gelecek = soz->get_future();
    std::function<void(S)> teslim = [soz, bir](S s) { std::call_once(*bir, [&] { soz->set_value(std::move(s)); }); };
    if (!uiDa([adim = std::move(adim), teslim] { adim(teslim); })) return S(hata(std::string(pencereKapandiYazdirma)));
    if (gelecek.wait_until(son) != std::future_status::ready) return S(hata(std::string(yazdirmaZamanAsimi)));
    return gelecek.get();
}

}  // namespace

Sonuc<YazdirmaPlani> yazdirmaPlani(const SayfaYazdirma& istek, const std::vector<YaziciBilgi>& yazicilar) {
    auto y = yaziciSec(yazicilar, istek.yazici);
    if (!y) return std::unexpected(y.error());
    YazdirmaPlani p;
    p.yazici = y->ad;
    p.varsayilanYazici = istek.yazici.empty();
    p.genislikMm = istek.genislikMm;
    p.yukseklikMm = istek.yukseklikMm;
    p.rulo = istek.genislikMm > 0 && istek.yukseklikMm == 0;
    p.kenarMm = istek.kenarMm;
    p.kopya = istek.kopya;
    p.arkaPlan = istek.arkaPlan;
    return p;
}

Sonuc<void> sayfaYazdirmaCalistir(const SayfaYazdirma& istek, const std::vector<YaziciBilgi>& yazicilar,
                                  const YazdirmaIlkelleri& ilkeller,
                                  const std::function<bool(std::function<void()>)>& uiDa,
                                  std::chrono::milliseconds sure) {
    auto plan = yazdirmaPlani(istek, yazicilar);
    if (!plan) return std::unexpected(plan.error());
    auto son = std::chrono::steady_clock::now() + sure;
    if (plan->rulo) {
        auto olc = ilkeller.icerikYuksekligiMm;
        auto olcu = pencereyeSor<Sonuc<double>>(uiDa, son, [olc](auto bitti) { olc(std::move(bitti)); });
        if (!olcu) return std::unexpected(olcu.error());
        plan->yukseklikMm = ruloYuksekligiMm(*olcu, plan->kenarMm.value_or(0));
    }
    auto yaz = ilkeller.yazdir;
    return pencereyeSor<Sonuc<void>>(uiDa, son, [yaz, p = *plan](auto bitti) { yaz(p, std::move(bitti)); });
}

bool pencereYazdirmaSessiz(bool kiosk, const Urun& urun) { return kiosk || !urun.YazdirmaPenceresi; }

Kanca<Sonuc<std::vector<YaziciBilgi>>()> yazicilarKancasi;

void sayfaYazdirmayiKur(YazdirmaIlkelleri ilkeller, std::function<bool(std::function<void()>)> uiDa) {
    sayfaYazdirKancasi.ayarla([ilkeller = std::move(ilkeller), uiDa = std::move(uiDa)](const SayfaYazdirma& s) -> Sonuc<void> {
        auto liste = yazicilarKancasi.al();
        auto l = liste ? liste() : yazicilar();
        if (!l) return std::unexpected(l.error());
        return sayfaYazdirmaCalistir(s, *l, ilkeller, uiDa);
    });
}

void sayfaYazdirmayiKaldir() { sayfaYazdirKancasi.ayarla(nullptr); }

bool pencereYazdirIstegi(bool kiosk) {
    if (!pencereYazdirmaSessiz(kiosk, etkinUrun())) return false;
    // The same way as the page's own request, so it waits its turn; without a number its
    // answer goes nowhere and a failure is logged by the dispatcher.
    sayfaIletisiGorev(R"({"t":"yazdir"})", {});
    return true;
}

}  // namespace kavlen
