#include "service_client/guncelle.hpp"

#include <filesystem>
#include <mutex>

#include "core/http.hpp"
#include "core/imza.hpp"
#include "core/indir.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"
#include "service_client/api.hpp"
#include "kavlen_ayar.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

// The whole download, installer included, must finish within this.
constexpr std::chrono::minutes indirmeSuresi{30};
// A refusal is a small JSON object; more than this is not kept.
constexpr std::size_t retYanitSiniri = 1u << 20;
// No installer of ours comes near this; a download past it is no installer of ours.
constexpr long long kurucuEnCokBoyut = 512ll << 20;
constexpr std::string_view dogrulanamadi = "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).";

// 64 hexadecimal digits, in lower case.
std::string ozetBicimi(std::string_view s) {
    std::string o = harfKatla(kirp(s));
    if (o.size() != 64 || o.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    return o;
}

// A clock set back a little after the login does not close it.
constexpr std::chrono::minutes servisSaatPayi{1};

std::mutex servisKilidi;
std::string servisKodu_;

}  // namespace

std::string guncellemeImzacisi = KAVLEN_AYAR_GUNCELLEME_IMZACI;
Kanca<Sonuc<void>(const Yerler&, const std::string&)> guncellemeOncesiKancasi;

json guncellemeJson(const GuncellemeBilgisi& b) {
    json j = json::object();
    j["var"] = b.Var;
    if (!b.Surum.empty()) j["surum"] = b.Surum;
    if (!b.Baslik.empty()) j["baslik"] = b.Baslik;
    if (!b.Notlar.empty()) j["notlar"] = b.Notlar;
    if (b.Zorunlu) j["zorunlu"] = true;
    j["indirilebilir"] = b.Indirilebilir;
    if (!b.Mesaj.empty()) j["mesaj"] = b.Mesaj;
    if (!b.Sha256.empty()) j["sha256"] = b.Sha256;
    return j;
}

GuncellemeBilgisi guncellemeBilgisiCoz(const json& y) {
    GuncellemeBilgisi b;
    if (!y.is_object()) return b;
    b.Var = bayrakUye(y, "guncelleme");
    b.Surum = metinUye(y, "surum");
    b.Baslik = metinUye(y, "baslik");
    b.Notlar = metinUye(y, "notlar");
    b.Zorunlu = bayrakUye(y, "zorunlu");
    b.Indirilebilir = bayrakUye(y, "indirilebilir");
    b.Mesaj = metinUye(y, "mesaj");
    b.Sha256 = metinUye(y, "sha256");
    return b;
}

void servisKoduAyarla(const std::string& kod) {
    std::lock_guard l(servisKilidi);
    servisKodu_ = kod;
}

std::string servisKodu() {
    std::lock_guard l(servisKilidi);
    return servisKodu_;
}

bool servisAcik() {
    // The file is the user's to write: the end is taken as a time, and an end further ahead
    // than a login gives is no login of ours.
    auto bitis = rfc3339Coz(durumOku().ServisBitis);
    if (!bitis) return false;
    const auto simdi = std::chrono::system_clock::now();
    return *bitis > simdi && *bitis <= simdi + servisOturumuSuresi + servisSaatPayi;
}

json guncellemeIstegi() {
    json j = cihazBilgisi();
    std::string kod = servisKodu();
    if (!kod.empty() && servisAcik()) j["servis_kod"] = kod;
    return j;
}

Sonuc<GuncellemeBilgisi> guncellemeDenetle(const Yerler& yer) {
    auto y = api(yer, "/api/surum", guncellemeIstegi());
    if (!y) return std::unexpected(y.error());
    if (!bayrakUye(*y, "ok")) return hata(metinUye(*y, "mesaj"));
    GuncellemeBilgisi b = guncellemeBilgisiCoz(*y);
    std::string simdi = simdiRfc3339();
    (void)durumGuncelle([&](Durum& d) { d.SonGuncelleme = simdi; });
    return b;
}

Sonuc<std::string> guncellemeDosyasi(const Yerler& y, const std::string& surum) {
    // The version comes from the network and ends up in a path: nothing that could name
    // another folder or drive, nor what Windows refuses in a file name.
    bool gecersiz = surum.empty() || surum.find("..") != std::string::npos;
    for (unsigned char c : surum)
        if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
            gecersiz = true;
    if (gecersiz) return hata("Güncelleme sürümü geçersiz: \"" + surum + "\"");
    return y.guncellemeDosyasi(surum);
}

