#include "core/surum_yedegi.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

constexpr const char* bilgiAdi = "bilgi.json";
constexpr const char* yaziliyorEki = ".yaziliyor";

bool dosyaOku(const std::string& y, std::string& metin) {
    auto r = dosyaTamOku(y, 1u << 20);  // notes and marks of a few lines
    if (!r) return false;
    metin = std::move(*r);
    return true;
}


Hata fsHata(const std::string& ne, const std::error_code& ec) { return Hata{ne + ": " + ec.message()}; }

// Copies the storage folder without its logs: they are the failed version's diagnosis, not
// business data, and may be large.
Sonuc<void> depoKopyala(const fs::path& kaynak, const fs::path& hedef) {
    std::error_code ec;
    fs::create_directories(hedef, ec);
    if (ec) return std::unexpected(fsHata(yolMetni(hedef), ec));
    if (!fs::exists(kaynak, ec)) return {};
    for (const auto& e : fs::directory_iterator(kaynak, ec)) {
        if (e.path().filename() == "logs") continue;
        fs::copy(e.path(), hedef / e.path().filename(), fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
        if (ec) return std::unexpected(fsHata(yolMetni(e.path()), ec));
    }
    if (ec) return std::unexpected(fsHata(yolMetni(kaynak), ec));
    return {};
}

std::optional<SurumYedegi> bilgiOku(const fs::path& klasor) {
    std::string metin;
    if (!dosyaOku(yolMetni(klasor / bilgiAdi), metin)) return std::nullopt;
    auto j = jsonCoz(metin);
    if (!j || !j->is_object()) return std::nullopt;
    SurumYedegi y{yolMetni(klasor), metinUye(*j, "onceki"), metinUye(*j, "yeni"), metinUye(*j, "zaman")};
    if (auto s = j->find("sira"); s != j->end() && s->is_number_integer()) y.sira = s->get<long long>();
    return y;
}

void eskileriSil(const Yerler& y) {
    auto hepsi = surumYedekleri(y);
    std::error_code ec;
    for (std::size_t i = surumYedegiSiniri; i < hepsi.size(); ++i) fs::remove_all(yol(hepsi[i].klasor), ec);
    // Copies cut short by a crash or a full disk.
    for (const auto& e : fs::directory_iterator(yol(y.guncellemeYedekleri()), ec)) {
        std::string ad = yolMetni(e.path().filename());
        if (ad.starts_with(surumYedekleriOneki) && ad.ends_with(yaziliyorEki)) fs::remove_all(e.path(), ec);
    }
}

}  // namespace

bool uygulamaVerisiVar(const Yerler& y) {
    if (dosyaVar(y.kurulumDosyasi())) return true;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(y.depo()), ec))
        if (e.path().filename() != "logs") return true;
    return false;
}

Sonuc<SurumYedegi> surumYedegiAl(const Yerler& y, const std::string& onceki, const std::string& yeni) {
    const std::string klasor = y.guncellemeYedekleri();
    const std::string config = y.kurulumDosyasi();
    std::string ad = std::string(surumYedekleriOneki) + simdiDosyaDamgasi();
    std::string hedef = yolBirlestir({klasor, ad});
    // Two copies in one second (an update right after a start) keep both.
    for (int i = 2; dosyaVar(hedef); ++i) hedef = yolBirlestir({klasor, ad + "-" + std::to_string(i)});
    const std::string gecici = hedef + yaziliyorEki;
    auto birak = [&](Hata h) -> Sonuc<SurumYedegi> {
        std::error_code ec;
        fs::remove_all(yol(gecici), ec);
        return std::unexpected(std::move(h));
    };
    if (auto r = klasorOlustur(klasor); !r) return birak(r.error());
    if (auto r = klasorOlustur(gecici); !r) return birak(r.error());
    if (auto r = depoKopyala(yol(y.depo()), yol(yolBirlestir({gecici, "depo"}))); !r) return birak(r.error());
    if (dosyaVar(config)) {
        std::error_code ec;
        fs::copy_file(yol(config), yol(yolBirlestir({gecici, "config.php"})), ec);
        if (ec) return birak(fsHata(config, ec));
    }
    SurumYedegi s{hedef, onceki, yeni, simdiRfc3339(),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count()};
    json b = {{"onceki", onceki}, {"yeni", yeni}, {"zaman", s.zaman}, {"sira", s.sira}};
    if (auto r = dosyaYaz(yolBirlestir({gecici, bilgiAdi}), jsonYaz(b)); !r) return birak(r.error());
    if (auto r = yenidenAdlandir(gecici, hedef); !r) return birak(r.error());
    eskileriSil(y);
    return s;
}

std::vector<SurumYedegi> surumYedekleri(const Yerler& y) {
    std::vector<SurumYedegi> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(y.guncellemeYedekleri()), ec)) {
        std::string ad = yolMetni(e.path().filename());
        if (!ad.starts_with(surumYedekleriOneki) || ad.ends_with(yaziliyorEki) || !e.is_directory(ec)) continue;
        if (auto b = bilgiOku(e.path())) v.push_back(*b);
    }
    std::sort(v.begin(), v.end(), [](const SurumYedegi& a, const SurumYedegi& b) {
        if (a.sira != b.sira) return a.sira > b.sira;
        return a.klasor > b.klasor;
    });
    return v;
}

