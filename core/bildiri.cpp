#include "core/bildiri.hpp"

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"

namespace kavlen {

namespace {
constexpr const char* servise = "Sorun sürerse teknik servise başvurun.";
}

std::string veriKlasoruBildirisi(const Hata& h) {
    return std::string("Veri klasörü hazırlanamadı: program, verilerini kaydedeceği klasörü oluşturamadı.\n\n") +
           "Disk dolmuş olabilir: yer açıp programı yeniden açın. " + servise +
           " Disk salt okunur ya da klasöre yazma izni yok olabilir.\n\nAyrıntı: " + h.metin;
}

std::string baslatmaBildirisi(const Yerler& y, const Hata&) {
    std::string m = "Program başlatılamadı: ";
    // The cause is looked up again here rather than read from the error's wording.
    if (!dosyaVar(yolBirlestir({y.uygulama, "merox-router.php"})))
        return m + "programın dosyaları eksik.\n\nProgramı yeniden kurun. " + servise;
    if (y.phpYolu().empty()) {
        if constexpr (windowsMu)
            return m + "PHP bulunamadı.\n\nProgramı kapatıp yeniden açın; kurulum ekranı PHP'yi yeniden hazırlar. " + servise;
        return m + "PHP bulunamadı.\n\nphp-cli ve php-sqlite3 paketlerini kurup tekrar deneyin. " + servise;
    }
    return m + "uygulama sunucusu açılmadı.\n\nBilgisayarı yeniden başlatıp programı tekrar açın. Sorun sürerse "
               "programı yeniden kurun ya da teknik servise başvurun; ayrıntı program günlüğündedir.";
}

std::string adresDegistiBildirisi(int eskiPort, int yeniPort) {
    return "Programın adresi değişti: her zamanki adresini (127.0.0.1:" + std::to_string(eskiPort) +
           ") başka bir program kullandığı için program bu kez 127.0.0.1:" + std::to_string(yeniPort) +
           " adresinden açıldı ve bundan sonra bu adresi kullanacak. Sayfanın bu bilgisayarda sakladığı ayarlar "
           "(örneğin kasa ayarları) bu yüzden eksik olabilir: eksik olanları yeniden girin ya da teknik "
           "servise haber verin.";
}

}  // namespace kavlen
