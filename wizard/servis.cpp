#include "wizard/servis.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/acilis.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"
#include "server/sunucu.hpp"
#include "service_client/api.hpp"
#include "service_client/guncelle.hpp"
#include "wizard/tani.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

constexpr int gunlukSatirlari = 120;
constexpr std::size_t kopyaParcasi = 1u << 16;

}  // namespace

Sonuc<void> dosyaKopyala(const std::string& kaynak, const std::string& hedef) {
    std::ifstream k(yol(kaynak), std::ios::binary);
    if (!k) return hata("open " + kaynak + ": " + errnoMetni(errno));
    const std::string gecici = hedef + ".kopya";
    std::ofstream g(yol(gecici), std::ios::binary | std::ios::trunc);
    if (!g) return hata("open " + gecici + ": " + errnoMetni(errno));
    auto birak = [&](std::string metin) {
        g.close();
        std::error_code ec;
        fs::remove(yol(gecici), ec);
        return hata(std::move(metin));
    };
    std::error_code ec;
    fs::permissions(yol(gecici), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    std::string tampon(kopyaParcasi, '\0');
    while (true) {
        k.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
        std::streamsize n = k.gcount();
        if (n > 0 && !g.write(tampon.data(), n)) return birak("write " + gecici + ": " + errnoMetni(errno));
        if (k.eof()) break;
        if (!k) return birak("read " + kaynak + ": " + errnoMetni(errno));
    }
    g.close();
    if (!g) return birak("close " + gecici + ": " + errnoMetni(errno));
    if (auto r = yenidenAdlandir(gecici, hedef); !r) return birak(r.error().metin);
    return {};
}

// Every attempt goes to the log with its outcome; the code itself never does.
json servisGirisIslemi(const Yerler& yer, const json& istek) {
    std::string kod = buyukHarf(kirp(metinUye(istek, "kod")));
    if (kod.empty()) {
        gunluk("SERVİS girişi denendi: kod boş, sunucuya sorulmadı");
        return basarisiz("Günlük servis kodunu yazın.");
    }
    auto y = api(yer, "/api/servis-dogrula", json{{"kod", kod}, {"donanim", donanimKimligi()}});
    if (!y) {
        gunluk("SERVİS girişi yapılamadı: %v", y.error());
        return basarisiz(y.error().metin);
    }
    if (bayrakUye(*y, "ok")) {
        servisKoduAyarla(kod);
        std::string bitis = rfc3339(std::chrono::system_clock::now() + servisOturumuSuresi);
        (void)durumGuncelle([&](Durum& d) { d.ServisBitis = bitis; });
        gunluk("SERVİS girişi açıldı");
    } else {
        std::string neden = metinUye(*y, "mesaj");
        gunluk("SERVİS girişi reddedildi: %s", neden.empty() ? std::string("(sunucu neden bildirmedi)") : neden);
    }
    return *y;
}

json servisCikisIslemi(const json&) {
    servisKoduAyarla("");
    (void)durumGuncelle([](Durum& d) { d.ServisBitis.clear(); });
    gunluk("SERVİS oturumu kapatıldı");
    return json{{"ok", true}, {"mesaj", "Servis oturumu kapatıldı."}};
}

std::vector<SihirbazIslemi> servisIslemleri(const Yerler& y) {
    auto yerle = [y](json (*islem)(const Yerler&, const json&)) {
        return [y, islem](const json& istek) { return islem(y, istek); };
    };
    return {
        {"servis-giris", false, yerle(servisGirisIslemi)},
        {"servis-cikis", false, servisCikisIslemi},
        {"yedek", false, yerle(yedekIslemi)},
        {"kiosk", true, kioskIslemi},
        {"gunlukler", true, yerle(gunluklerIslemi)},
        {"vt-denetle", true, vtDenetleIslemi},
        {"veri-aktar", true, yerle(veriAktarIslemi)},
        // Whoever stands at the machine may write the diagnostic file: nothing secret goes in.
        {"tani", false, yerle(taniIslemi)},
        {"acilis", true, acilisIslemi},
        {"surum-durumu", true, yerle(surumDurumuIslemi)},
        {"onceki-surum", true, yerle(oncekiSurumIslemi)},
    };
}

json kioskIslemi(const json& istek) {
    bool acik = bayrakUye(istek, "acik");
    (void)durumGuncelle([&](Durum& d) { d.Kiosk = acik; });
    return json{{"ok", true}, {"mesaj", acik ? "Tam ekran (kiosk) açıldı." : "Tam ekran kapatıldı."}};
}

json yedekIslemi(const Yerler& yer, const json&) {
    if (!dosyaVar(yer.kurulumDosyasi())) return basarisiz("Kurulum yok.");
    std::string hedef = yolBirlestir({yer.yedekler(), etkinUrun().Kod + "-" + simdiDosyaDamgasi() + ".sqlite"});
    json y = yerelSunucu.cli("yedek", json{{"hedef", hedef}});
    if (!y.is_object()) return basarisiz("İşlem başarısız");
    if (bayrakUye(y, "ok")) y["mesaj"] = "Yedek alındı: " + hedef;
    return y;
}

json vtDenetleIslemi(const json&) {
    return yerelSunucu.cli("vt-denetle", json::object());
}

json veriAktarIslemi(const Yerler& yer, const json& istek) {
    std::string kaynak = kirp(metinUye(istek, "yol"));
    while (!kaynak.empty() && kaynak.front() == '"') kaynak.erase(kaynak.begin());
    while (!kaynak.empty() && kaynak.back() == '"') kaynak.pop_back();
    if (kaynak.empty())
        return basarisiz("Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\" + etkinUrun().VeriTabani + ").");
    if (!dosyaVar(yer.kurulumDosyasi()))
        return basarisiz("Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");

    {
        std::ifstream f(yol(kaynak), std::ios::binary);
        if (!f) return basarisiz("Dosya açılamadı: " + errnoMetni(errno));
        char bas[16] = {};
        f.read(bas, sizeof bas);
        if (f.gcount() < 15 || std::string_view(bas, 15) != "SQLite format 3")
            return basarisiz("Seçilen dosya bir SQLite veritabanı değil.");
    }
    if (anaOrnekCalisiyor()) return basarisiz("Program açıkken veri aktarılamaz; önce programı kapatın.");

    yerelSunucu.durdur();
    const std::string vt = yer.veritabani();
    const std::string onceki = yolBirlestir({yer.yedekler(), "aktarim-oncesi-" + simdiDosyaDamgasi() + ".sqlite"});
    if (auto r = dosyaKopyala(vt, onceki); !r) return basarisiz("Mevcut veri yedeklenemedi: " + r.error().metin);
    if (auto r = dosyaKopyala(kaynak, vt); !r) {
        (void)dosyaKopyala(onceki, vt);
        return basarisiz("Aktarım başarısız, eski hâline döndürüldü: " + r.error().metin);
    }
    std::error_code ec;
    fs::remove(yol(vt + "-wal"), ec);
    fs::remove(yol(vt + "-shm"), ec);
    gunluk("SERVİS eski veri aktardı: %s (önceki yedek %s)", kaynak, onceki);

    json y = yerelSunucu.cli("vt-denetle", json::object());
    if (!y.is_object()) y = json{{"ok", false}};
    y["mesaj"] = "Eski veri aktarıldı. Önceki veri yedeklendi: " + onceki + "\n" + metinUye(y, "mesaj");
    return y;
}

json taniIslemi(const Yerler& yer, const json&) {
    auto r = taniYaz(yer, varsayilanTaniYolu(yer));
    if (!r) {
        gunluk("tanı dosyası yazılamadı: %v", r.error());
        return basarisiz("Tanı dosyası oluşturulamadı: " + r.error().metin);
    }
    gunluk("tanı dosyası yazıldı: %s", *r);
    return json{{"ok", true}, {"mesaj", "Tanı dosyası oluşturuldu: " + *r}, {"yol", *r}};
}

json acilisIslemi(const json& istek) {
    const bool acik = bayrakUye(istek, "acik");
    if (auto r = acilistaBaslat(acik); !r) {
        gunluk("SERVİS oturum açılışında başlatma ayarlanamadı: %v", r.error());
        return basarisiz(r.error().metin);
    }
    gunluk("SERVİS oturum açılışında başlatma = %v (%s)", acik, acilisKaydi());
    const bool simdi = acilistaBasliyor();
    return json{{"ok", true},
                {"mesaj", simdi ? "Program oturum açılışında başlayacak." : "Oturum açılışında başlatma kapatıldı."},
                {"oturum_acilisinda", simdi}};
}

json gunluklerIslemi(const Yerler& yer, const json&) {
    std::string logs = yer.uygulamaGunlukleri();
    return json{
        {"ok", true},
        {"program", kuyruk(sonGunluk(yer.gunlukKlasoru()), gunlukSatirlari)},
        {"php", kuyruk(yer.phpHataGunlugu(), gunlukSatirlari)},
        {"uygulama", kuyruk(sonGunluk(logs), gunlukSatirlari)},
    };
}

}  // namespace kavlen