Sonuc<void> surumYedeginiGeriYukle(const Yerler& yer, const SurumYedegi& y) {
    const std::string d = yer.depo();
    const std::string config = yer.kurulumDosyasi();
    const std::string geri = d + ".geri";
    const std::string eski = d + ".eski";
    std::error_code ec;
    fs::remove_all(yol(geri), ec);
    fs::remove_all(yol(eski), ec);
    if (auto r = depoKopyala(yol(yolBirlestir({y.klasor, "depo"})), yol(geri)); !r) {
        fs::remove_all(yol(geri), ec);
        return r;
    }
    // The failed version's logs say why it failed: they stay.
    const std::string loglar = yolBirlestir({d, "logs"});
    if (dosyaVar(loglar)) {
        fs::rename(yol(loglar), yol(yolBirlestir({geri, "logs"})), ec);
        ec.clear();
    }
    const std::string yedekConfig = yolBirlestir({y.klasor, "config.php"});
    if (dosyaVar(yedekConfig)) {
        fs::copy_file(yol(yedekConfig), yol(config + ".geri"), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove_all(yol(geri), ec);
            return std::unexpected(fsHata(yedekConfig, ec));
        }
    }
    if (dosyaVar(d)) {
        if (auto r = yenidenAdlandir(d, eski); !r) return r;
    }
    if (auto r = yenidenAdlandir(geri, d); !r) return r;
    fs::remove_all(yol(eski), ec);
    if (dosyaVar(config + ".geri")) {
        if (auto r = yenidenAdlandir(config + ".geri", config); !r) return r;
    } else {
        fs::remove(yol(config), ec);
    }
    return {};
}

void tamamlanmamisGeriYukleme(const Yerler& y) {
    const std::string d = y.depo();
    const std::string config = y.kurulumDosyasi();
    std::error_code ec;
    // Cut after the old storage moved away: the restored one is whole, put it in place.
    if (!dosyaVar(d) && dosyaVar(d + ".geri")) (void)yenidenAdlandir(d + ".geri", d);
    if (!dosyaVar(d) && dosyaVar(d + ".eski")) (void)yenidenAdlandir(d + ".eski", d);
    if (dosyaVar(d)) {
        fs::remove_all(yol(d + ".geri"), ec);
        fs::remove_all(yol(d + ".eski"), ec);
    }
    if (dosyaVar(config + ".geri")) (void)yenidenAdlandir(config + ".geri", config);
}

std::string saglikliSurum(const Yerler& y) {
    std::string m;
    if (!dosyaOku(y.saglikIsareti(), m)) return "";
    return kirp(m);
}

Sonuc<void> saglikliIsaretle(const Yerler& y, const std::string& surum) {
    const std::string gecici = y.saglikIsareti() + ".yeni";
    if (auto r = dosyaYaz(gecici, surum); !r) return r;
    return yenidenAdlandir(gecici, y.saglikIsareti());
}

std::optional<GeriDonus> geriDonusOku(const Yerler& y) {
    std::string metin;
    if (!dosyaOku(y.geriDonusKaydi(), metin)) return std::nullopt;
    auto j = jsonCoz(metin);
    if (!j || !j->is_object()) return std::nullopt;
    GeriDonus g;
    g.surum = metinUye(*j, "surum");
    g.onceki = metinUye(*j, "onceki");
    g.neden = metinUye(*j, "neden");
    g.veriGeri = !j->contains("veri_geri") || bayrakUye(*j, "veri_geri");
    g.islendi = bayrakUye(*j, "islendi");
    g.zaman = metinUye(*j, "zaman");
    if (g.surum.empty()) return std::nullopt;
    return g;
}

Sonuc<void> geriDonusYaz(const Yerler& y, const GeriDonus& g) {
    json j = {{"surum", g.surum}, {"onceki", g.onceki}, {"neden", g.neden},
              {"veri_geri", g.veriGeri}, {"islendi", g.islendi}, {"zaman", g.zaman}};
    const std::string gecici = y.geriDonusKaydi() + ".yeni";
    if (auto r = dosyaYaz(gecici, jsonYaz(j)); !r) return r;
    return yenidenAdlandir(gecici, y.geriDonusKaydi());
}

std::string geriDonusMetni(const GeriDonus& g, const std::string& urunAdi) {
    std::string onceki = g.onceki.empty() ? "önceki sürüm" : "önceki sürüm (" + g.onceki + ")";
    if (g.neden == "elle")
        return urunAdi + " " + g.surum + " sürümünden önceki sürüme" + (g.onceki.empty() ? "" : " (" + g.onceki + ")") +
               " elle dönüldü" +
               (g.veriGeri ? "; veriler güncelleme öncesindeki hâline döndürüldü." : "; güncel veriler korundu.");
    return urunAdi + " " + g.surum + " sürümüne güncelleme başlatılamadı; " + onceki +
           " yeniden çalışıyor. Veriler güncelleme öncesindeki hâline döndürüldü.";
}

}  // namespace kavlen