Sonuc<void> guncellemeUygula(const Yerler& yer) {
    auto b = guncellemeDenetle(yer);
    if (!b) return std::unexpected(b.error());
    if (!b->Var) return hata("Program güncel.");
    if (!b->Indirilebilir) return hata(b->Mesaj);
    // A version that could not start here and was undone is not tried again; a newer one is.
    if (const std::string r = durumOku().ReddedilenSurum; !r.empty() && r == b->Surum)
        return hata("Güncelleme " + b->Surum + " bu bilgisayarda başlatılamadı ve geri alındı; daha yeni bir sürüm bekleniyor.");
    auto yolu = guncellemeDosyasi(yer, b->Surum);
    if (!yolu) return std::unexpected(yolu.error());
    const std::string dosya = *yolu;
    // The digest that counts is the one the vendor's own check reply announced; without one,
    // nothing is downloaded at all.
    const std::string beklenen = ozetBicimi(b->Sha256);
    if (beklenen.empty()) return hata(std::string(dogrulanamadi));
    auto sil = [&] {
        std::error_code ec;
        fs::remove(yol(dosya), ec);
    };

    json istek = guncellemeIstegi();
    istek["surum"] = b->Surum;
    HttpIstek h;
    h.yontem = "POST";
    h.adres = yer.servis + "/api/surum-indir";
    h.basliklar = {{"Content-Type", "application/json"}};
    h.govde = jsonYaz(istek);

    // Decided on the reply head: the installer goes to the file, anything else is a refusal.
    IndirmeAyari ayar;
    ayar.sure = std::chrono::duration_cast<std::chrono::milliseconds>(indirmeSuresi);
    ayar.dosyaMi = [](const HttpYanit& y) {
        return y.durum == 200 && harfKatla(y.baslik("Content-Type")).find("json") == std::string::npos;
    };
    ayar.digerGovdeSiniri = retYanitSiniri;
    ayar.enCokBoyut = kurucuEnCokBoyut;
    auto r = dosyaIndir(h, dosya, ayar);
    if (!r) {
        switch (r.error().tur) {
            case HataTuru::baglanti:
                gunluk("güncelleme indirilemedi: %v", r.error());
                return hata("Güncelleme indirilemedi: bağlantı yok.");
            case HataTuru::dosyaAcma: return std::unexpected(r.error());
            case HataTuru::buyuk:
                sil();
                gunluk("güncelleme indirmesi durduruldu: %v", r.error());
                return hata("Güncelleme indirilemedi: dosya beklenenden büyük.");
            default:
                // Half an installer is of no use to anyone.
                sil();
                return hata("Güncelleme indirme yarıda kesildi.");
        }
    }
    if (!r->dosya) {
        auto j = jsonCoz(r->govde);
        std::string mesaj = j && j->is_object() ? metinUye(*j, "mesaj") : "";
        return hata("Güncelleme indirilemedi: " + mesaj);
    }

    const std::string& hesap = r->ozet;
    // A header of the download may only agree: it comes from wherever the download was served.
    const std::string basOzet = kirp(r->bas.baslik("X-Content-SHA256"));
    if (hesap != beklenen || (!basOzet.empty() && harfKatla(basOzet) != beklenen)) {
        sil();
        return hata(std::string(dogrulanamadi));
    }
    gunluk("güncelleme indirildi %s %s", b->Surum, hesap);
    // With a pinned publisher the digest of the vendor's reply is not enough: the installer must
    // carry that publisher's valid signature too, or it is never started.
    if (!guncellemeImzacisi.empty() && !imzaciDogrula(dosya, guncellemeImzacisi)) {
        std::error_code ec;
        fs::remove(yol(dosya), ec);
        gunluk("güncelleme %s reddedildi: imza %s değil", b->Surum, guncellemeImzacisi);
        return hata("Güncelleme doğrulanamadı (imza tutmadı)");
    }

    if (auto r = guncellemeOncesiKancasi(yer, b->Surum); !r) {
        gunluk("güncelleme %s başlatılmadı: %v", b->Surum, r.error());
        return std::unexpected(r.error());
    }

    std::error_code ec;
    fs::permissions(yol(dosya), fs::perms::owner_all, fs::perm_options::replace, ec);
    SurecAyar a;
    a.program = dosya;
    a.argumanlar = {"/S", "/GUNCELLEME"};
    a.klasor = yer.veri;
    a.gizli = true;
    // The installer replaces this program, so it must outlive it.
    a.sahibiyleOlsun = false;
    auto s = surecBaslat(a);
    if (!s) return std::unexpected(s.error());
    return {};
}

}  // namespace kavlen
