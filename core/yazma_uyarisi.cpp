#include "core/yazma_uyarisi.hpp"

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"

namespace kavlen {

namespace {
std::atomic<long long> yinelemeMs{std::chrono::milliseconds(std::chrono::minutes(10)).count()};
YazmaUyarisi denetimUyarisi;
}  // namespace

std::chrono::milliseconds yazmaUyarisiYinelemesi() { return std::chrono::milliseconds(yinelemeMs.load()); }

std::chrono::milliseconds yazmaUyarisiYinelemesiAyarla(std::chrono::milliseconds yeni) {
    return std::chrono::milliseconds(yinelemeMs.exchange(yeni.count()));
}

bool YazmaUyarisi::basarisiz() {
    const auto simdi = std::chrono::steady_clock::now();
    std::lock_guard l(m_);
    if (suruyor_ && simdi - soylendi_ < yazmaUyarisiYinelemesi()) return false;
    suruyor_ = true;
    soylendi_ = simdi;
    return true;
}

void YazmaUyarisi::basarili() {
    std::lock_guard l(m_);
    suruyor_ = false;
}

Sonuc<void> veriKlasoruYazilabilir(const Yerler& y) {
    const std::string d = y.yazmaDenemesi();
    // Down to the disk: a full disk may only say so when the data is placed.
    auto r = dosyaYaz(d, "1");
    if (!r) return r;
    std::error_code ec;
    std::filesystem::remove(yol(d), ec);
    return {};
}

std::string veriYazilamiyorMetni(const Hata& h) {
    return "Veriler kaydedilemiyor: veri klasörüne yazılamıyor (" + h.metin +
           "). Bu arada yapılan işlemler kaybolabilir. Diskte yer açın; sorun sürerse teknik servise başvurun.";
}

void veriKlasoruDenetle(const Yerler& y) {
    auto r = veriKlasoruYazilabilir(y);
    if (r) {
        denetimUyarisi.basarili();
        return;
    }
    if (!denetimUyarisi.basarisiz()) return;
    gunluk("veri klasörüne yazılamıyor: %v", r.error());
    kayitHatasiBildirici(veriYazilamiyorMetni(r.error()));
}

void veriDenetiminiUnut() { denetimUyarisi.unut(); }

void veriKlasoruIzleyicisiBaslat(const Yerler& y, std::chrono::milliseconds aralik) {
    (void)arkaPlandaCalistir("veri klasörü denetimi", [y, aralik] {
        for (;;) {
            std::this_thread::sleep_for(aralik);
            veriKlasoruDenetle(y);
        }
    });
}

}  // namespace kavlen
