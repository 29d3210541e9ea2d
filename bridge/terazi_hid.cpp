// USB HID scales presented as continuously sending serial scales.
#include "bridge/terazi_hid.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/arkaplan.hpp"
#include "core/esz.hpp"

namespace kavlen {

namespace {

constexpr std::size_t satirKapasitesi = 16;  // lines waiting for the page; more are dropped
constexpr auto tekrarAraligi = std::chrono::milliseconds(400);
constexpr unsigned char kimliksizRaporNo = 3;  // Scale Data Report, put in front of a 5-byte report

// Everything the two tasks share with the port; lives until the last of them lets go.
struct TeraziOrtak {
    std::shared_ptr<hidOkuyucu> kaynak;
    SinirliKuyruk<std::string> satirlar{satirKapasitesi};
    Sinyal kapali;
    std::mutex sonKilit;
    std::string son;
    std::optional<Hata> hata;

    // Fires the closed signal once and wakes a Read waiting for a line.
    void kapan() {
        if (kapali.ates()) satirlar.kapat();
    }
    Hata sonHata() {
        std::lock_guard l(sonKilit);
        return hata ? *hata : Hata{std::string(kapaliHatasi)};
    }
};

void raporOkuyucu(std::shared_ptr<TeraziOrtak> o) {
    Hata son{std::string(kapaliHatasi)};
    try {
        for (;;) {
            auto r = o->kaynak->RaporOku();
            if (!r) {
                son = r.error();
                break;
            }
            std::string satir = hidRaporSatir(*r);
            if (satir.empty()) continue;
            {
                std::lock_guard l(o->sonKilit);
                o->son = satir;
            }
            o->satirlar.sun(satir + "\r\n");
        }
    } catch (const std::exception& e) {
        son = Hata{std::string("terazi okunamadı: ") + e.what()};
    }
    {
        std::lock_guard l(o->sonKilit);
        o->hata = son;
    }
    o->kapan();
}

void tekrarlayici(std::shared_ptr<TeraziOrtak> o) {
    try {
        auto sonraki = std::chrono::steady_clock::now() + tekrarAraligi;
        for (;;) {
            if (o->kapali.bekle(sonraki - std::chrono::steady_clock::now())) return;
            auto simdi = std::chrono::steady_clock::now();
            sonraki += tekrarAraligi;
            if (sonraki < simdi) sonraki = simdi + tekrarAraligi;  // a stalled machine does not burst
            std::string son;
            {
                std::lock_guard l(o->sonKilit);
                son = o->son;
            }
            if (!son.empty()) o->satirlar.sun(son + "\r\n");
        }
    } catch (...) {
    }
}

class hidTerazi final : public SeriPort {
public:
    explicit hidTerazi(std::shared_ptr<TeraziOrtak> o) : o_(std::move(o)) {}
    // A scale dropped without Close would otherwise keep reading the device for ever.
    ~hidTerazi() override { Close(); }

    Sonuc<std::size_t> Read(char* tampon, std::size_t boyut) override {
        if (o_->kapali.atesEdildi()) return std::unexpected(o_->sonHata());
        auto satir = o_->satirlar.al();
        if (!satir) return std::unexpected(o_->sonHata());
        std::size_t n = std::min(boyut, satir->size());
        std::memcpy(tampon, satir->data(), n);
        return n;
    }
    // A scale takes no commands; report the bytes as sent.
    Sonuc<std::size_t> Write(const char*, std::size_t boyut) override { return boyut; }
    Sonuc<void> Close() override {
        o_->kapan();
        return o_->kaynak->Kapat();
    }

private:
    std::shared_ptr<TeraziOrtak> o_;
};

std::map<std::string, hidAygit>& hidAygitlari() {
    static auto* t = new std::map<std::string, hidAygit>();  // never destroyed: tasks may outlive main
    return *t;
}

}  // namespace

std::string hidRaporSatir(std::string_view rapor) {
    std::string r(rapor);
    if (r.size() == 5) r.insert(r.begin(), static_cast<char>(kimliksizRaporNo));
    if (r.size() < 6) return {};
    auto bayt = [&](int i) { return static_cast<unsigned char>(r[i]); };
    unsigned durum = bayt(1), birim = bayt(2);
    int us = static_cast<std::int8_t>(bayt(3));
    unsigned agirlik = bayt(4) | (bayt(5) << 8);
    double deger = agirlik * std::pow(10.0, us);
    double kg;
    switch (birim) {
        case 1: kg = deger / 1000000; break;
        case 3: kg = deger; break;
        case 11: kg = deger * 0.028349523125; break;
        case 12: kg = deger * 0.45359237; break;
        default: kg = deger / 1000; break;  // grams, also for units we do not know
    }
    const char* hal = "ST";
    const char* isaret = "+";
    switch (durum) {
        case 1: case 7: case 8: return "ERR";
        case 6: return "OL";
        case 3: hal = "US"; break;
        case 5: isaret = "-"; break;
        default: break;
    }
    char b[64];
    std::snprintf(b, sizeof b, "%s,GS,%s%9.3fkg", hal, isaret, std::fabs(kg));
    return b;
}

std::shared_ptr<SeriPort> yeniHidTerazi(std::shared_ptr<hidOkuyucu> kaynak) {
    auto o = std::make_shared<TeraziOrtak>();
    o->kaynak = std::move(kaynak);
    auto port = std::make_shared<hidTerazi>(o);
    auto r = arkaPlandaCalistir("terazi okuyucusu", [o] { raporOkuyucu(o); });
    if (r) r = arkaPlandaCalistir("terazi tekrarlayıcısı", [o] { tekrarlayici(o); });
    if (!r) {
        {
            std::lock_guard l(o->sonKilit);
            o->hata = Hata{"terazi okunamadı: " + r.error().metin};
        }
        o->kapan();
    }
    return port;
}

std::mutex& hidKilidi() {
    static auto* m = new std::mutex();
    return *m;
}

std::vector<SeriBilgi> hidKaydet(const std::vector<hidAygit>& bulunan) {
    std::vector<SeriBilgi> liste;
    int j = 0;
    for (const auto& a : bulunan) {
        std::string ad = std::string(teraziOneki) + std::to_string(++j);
        hidAygitlari()[ad] = a;
        liste.push_back({ad, a.ad});
    }
    return liste;
}

std::optional<hidAygit> hidBul(const std::string& ad) {
    std::lock_guard l(hidKilidi());
    auto& t = hidAygitlari();
    auto i = t.find(ad);
    if (i == t.end()) return std::nullopt;
    return i->second;
}

Sonuc<std::shared_ptr<SeriPort>> hidTeraziAc(const std::string& ad) {
    auto a = hidBul(ad);
    if (!a) {
        hidTeraziler();  // takes hidKilidi itself
        a = hidBul(ad);
    }
    if (!a) return hata(std::string(teraziYokHatasi));
    auto k = hidAygitAc(*a);
    if (!k) return std::unexpected(k.error());
    return yeniHidTerazi(std::move(*k));
}

}  // namespace kavlen
