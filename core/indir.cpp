#include "core/indir.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/ozet.hpp"
#include "core/platform.hpp"

namespace kavlen {

Sonuc<Indirilen> dosyaIndir(const HttpIstek& istek, const std::string& hedef, const IndirmeAyari& ayar) {
    HttpIstemci istemci(ayar.sure, ayar.enCokYonlendirme);
    Indirilen s;
    bool basGeldi = false;
    bool boyutHatasi = false;
    AcikDosya dosya;
    std::optional<Hata> dosyaHatasi;
    Sha256 ozet;

    auto sistemHatasi = [&](HataTuru tur, int kod) { dosyaHatasi = Hata{hedef + ": " + errnoMetni(kod ? kod : EIO), tur}; };
    auto basladi = [&](const HttpYanit& y) {
        basGeldi = true;
        s.bas = y;
        s.dosya = ayar.dosyaMi ? ayar.dosyaMi(y) : y.durum == 200;
        if (!s.dosya) return;
        if (ayar.enCokBoyut >= 0 && y.uzunluk > ayar.enCokBoyut) {
            boyutHatasi = true;
            return;
        }
        errno = 0;
        dosya = dosyaAc(hedef, "wb");
        if (!dosya) sistemHatasi(HataTuru::dosyaAcma, errno);
        // The transport's chunk goes straight to the file: no second buffer.
        else std::setvbuf(dosya.get(), nullptr, _IONBF, 0);
    };
    auto parca = [&](const char* p, std::size_t n) {
        if (!s.dosya) {
            std::size_t yer = ayar.digerGovdeSiniri - s.govde.size();
            s.govde.append(p, std::min(n, yer));
            return n < yer;
        }
        if (boyutHatasi) return false;
        // Never more than allowed, nor than announced.
        const long long sinir = s.bas.uzunluk >= 0 && (ayar.enCokBoyut < 0 || s.bas.uzunluk < ayar.enCokBoyut)
                                    ? s.bas.uzunluk
                                    : ayar.enCokBoyut;
        if (sinir >= 0 && static_cast<long long>(n) > sinir - s.boyut) {
            boyutHatasi = true;
            return false;
        }
        if (!dosya) return false;
        errno = 0;
        if (std::fwrite(p, 1, n, dosya.get()) != n) {
            sistemHatasi(HataTuru::dosyaYazma, errno);
            return false;
        }
        ozet.guncelle(p, n);
        s.boyut += static_cast<long long>(n);
        if (ayar.ilerleme) ayar.ilerleme(s.boyut, s.bas.uzunluk > 0 ? s.bas.uzunluk : 0);
        return true;
    };
    auto r = istemci.gonder(istek, basladi, parca);

    if (dosya) {
        errno = 0;
        if (std::fclose(dosya.release()) != 0 && !dosyaHatasi) sistemHatasi(HataTuru::dosyaYazma, errno);
    }
    if (!basGeldi) {
        if (r) return hata(HataTuru::baglanti, "yanıt gelmedi");
        return hata(HataTuru::baglanti, r.error().metin);
    }
    if (!s.dosya) return s;
    if (boyutHatasi) return hata(HataTuru::buyuk, "dosya izin verilen boyutu aşıyor");
    if (dosyaHatasi) return std::unexpected(*dosyaHatasi);
    if (!r) return hata(HataTuru::kesildi, r.error().metin);
    s.ozet = ozet.bitir();
    return s;
}

}  // namespace kavlen
