#include "server/indir.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/http.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "server/hazirlik.hpp"

namespace kavlen {

namespace {

constexpr std::chrono::minutes indirmeSuresi{30};
constexpr int enCokYonlendirme = 10;
constexpr long long mebibayt = 1024 * 1024;

std::string sistemHataMetni(const std::string& yolu, int kod) {
    return yolu + ": " + std::generic_category().message(kod);
}

std::FILE* yazmayaAc(const std::string& yolu) {
#ifdef _WIN32
    return _wfopen(yol(yolu).c_str(), L"wb");
#else
    return std::fopen(yol(yolu).c_str(), "wb");
#endif
}

}  // namespace

Sonuc<void> indir(const std::string& adres, const std::string& hedef, const std::string& beklenenOzet,
                  const std::string& etiket, int basYuzde, int sonYuzde) {
    HttpIstemci istemci(indirmeSuresi, enCokYonlendirme);
    HttpIstek istek;
    istek.adres = adres;

    bool basGeldi = false;
    int durum = 0;
    long long bildirilen = 0;
    long long toplam = 0;
    std::FILE* dosya = nullptr;
    std::string dosyaHatasi;
    Sha256 ozet;

    auto basladi = [&](const HttpYanit& y) {
        basGeldi = true;
        durum = y.durum;
        if (durum != 200) return;
        bildirilen = y.uzunluk > 0 ? y.uzunluk : 0;
        errno = 0;
        dosya = yazmayaAc(hedef);
        if (!dosya) dosyaHatasi = sistemHataMetni(hedef, errno ? errno : EIO);
        // The data goes to the file in the chunks the transport hands us; no second buffer.
        else std::setvbuf(dosya, nullptr, _IONBF, 0);
    };
    auto parca = [&](const char* p, std::size_t n) {
        if (!dosya) return false;
        if (std::fwrite(p, 1, n, dosya) != n) {
            dosyaHatasi = sistemHataMetni(hedef, errno ? errno : EIO);
            return false;
        }
        ozet.guncelle(p, n);
        toplam += static_cast<long long>(n);
        if (bildirilen > 0) {
            hazirlik.yaz(bicimle("%s (%d / %d MB)", {etiket, toplam / mebibayt, bildirilen / mebibayt}),
                         static_cast<int>(basYuzde + (sonYuzde - basYuzde) * toplam / bildirilen));
        }
        return true;
    };
    auto sonuc = istemci.gonder(istek, basladi, parca);

    // A 200 reply with an empty body never calls parca: the file must still exist afterwards.
    if (sonuc && durum == 200 && !dosya && dosyaHatasi.empty()) {
        errno = 0;
        dosya = yazmayaAc(hedef);
        if (!dosya) dosyaHatasi = sistemHataMetni(hedef, errno ? errno : EIO);
    }
    if (dosya) {
        if (std::fclose(dosya) != 0 && dosyaHatasi.empty()) dosyaHatasi = sistemHataMetni(hedef, errno ? errno : EIO);
        dosya = nullptr;
    }
    if (!basGeldi) return hata(etiket + ": bağlantı kurulamadı");
    if (durum != 200) return hata(bicimle("%s: sunucu %d döndürdü", {etiket, durum}));
    if (!dosyaHatasi.empty()) return hata(dosyaHatasi);
    if (!sonuc) return hata(etiket + ": indirme yarıda kesildi");

    if (beklenenOzet.empty()) return {};
    if (!esitHarfsiz(ozet.bitir(), beklenenOzet)) {
        std::error_code ec;
        std::filesystem::remove(yol(hedef), ec);
        return hata(etiket + ": dosya doğrulanamadı (SHA-256 tutmadı)");
    }
    return {};
}

}  // namespace kavlen
