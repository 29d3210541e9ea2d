// The embedded window's decisions, once for every platform.
#include "window/yerlesik.hpp"

#include <cctype>
#include <chrono>

#include <algorithm>

#include "bridge/yerlesik.hpp"
#include "core/koken.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "window/test_kancalari.hpp"
#include "window/yazdirma.hpp"

namespace kavlen {

namespace {

// Within this time after an address went to the system's handler, another is taken as part of
// the same user action.
constexpr auto disAcmaAraligi = std::chrono::seconds(1);

constexpr const char* okunmamisAyraci = " \u2014 ";
constexpr const char* okunmamisSonu = " okunmamış ileti";
// Where the user finds the way out, as each desktop shows its tray.
constexpr const char* tepsiIpucuMetni =
    windowsMu ? "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ tıklayıp "
                "Çıkış'ı seçin."
              : "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için bildirim alanındaki simgenin menüsünden "
                "Çıkış'ı seçin.";

std::atomic<std::shared_ptr<yerlesikPencere>> etkinPencere;

std::string okunmamisMetni(const std::string& ad, int n) {
    return n <= 0 ? ad : ad + okunmamisAyraci + std::to_string(n) + okunmamisSonu;
}

// The page-health clock; tests move it.
SayfaSagligi::Saat sayfaSaati() {
    if (auto yerine = test::sayfaSaatiKancasi.al()) return yerine();
    return std::chrono::steady_clock::now();
}

// The error page shown instead of reloading a page that keeps dying, with a button that tries
// the application again.
std::string hataSayfasi(const std::string& adres) {
    std::string a;
    for (char c : adres) a += c == '\'' || c == '"' || c == '<' || c == '&' ? std::string("%") + "0123456789ABCDEF"[(c >> 4) & 15] + "0123456789ABCDEF"[c & 15] : std::string(1, c);
    const std::string html =
        "<!doctype html><html lang=\"tr\"><meta charset=\"utf-8\"><title>Sayfa kapandı</title>"
        "<body style=\"font-family:sans-serif;background:#202020;color:#eee;padding:3em\">"
        "<h1>Uygulama sayfası tekrar tekrar kapandı</h1>"
        "<p>Sayfa kısa sürede birkaç kez kapandığı için kendiliğinden yeniden yüklenmedi. Kaydedilmemiş bir işlem "
        "kaybolmuş olabilir.</p>"
        "<p><button style=\"font-size:1.2em;padding:.5em 1.5em\" onclick=\"location.href='" + a +
        "'\">Yeniden yükle</button></p></body></html>";
    std::string u = "data:text/html;charset=utf-8,";
    for (unsigned char c : html) {
        if (std::isalnum(c) || c == '.' || c == ',' || c == ':' || c == '-' || c == '=' || c == '/' || c >= 0x80)
            u += static_cast<char>(c);
        else {
            u += '%';
            u += "0123456789ABCDEF"[c >> 4];
            u += "0123456789ABCDEF"[c & 15];
        }
    }
    return u;
}

const char* sonMetni(SayfaSureciSonu s) {
    switch (s) {
        case SayfaSureciSonu::coktu: return "çöktü";
        case SayfaSureciSonu::yanitsiz: return "yanıt vermiyor";
        case SayfaSureciSonu::bellekAsti: return "bellek sınırını aştı";
        case SayfaSureciSonu::sonlandi: break;
    }
    return "sonlandı";
}

void tamEkranDegistirKuyrukta() {
    uiDa([] {
        if (auto p = etkinPencereAl()) p->tamEkranDegistir();
    });
}

}  // namespace

std::vector<TepsiMenuOgesi> tepsiMenusu() {
    return {
        {TepsiSecimi::ac, etkinUrun().Ad + " penceresini aç"},
        {TepsiSecimi::ayarlar, "Uygulama ayarları…"},
        {TepsiSecimi::yok, ""},
        {TepsiSecimi::cikis, "Çıkış"},
    };
}

bool tepsiUrunu() {
    if (auto yerine = test::tepsiUrunuKancasi.al()) return yerine();
    return etkinUrun().Tepside;
}

AcilisGorunumu acilisGorunumu(const std::string& profil) {
    // The wizard's page is dark; the application's pages are light.
    if (profil == "sihirbaz") return {0x0b1020, 0xeef1f8, "Başlatılıyor…"};
    return {0xf5f5f7, 0x1d1d1f, "Başlatılıyor…"};
}

yerlesikPencere::yerlesikPencere(PencereAyar a) : ayar(std::move(a)) {}

std::string yerlesikPencere::baslikMetni() const {
    return okunmamisMetni(ayar.Baslik.empty() ? etkinUrun().Ad : ayar.Baslik, okunmamisSayi);
}

std::string yerlesikPencere::tepsiMetni() const { return okunmamisMetni(etkinUrun().Ad, okunmamisSayi); }

// ---- window-thread queue -------------------------------------------------------------------

void yerlesikPencere::uiDa(std::function<void()> is) {
    {
        std::lock_guard l(kuyrukKlt);
        kuyruk.push_back(std::move(is));
    }
    uyandir();
}

void yerlesikPencere::kuyruguCalistir() {
    std::vector<std::function<void()>> al;
    {
        std::lock_guard l(kuyrukKlt);
        al.swap(kuyruk);
    }
    for (auto& f : al) try {
            if (f) f();
        } catch (...) {
        }
}

// ---- life of the window --------------------------------------------------------------------

void yerlesikPencere::ac() {
    ilkGosterim();
    tamEkranUygula(tamEkranTercihi(ayar));
    if (!tamEkran) buyut();
    oneAl();
    if (tepsiUrunu() && uygulamaPenceresi()) tepsiEkle();
    gunluk("yerleşik pencere açıldı (%s)", motor());
    if (ayar.Adres.empty() && ayar.Acilis) {
        std::weak_ptr<yerlesikPencere> zayif = weak_from_this();
        ayar.Acilis->dinle([zayif](std::optional<std::string> adres) {
            if (auto p = zayif.lock()) p->uiDa([zayif, adres] {
                    if (auto q = zayif.lock()) q->adresGeldi(adres);
                });
        });
    }
}

void yerlesikPencere::gorunumHazir() {
    gorunumVar = true;
    ilkSayfa();
}

void yerlesikPencere::adresGeldi(std::optional<std::string> adres) {
    if (!ayar.Adres.empty()) return;
    if (!adres) {
        // Nothing to show: the run tells why once the window is gone.
        cik();
        return;
    }
    ayar.Adres = *adres;
    ilkSayfa();
}

// The first page needs both the view and the address, whichever comes last, and the bridge
// before it: the page's first script may already ask for it.
void yerlesikPencere::ilkSayfa() {
    if (!gorunumVar || ayar.Adres.empty() || ilkSayfaAcildi) return;
    ilkSayfaAcildi = true;
    std::weak_ptr<yerlesikPencere> zayif = weak_from_this();
    kopruKur([zayif] {
        auto p = zayif.lock();
        if (!p || p->cikis) return;
        p->gorunumuAc();
        p->git(p->ayar.Adres);
    });
}

void yerlesikPencere::git(const std::string& adres) {
    if (!adres.empty()) yukle(adres);
}

bool yerlesikPencere::kapatmaIstegi() {
    if (!tepsiUrunu() || cikis || !uygulamaPenceresi()) return false;
    if (!tepside) tepsiEkle();
    // Without a tray a user can reach, a hidden window could never come back.
    if (!tepsiGorunur()) {
        gunluk("bildirim alanı yok, pencere gizlenmeden kapatılıyor");
        return false;
    }
    gizle();
    if (!ipucu) {
        ipucu = true;
        balon(etkinUrun().Ad + " çalışmaya devam ediyor", tepsiIpucuMetni);
    }
    return true;
}

void yerlesikPencere::cik() {
    cikis = true;
    kapatIste();
}

void yerlesikPencere::sonlandirmaIstegi() {
    gunluk("sonlandırma isteği alındı, pencere kapatılıyor");
    cik();
}

void yerlesikPencere::gitti() { tepsiKaldir(); }

// ---- full screen ---------------------------------------------------------------------------

void yerlesikPencere::tamEkranUygula(bool ac) {
    tamEkran = ac;
    tamEkranYerlesimi(ac);
    if (uygulamaPenceresi()) {
        sayfaTamEkran = ac;
        sayfaKiosk = ayar.Kiosk;
        sayfayaGonder(json{{"olay", "tamekran"}, {"v", ac}, {"kiosk", ayar.Kiosk}});
    }
}

void yerlesikPencere::tamEkranDegistir() {
    if (ayar.Kiosk) return;
    tamEkranUygula(!tamEkran);
}

void yerlesikPencere::f11(bool tekrar) {
    if (!tekrar) tamEkranDegistir();
}

void yerlesikPencere::ayarlarAc() { sayfayaGonder(json{{"olay", "ayarlar"}}); }

void yerlesikPencere::one() {
    goster();
    if (tamEkran) tamEkranUygula(true);
    oneAl();
}

// ---- tray ----------------------------------------------------------------------------------

void yerlesikPencere::tepsiEkle() {
    if (tepside) return;
    tepside = tepsiKur();
}

void yerlesikPencere::tepsiKaldir() {
    if (!tepside) return;
    tepsiSil();
    tepside = false;
}

void yerlesikPencere::balon(const std::string& baslik, const std::string& metin) {
    // Any notification brings the icon, which then stays until the window goes.
    if (!tepside) tepsiEkle();
    balonGoster(baslik, metin);
}

void yerlesikPencere::okunmamis(int n) {
    okunmamisSayi = std::max(n, 0);
    baslikYaz(baslikMetni());
    // The count alone never brings the icon.
    if (tepside) tepsiGuncelle();
}

void yerlesikPencere::tepsiSecildi(TepsiSecimi s) {
    switch (s) {
        case TepsiSecimi::ac:
            one();
            break;
        case TepsiSecimi::ayarlar:
            one();
            ayarlarAc();
            break;
        case TepsiSecimi::cikis:
            cik();
            break;
        case TepsiSecimi::yok:
            break;
    }
}

// ---- the page ------------------------------------------------------------------------------

bool yerlesikPencere::iletiKabul(std::string_view gonderen) {
    // Only the application's own pages reach the ports, scales and window settings, whatever
    // site the window was led to.
    if (ayniKoken(gonderen, ayar.Adres)) return true;
    std::string k = koken(gonderen);
    if (k.empty()) k = std::string(gonderen.substr(0, gonderen.find_first_of("?#")));
    if (yabanciKokenler.insert(k).second) gunluk("başka kökenden sayfa iletisi yok sayıldı: %s", k);
    return false;
}

void yerlesikPencere::iletiGeldi(std::string_view gonderen, std::string metin) {
    if (!iletiKabul(gonderen)) return;
    sayfaIletisiGorev(std::move(metin), {.tamEkranAc = tamEkranDegistirKuyrukta,
                                         .kapatAc = [] { pencereKapat(); },
                                         .veriKlasoru = ayar.Yerler.veri,
                                         .belge = belgeNo(),
                                         .sistemdeAc = disAc,
                                         .bildirim = bildirimGoster,
                                         .okunmamis = okunmamisGoster});
}

bool yerlesikPencere::uygulamaDisi(const std::string& adres) const {
    return basliyorHarfsiz(adres, "mailto:") || (!ayniKoken(adres, ayar.Adres) && disAdresMi(ayar.Adres, adres));
}

GezinmeKarari yerlesikPencere::gezinmeKarari(const std::string& adres, Gezinme g) {
    if (!uygulamaDisi(adres)) return GezinmeKarari::gec;
    const bool posta = basliyorHarfsiz(adres, "mailto:");
    // A frame of another site stays in its frame: it has no bridge, and only the window's own
    // document speaks for the user (thirty frames are not thirty browsers).
    if (!g.anaCerceve) {
        if (!posta) return GezinmeKarari::gec;
        gezinmeReddi("çerçeveden", adres);
        return GezinmeKarari::engelle;
    }
    if (!g.kullaniciEylemi) {
        gezinmeReddi("kullanıcı eylemi yok", adres);
        return GezinmeKarari::engelle;
    }
    // One action, one start: a double click or a handler that asks again opens one browser.
    const auto simdi = sayfaSaati();
    if (sonDisAcma && simdi - *sonDisAcma < disAcmaAraligi) {
        gezinmeReddi("aynı eylemde bir kez açıldı", adres);
        return GezinmeKarari::engelle;
    }
    sonDisAcma = simdi;
    // The shell is called after the runtime's event: it can run a message loop of its own.
    uiDa([adres] { disAc(adres); });
    return GezinmeKarari::disarida;
}

void yerlesikPencere::gezinmeReddi(const char* neden, const std::string& adres) {
    std::string k = basliyorHarfsiz(adres, "mailto:") ? std::string("mailto:") : koken(adres);
    if (engellenenKokenler.insert(std::string(neden) + " " + k).second)
        gunluk("dış adres açılmadı (%s): %s", neden, k);
}

void yerlesikPencere::sayfayiGeriGetir() {
    if (ayniKoken(simdikiAdres(), ayar.Adres)) yenile();
    else git(ayar.Adres);
}

void yerlesikPencere::yeniPencereIstegi(const std::string& adres, bool kullaniciEylemi) {
    // A new window is a top-level document of its own.
    if (gezinmeKarari(adres, {true, kullaniciEylemi}) != GezinmeKarari::gec) return;
    if (ayniKoken(adres, ayar.Adres)) {
        git(adres);
        return;
    }
    std::string k = koken(adres);
    gunluk("yeni pencere isteği reddedildi: %s", k.empty() ? adres.substr(0, adres.find_first_of("?#")) : k);
}

void yerlesikPencere::sayfaSureciBitti(SayfaSureciSonu neden) {
    if (neden == SayfaSureciSonu::yanitsiz) {
        sayfaYanitsiz();
        return;
    }
    ++sayfaSonuSayisi;
    if (saglik.oldu(sayfaSaati()) == SayfaSagligi::Eylem::yenidenYukle) {
        // A blank window helps nobody, so the page comes back.
        gunluk("yerleşik pencerenin sayfa süreci %s (%d. kez), sayfa yeniden yükleniyor", sonMetni(neden),
               sayfaSonuSayisi);
        sayfayiGeriGetir();
        return;
    }
    // Reloading a page that keeps dying only loses more: the user decides when to try again.
    gunluk("yerleşik pencerenin sayfa süreci %s (%d. kez); %d dakikada %d kez kapandı, hata sayfası gösteriliyor",
           sonMetni(neden), sayfaSonuSayisi,
           static_cast<int>(SayfaSagligi::yenidenYuklemePenceresi.count()), SayfaSagligi::yenidenYuklemeSiniri + 1);
    yukle(hataSayfasi(ayar.Adres));
}

void yerlesikPencere::sayfaYanitsiz() {
    if (saglik.yanitsiz(sayfaSaati()) != SayfaSagligi::Eylem::sor) return;
    gunluk("yerleşik pencerenin sayfası %d saniyedir yanıt vermiyor, kullanıcıya soruluyor",
           static_cast<int>(SayfaSagligi::sormaSuresi.count()));
    // Not inside the runtime's event: a message box there would run its loop in the handler.
    std::weak_ptr<yerlesikPencere> zayif = weak_from_this();
    uiDa([zayif] {
        auto p = zayif.lock();
        if (!p) return;
        if (p->yanitsizSor()) {
            gunluk("yanıt vermeyen sayfa için beklemek seçildi");
            p->saglik.beklemeSecildi(sayfaSaati());
        } else {
            gunluk("yanıt vermeyen sayfa kullanıcının isteğiyle yeniden yükleniyor");
            p->sayfayiGeriGetir();
        }
    });
}

std::string yerlesikPencere::yalnizcaUygulamada(const std::string& betik) const {
    // location.origin is written as koken() writes it: lower case, default port left out.
    return "if (location.origin === " + jsonYaz(json(koken(ayar.Adres))) + ") {\n" + betik + "\n}\n";
}

void yerlesikPencere::betikCalistiriciKur() {
    std::weak_ptr<yerlesikPencere> zayif = weak_from_this();
    betikCalistiriciAyarla([zayif](const std::string& betik) {
        if (auto q = zayif.lock()) q->uiDa([q, betik] { q->betikYurut(betik); });
    });
    // Checked again on the window thread, where documents change: a reply or port data meant
    // for a page that has gone never runs in the next one.
    belgeCalistirici.ayarla([zayif](const std::string& betik, std::uint64_t belge) {
        if (auto q = zayif.lock())
            q->uiDa([q, betik, belge] {
                if (!belge || belge == belgeNo()) q->betikYurut(betik);
            });
    });
}

void yerlesikPencere::belgeDegisti() { yeniBelge(); }

void yerlesikPencere::kapanis() {
    belgeCalistirici.ayarla(nullptr);
    betikCalistiriciAyarla(nullptr);
    sayfaYazdirmayiKaldir();
    seriHepsiniKapat();
}

// ---- the one open window -------------------------------------------------------------------

std::shared_ptr<yerlesikPencere> etkinPencereAl() { return etkinPencere.load(); }

EtkinPencere::EtkinPencere(std::shared_ptr<yerlesikPencere> p) { etkinPencere.store(std::move(p)); }
EtkinPencere::~EtkinPencere() { etkinPencere.store(nullptr); }

bool yerlesikDestekli() { return true; }

bool uiDa(std::function<void()> is) {
    auto p = etkinPencere.load();
    if (!p) return false;
    p->uiDa(std::move(is));
    return true;
}

void oneGetirIstegi() {
    // A browser's application window belongs to the browser; nothing here can raise it.
    if (!uiDa([] {
            if (auto p = etkinPencereAl()) p->one();
        }))
        gunluk("öne getirilecek yerleşik pencere yok (tarayıcı penceresi öne getirilemiyor)");
}

void pencereKapat() {
    kapatmaIsteginiKaydet();
    if (auto p = etkinPencere.load(); p && p->acik.load()) p->cik();
    tarayiciKapat();
}

void bildirimGoster(const std::string& baslik, const std::string& govde) {
    uiDa([baslik, govde] {
        if (auto p = etkinPencereAl()) p->balon(baslik, govde);
    });
}

void okunmamisGoster(int n) {
    uiDa([n] {
        if (auto p = etkinPencereAl()) p->okunmamis(n);
    });
}

namespace test {

Kanca<bool()> tepsiUrunuKancasi;

void* etkinPencereTutamagi() {
    auto p = etkinPencere.load();
    return p ? p->tutamak() : nullptr;
}

}  // namespace test

namespace test {
Kanca<SayfaSagligi::Saat()> sayfaSaatiKancasi;
}  // namespace test

}  // namespace kavlen
