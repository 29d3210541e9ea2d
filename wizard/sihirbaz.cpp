// The wizard record: request guard, page, operation dispatcher and the setup operations,
// and the rules of one wizard opening (close watcher, early window return, time limit).
#include "wizard/sihirbaz.hpp"
#include "window/mesaj.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/acilis.hpp"
#include "core/arkaplan.hpp"
#include "core/cokme.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/giris.hpp"
#include "core/ozet.hpp"
#include "core/urun.hpp"
#include "core/koken.hpp"

namespace kavlen {

// Embedded at build time (wizard/derleme.cmake).
extern const std::string_view sihirbazSayfasi;
extern const std::string_view sihirbazIkonu;

namespace {

constexpr std::string_view retMetni = "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";
constexpr std::string_view icerikGuvenligi = "default-src 'self' 'unsafe-inline'; img-src 'self' data:";
// The reply to "guncelle-uygula" should reach the page before the window closes.
constexpr auto guncellemeKapatmaGecikmesi = std::chrono::milliseconds(1500);
constexpr std::size_t enAzParola = 8;
constexpr auto hazirlikDevralmaSuresi = std::chrono::seconds(2);
constexpr auto hazirlikBakmaAraligi = std::chrono::milliseconds(10);
constexpr std::size_t jetonBaytlari = 18;  // 24 characters of Base64
constexpr auto bilesenHazirTutma = std::chrono::seconds(1);  // how long a ready component is not looked for again
constexpr auto vedaSonrasiGizli = std::chrono::milliseconds(500);

// Equal length and bytes, in time that does not depend on where they differ.
bool sabitSurede(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char fark = 0;
    for (std::size_t i = 0; i < a.size(); ++i) fark |= static_cast<unsigned char>(a[i] ^ b[i]);
    return fark == 0;
}

int onaltiDeger(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request target: no scheme and host, no query, percent escapes decoded.
std::string istekYolu(std::string_view hedef) {
    for (std::string_view sema : {"http://", "https://"}) {
        if (basliyorHarfsiz(hedef, sema)) {
            hedef.remove_prefix(sema.size());
            auto b = hedef.find('/');
            hedef = b == std::string_view::npos ? std::string_view("/") : hedef.substr(b);
            break;
        }
    }
    hedef = hedef.substr(0, hedef.find_first_of("?#"));
    std::string yol;
    for (std::size_t i = 0; i < hedef.size(); ++i) {
        if (hedef[i] == '%' && i + 2 < hedef.size()) {
            int y = onaltiDeger(hedef[i + 1]), a = onaltiDeger(hedef[i + 2]);
            if (y >= 0 && a >= 0) {
                yol += static_cast<char>(y * 16 + a);
                i += 2;
                continue;
            }
        }
        yol += hedef[i];
    }
    return yol;
}

// The value of `ad` in the query of a request target, when there is one.
std::optional<std::string> sorguDegeri(std::string_view hedef, std::string_view ad) {
    auto soru = hedef.find('?');
    if (soru == std::string_view::npos) return std::nullopt;
    std::string_view sorgu = hedef.substr(soru + 1);
    sorgu = sorgu.substr(0, sorgu.find('#'));
    while (!sorgu.empty()) {
        std::string_view parca = sorgu.substr(0, sorgu.find('&'));
        sorgu.remove_prefix(std::min(sorgu.size(), parca.size() + 1));
        auto esit = parca.find('=');
        if (parca.substr(0, esit) == ad) return std::string(esit == std::string_view::npos ? "" : parca.substr(esit + 1));
    }
    return std::nullopt;
}

// The value of the cookie `ad` in a Cookie header.
std::optional<std::string> cerezDegeri(std::string_view baslik, std::string_view ad) {
    while (!baslik.empty()) {
        std::string_view parca = baslik.substr(0, baslik.find(';'));
        baslik.remove_prefix(std::min(baslik.size(), parca.size() + 1));
        while (!parca.empty() && parca.front() == ' ') parca.remove_prefix(1);
        auto esit = parca.find('=');
        if (esit != std::string_view::npos && parca.substr(0, esit) == ad) return std::string(parca.substr(esit + 1));
    }
    return std::nullopt;
}

std::string egikCizgisiz(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

// Every placeholder replaced in one pass; inserted values are not looked at again.
std::string sayfaDoldur(std::string_view sablon, const std::map<std::string, std::string, std::less<>>& degerler) {
    std::string o;
    o.reserve(sablon.size() + 256);
    std::size_t i = 0;
    while (i < sablon.size()) {
        auto b = sablon.find("{{", i);
        if (b == std::string_view::npos) break;
        auto e = sablon.find("}}", b + 2);
        if (e == std::string_view::npos) break;
        auto it = degerler.find(sablon.substr(b + 2, e - b - 2));
        if (it == degerler.end()) {
            o.append(sablon.substr(i, b + 2 - i));
            i = b + 2;
            continue;
        }
        o.append(sablon.substr(i, b - i));
        o.append(it->second);
        i = e + 2;
    }
    o.append(sablon.substr(i));
    return o;
}

std::size_t harfSayisi(std::string_view s) {
    std::size_t n = 0;
    for (char16_t c : utf16(s))
        if (c < 0xDC00 || c > 0xDFFF) ++n;  // a surrogate pair is one character
    return n;
}

// What the components step says it does: Windows provisions PHP itself, Linux takes it from the
// system's packages and can only look for it.
std::string bilesenMetni(const Urun& u) {
    if constexpr (windowsMu)
        return u.Ad + " için gerekli çalışma bileşenleri (PHP) bu bilgisayara kuruluyor. Yalnızca ilk açılışta yapılır.";
    return u.Ad + " için gerekli çalışma bileşeni (PHP) bu bilgisayarda aranıyor. Linux'ta PHP, sistemin paketleriyle "
                  "(php-cli ve php-sqlite3) kurulur.";
}

}  // namespace

std::string sihirbazSayfasiMetni(const Urun& u, const std::string& kip, const std::string& jeton) {
    return sayfaDoldur(sihirbazSayfasi, {{"JETON", jeton},
                                         {"SURUM", masaustuSurum},
                                         {"KIP", kip},
                                         {"URUN", u.Ad},
                                         {"URUN_BELIRTME", u.Belirtme},
                                         {"ACIKLAMA", u.Aciklama},
                                         {"RENK", u.Renk},
                                         {"URUN_KOD", u.Kod},
                                         {"BILESEN_METNI", bilesenMetni(u)}});
}

Sonuc<std::string> yeniJeton() {
    auto b = rastgeleBaytlar(jetonBaytlari);
    if (!b) return std::unexpected(b.error());
    return base64(*b, true, false);
}

Sihirbaz::Sihirbaz(std::string kip_, std::string jeton_, SihirbazKaynaklari kaynaklar)
    : jeton(std::move(jeton_)), kip(std::move(kip_)), k_(std::move(kaynaklar)) {
    islemler_ = {
        {"bilgi", false, [this](const json&) { return bilgi(); }},
        {"canli", false, [this](const json& istek) { return canliIsareti(istek); }},
        {"bilesen-hazirla", false, [this](const json&) { return bilesenHazirlaIslemi(); }},
        {"firma-kur", false, [this](const json& istek) { return firmaKur(istek); }},
        {"baslat", false, [this](const json&) { return baslat(); }},
        {"guncelle-denetle", false, [this](const json&) { return guncelleDenetle(); }},
        {"guncelle-uygula", false, [this](const json&) { return guncelleUygula(); }},
    };
    islemler_.insert(islemler_.end(), k_.servisIslemleri.begin(), k_.servisIslemleri.end());
}

bool Sihirbaz::hostUygun(const std::string& host) const {
    if (port_ <= 0) return false;
    std::string p = ":" + std::to_string(port_);
    // Host names are ASCII: no folding beyond A-Z.
    auto esit = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
            if (x != b[i]) return false;
        }
        return true;
    };
    return esit(host, "127.0.0.1" + p) || esit(host, "localhost" + p);
}

bool Sihirbaz::kokenUygun(const WebIstek& istek) const {
    if (esitHarfsiz(istek.fetchSite, "cross-site")) return false;
    if (!istek.origin) return true;
    std::string k = koken(*istek.origin);
    std::string p = ":" + std::to_string(port_);
    return k == "http://127.0.0.1" + p || k == "http://localhost" + p;
}

Sonuc<std::string> Sihirbaz::girisAnahtariVer() {
    auto a = yeniJeton();
    if (!a) return a;
    std::lock_guard l(anahtarKilidi_);
    if (oturum_.empty()) {
        auto o = yeniJeton();
        if (!o) return o;
        oturum_ = std::move(*o);
    }
    anahtar_ = *a;
    return a;
}

std::string Sihirbaz::cerezAdi() const { return "kavlen-sihirbaz-" + std::to_string(port_); }

bool Sihirbaz::anahtarKullan(std::string_view anahtar) {
    std::lock_guard l(anahtarKilidi_);
    if (anahtar_.empty() || !sabitSurede(anahtar, anahtar_)) return false;
    anahtar_.clear();
    return true;
}

bool Sihirbaz::oturumVar(const WebIstek& istek) {
    auto c = cerezDegeri(istek.cerez, cerezAdi());
    if (!c) return false;
    std::lock_guard l(anahtarKilidi_);
    return !oturum_.empty() && sabitSurede(*c, oturum_);
}

WebYanit Sihirbaz::ServeHTTP(const WebIstek& istek) {
    WebYanit y;
    y.basliklar = {{"Cache-Control", "no-store"}, {"X-Frame-Options", "DENY"}};
    auto ret = [&] {
        y.durum = 403;
        y.basliklar.emplace_back("Content-Type", "text/plain; charset=utf-8");
        y.basliklar.emplace_back("X-Content-Type-Options", "nosniff");
        y.govde = retMetni;
        return y;
    };
    // A page whose own name was pointed at 127.0.0.1 sends its own name as Host: refused, so it
    // can neither read the token from the page nor send operations.
    if (!hostUygun(istek.host) || !kokenUygun(istek)) return ret();

    const std::string yol = istekYolu(istek.hedef);
    if (istek.yontem == "GET") {
        if (yol == "/ikon.png") {
            if (sihirbazIkonu.empty()) {
                y.durum = 404;
                y.basliklar.emplace_back("Content-Type", "text/plain; charset=utf-8");
                y.govde = "404 page not found\n";
                return y;
            }
            y.basliklar.emplace_back("Content-Type", "image/png");
            y.govde = sihirbazIkonu;
            return y;
        }
        const std::string gosterilen = basliyor(yol, "/servis") ? "servis" : kip;
        // The token goes only to the window the program opened: its address carried a key,
        // traded here once for a cookie that scripts cannot read and other sites do not send;
        // the address is then cleaned, so the key shows nowhere afterwards.
        if (auto anahtar = sorguDegeri(istek.hedef, "giris")) {
            const bool yeni = anahtarKullan(*anahtar);
            if (!yeni && !oturumVar(istek)) return ret();
            y.durum = 303;
            y.basliklar.emplace_back("Location", basliyor(yol, "/servis") ? "/servis" : "/");
            if (yeni) {
                std::string oturum;
                {
                    std::lock_guard l(anahtarKilidi_);
                    oturum = oturum_;
                }
                y.basliklar.emplace_back("Set-Cookie", cerezAdi() + "=" + oturum + "; Path=/; HttpOnly; SameSite=Strict");
            }
            y.basliklar.emplace_back("Content-Type", "text/plain; charset=utf-8");
            return y;
        }
        if (!oturumVar(istek)) return ret();
        y.govde = sihirbazSayfasiMetni(etkinUrun(), gosterilen, jeton);
        y.basliklar.emplace_back("Content-Type", "text/html; charset=utf-8");
        y.basliklar.emplace_back("Content-Security-Policy", std::string(icerikGuvenligi));
        return y;
    }

    if (!islemKabul(istek)) return ret();

    const std::string ad = egikCizgisiz(yol);
    try {
        // The page's poll goes straight to its text (it reads no body); every other operation
        // through the table.
        if (ad == "bilgi") {
            y.govde = bilgiMetni();
        } else {
            json govde = json::object();
            if (!istek.govdeKesik) {
                if (auto j = jsonCoz(istek.govde); j && j->is_object()) govde = std::move(*j);
            }
            y.govde = jsonYaz(islem(ad, govde));
        }
    } catch (const std::exception& e) {
        gunluk("sihirbaz işlemi %s: %s", ad, e.what());
        y.govde = jsonYaz(basarisiz(std::string("İşlem yapılamadı: ") + e.what()));
    }
    y.basliklar.emplace_back("Content-Type", "application/json; charset=utf-8");
    y.govde += "\n";
    return y;
}

bool Sihirbaz::islemKabul(const WebIstek& istek) const {
    return istek.yontem == "POST" && hostUygun(istek.host) && kokenUygun(istek) && istek.jetonVar &&
           sabitSurede(istek.jeton, jeton);
}

bool Sihirbaz::islemIstegi(const WebIstek& istek) const {
    return islemKabul(istek) && egikCizgisiz(istekYolu(istek.hedef)) != "bilgi";
}

json Sihirbaz::islem(const std::string& ad, const json& istek) {
    auto i = std::find_if(islemler_.begin(), islemler_.end(), [&](const SihirbazIslemi& x) { return x.ad == ad; });
    if (i == islemler_.end()) return basarisiz("Bilinmeyen işlem.");
    // The one service-login gate of every operation.
    if (i->servisGerekli && !(k_.servisAcik && k_.servisAcik()))
        return basarisiz("Bu işlem için servis girişi gerekli.");
    if (!i->isle) return basarisiz("Bu işlem bu sürümde yok.");
    return i->isle(istek);
}

json Sihirbaz::bilgi() { return jsonCoz(bilgiMetni()).value_or(json::object()); }

// The page asks "bilgi" every few hundred milliseconds: the reply is written as text, the
// parts that stay the same while the wizard runs made once. The bytes are those of the
// sorted-key object the other replies are (keys in order, strings escaped by the same writer).
std::string Sihirbaz::bilgiMetni() {
    std::call_once(bilgiSabitBir_, [this] {
        auto m = [](const std::string& v) { return jsonYaz(json(v)); };
        const Urun u = etkinUrun();
        std::string cihaz = k_.bilgisayarAdi ? k_.bilgisayarAdi() : std::string();
        std::string kimlik = k_.donanimKimligi ? k_.donanimKimligi() : std::string();
        std::string isletim = k_.isletimAdi ? k_.isletimAdi() : std::string();
        bilgiSabit_[0] = ",\"cihaz\":" + m(cihaz) + ",\"donanim\":" + m(kimlik.substr(0, 16) + "\u2026") + ",\"hazirlik\":";
        bilgiSabit_[1] = ",\"isletim\":" + m(isletim) + ",\"kiosk\":";
        bilgiSabit_[2] = ",\"sunucu\":" + m(k_.yerler.servis) + ",\"surum\":" + m(masaustuSurum) + ",\"urun\":" + m(u.Ad) + "}";
        kurulumYolu_ = k_.yerler.kurulumDosyasi();
        cokmeKlasoru_ = k_.yerler.cokmeKlasoru();
    });
    auto evet = [](bool b) { return b ? "true" : "false"; };
    HazirlikGorunumu h = k_.hazirlik ? k_.hazirlik() : HazirlikGorunumu{};
    std::string s;
    s.reserve(512);
    s += "{\"bilesen_hazir\":";
    s += evet(bilesenHazirMi());
    s += bilgiSabit_[0];
    s += "{\"adim\":" + jsonYaz(json(h.adim)) + ",\"calisiyor\":" + evet(h.calisiyor) + ",\"hata\":" +
         jsonYaz(json(h.hata)) + ",\"yuzde\":" + std::to_string(h.yuzde) + "}";
    s += bilgiSabit_[1];
    s += evet(kioskAcik());
    s += ",\"kurulu\":";
    s += evet(dosyaVar(kurulumYolu_));
    s += ",\"ok\":true,\"oturum_acilisinda\":";
    s += evet(acilistaBasliyor());
    s += ",\"servis\":";
    s += evet(k_.servisAcik && k_.servisAcik());
    s += ",\"son_cokme\":" + jsonYaz(json(sonCokmeKlasorde(cokmeKlasoru_)));
    s += bilgiSabit_[2];
    return s;
}

bool Sihirbaz::bilesenHazirMi() {
    if (!k_.bilesenHazir) return false;
    // The page asks "bilgi" every few hundred milliseconds, and finding PHP walks PATH: a
    // component found ready is taken as ready for a moment. Not ready is asked again each
    // time, so the page sees the preparation's end at once.
    using Saat = std::chrono::steady_clock;
    const auto simdi = Saat::now().time_since_epoch();
    const auto goruldu = Saat::duration(bilesenHazirGoruldu_.load(std::memory_order_relaxed));
    if (goruldu.count() != 0 && simdi - goruldu < bilesenHazirTutma) return true;
    if (!k_.bilesenHazir()) return false;
    bilesenHazirGoruldu_.store(simdi.count(), std::memory_order_relaxed);
    return true;
}

json Sihirbaz::canliIsareti(const json& istek) {
    using T = SayfaCanliligi::Tur;
    T tur = bayrakUye(istek, "kapandi") ? T::kapandi : bayrakUye(istek, "gizli") ? T::gizli : T::gorunur;
    const auto simdi = std::chrono::steady_clock::now();
    std::lock_guard l(canliKilidi_);
    // A page that goes away says goodbye and, as it is hidden, sends one more sign; the two run
    // side by side and either may land last. The hidden sign right after a goodbye does not
    // undo it; a page that comes back says "gorunur".
    if (tur == T::gizli && canli_.tur == T::kapandi && simdi - canli_.zaman < vedaSonrasiGizli) tur = T::kapandi;
    canli_ = {tur, simdi};
    return json{{"ok", true}};
}

SayfaCanliligi Sihirbaz::canlilik() const {
    std::lock_guard l(canliKilidi_);
    return canli_;
}

json Sihirbaz::bilesenHazirlaIslemi() {
    // The preparation keeps its own guard; a request during or after a good run changes nothing.
    if (!k_.bilesenHazirla) return json{{"ok", true}};
    auto bitti = std::make_shared<Sinyal>();
    auto calistir = k_.bilesenHazirla;
    if (!arkaPlandaCalistir("bileşen hazırlığı", [calistir, bitti] {
            try {
                calistir();
            } catch (...) {
                bitti->ates();
                throw;
            }
            bitti->ates();
        }))
        return json{{"ok", true}};
    // The page polls right after this reply: wait until the run has taken over (or ended at
    // once), so that an earlier run's error is not read as this run's result.
    const auto son = std::chrono::steady_clock::now() + hazirlikDevralmaSuresi;
    while (!bitti->bekle(hazirlikBakmaAraligi) && std::chrono::steady_clock::now() < son)
        if (k_.hazirlik && k_.hazirlik().calisiyor) break;
    return json{{"ok", true}};
}

json Sihirbaz::firmaKur(const json& istek) {
    if (dosyaVar(k_.yerler.kurulumDosyasi())) return json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}};
    const Urun u = etkinUrun();
    json arg{{"kip", "masaustu"}, {"urun", u.Kod}};
    for (const char* ad : {"firma", "ad", "eposta", "parola", "telefon"}) arg[ad] = kirp(metinUye(istek, ad));
    const std::string firma = arg["firma"], yonetici = arg["ad"], eposta = arg["eposta"], parola = arg["parola"];
    // The page marks the fields named here, in the order of the form.
    json yanlis = json::array();
    if (firma.empty()) yanlis.push_back("firma");
    if (yonetici.empty()) yanlis.push_back("ad");
    if (eposta.find('@') == std::string::npos) yanlis.push_back("eposta");
    if (harfSayisi(parola) < enAzParola) yanlis.push_back("parola");
    if (!yanlis.empty()) {
        json r = basarisiz("Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.");
        r["alanlar"] = std::move(yanlis);
        return r;
    }
    // The password travels on the script's standard input, never on a command line.
    if (!k_.cli) return basarisiz("PHP hazır değil.");
    return k_.cli("kur", arg);
}

json Sihirbaz::baslat() {
    if (etkinUrun().Kip == "yerel" && !dosyaVar(k_.yerler.kurulumDosyasi())) return basarisiz("Kurulum tamamlanmadı.");
    hazir.ates();  // test and close in one step: two requests at once close it once
    return json{{"ok", true}};
}

json Sihirbaz::guncelleDenetle() {
    if (!k_.guncellemeDenetle) return basarisiz("Güncelleme denetlenemedi.");
    auto r = k_.guncellemeDenetle();
    if (!r) return basarisiz(r.error().metin);
    return json{{"ok", true}, {"guncelleme", guncellemeJson(*r)}};
}

json Sihirbaz::guncelleUygula() {
    if (!k_.guncellemeUygula) return basarisiz("Güncelleme kurulamadı.");
    if (auto r = k_.guncellemeUygula(); !r) return basarisiz(r.error().metin);
    // A service panel runs beside the program that holds the files: that one must close too.
    const bool panel = kip == "servis";
    (void)arkaPlandaCalistir("güncelleme sonrası kapatma", [panel, yerler = k_.yerler] {
        std::this_thread::sleep_for(guncellemeKapatmaGecikmesi);
        // Usually closed already, before the data was copied; a request nobody takes would
        // stay for the next start.
        if (panel && ornekCalisiyor(etkinUrun().Kod)) calisanOrnegiKapat(yerler);
        kapatIstegi.gonder(true);  // dropped when a request is already waiting
    });
    return json{{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}};
}

namespace {

// Whether the page has been silent for longer than its last sign allows, `bitis` being the
// moment the window's process ended.
bool sayfaSustu(const SayfaCanliligi& c, std::chrono::steady_clock::time_point bitis,
                const SihirbazSureleri& s, std::chrono::steady_clock::time_point simdi) {
    using T = SayfaCanliligi::Tur;
    if (c.tur == T::yok || c.zaman < bitis) {
        // Nothing since the process ended: a page that said goodbye is gone; any other has
        // a moment to speak up from the browser that took it over.
        auto sinir = c.tur == T::kapandi ? s.sessizKapanan : s.ilkSinyal;
        return simdi - bitis > sinir;
    }
    auto sinir = c.tur == T::gizli ? s.sessizGizli : c.tur == T::kapandi ? s.sessizKapanan : s.sessizGorunur;
    return simdi - c.zaman > sinir;
}

// Puts the previous bring-to-front function back when the wizard ends.
struct OneGetirGeriAl {
    std::function<void()> onceki;
    ~OneGetirGeriAl() { oneGetirKancasi.ayarla(std::move(onceki)); }
};

constexpr auto canlilikAdimi = std::chrono::milliseconds(100);

}  // namespace

SihirbazSonu sihirbazCalistir(const std::string& kip, std::string jeton, SihirbazKaynaklari kaynaklar,
                              SihirbazSureleri sureler) {
    using saat = std::chrono::steady_clock;
    const Urun u = etkinUrun();
    auto kutu = kaynaklar.mesaj ? kaynaklar.mesaj : iletiKutusu;
    auto mesaj = [kutu](const std::string& baslik, const std::string& metin) { kutu(MesajIcerigi{baslik, metin, {}}); };
    auto pencere = kaynaklar.pencere;
    auto kapat = kaynaklar.pencereKapat;
    auto tarayicidaydi = kaynaklar.pencereTarayicidaydi;
    const Yerler yerler = kaynaklar.yerler;
    auto acildi = kaynaklar.acildi;
    auto s = std::make_shared<Sihirbaz>(kip, std::move(jeton), std::move(kaynaklar));

    auto sunucu = SihirbazSunucusu::ac(s);
    if (!sunucu) {
        gunluk("kurulum ekranı açılamadı: %v", sunucu.error());
        mesaj(u.Ad, "Kurulum ekranı açılamadı: " + sunucu.error().metin);
        return SihirbazSonu::hata;
    }
    // From here on every way out closes the server with its connections (its destructor).
    std::unique_ptr<SihirbazSunucusu> sun = std::move(*sunucu);

    std::string adres = "http://" + sun->adres() + "/";
    if (kip == "servis") adres += "servis";

    auto kapandi = std::make_shared<Sinyal>();
    const bool izleyici = !!arkaPlandaCalistir("sihirbaz başlatma izleyicisi", [s, kapandi, kapat, sinir = sureler.enUzun] {
        if (!s->hazir.bekle(sinir)) return;
        kapandi->ates();
        if (kapat) kapat();
    });
    if (!izleyici) {
        gunluk("kurulum ekranı açılamadı: iş parçacığı başlatılamadı");
        mesaj(u.Ad, "Kurulum ekranı açılamadı: iş parçacığı başlatılamadı");
        return SihirbazSonu::hata;
    }

    // A close request (an update was started) ends the opening as it ends the application
    // window: the window closes and the wizard ends as closed, so the program ends.
    auto bitti = std::make_shared<Sinyal>();
    auto kapatildi = std::make_shared<Sinyal>();
    struct Bitir {
        std::shared_ptr<Sinyal> s;
        ~Bitir() { s->ates(); }
    } bitir{bitti};
    const bool kapatmaIzleyicisi = !!kapatmaIzleyicisiBaslat(bitti, kapat, [kapatildi] {
        kapatildi->ates();
        gunluk("kapatma isteği alındı, sihirbaz kapatılıyor");
    });
    if (!kapatmaIzleyicisi) {
        mesaj(u.Ad, "Kurulum ekranı açılamadı: iş parçacığı başlatılamadı");
        return SihirbazSonu::hata;
    }

    // Every opening of the window brings a key of its own.
    auto anahtarli = [&, s]() -> Sonuc<std::string> {
        auto a = s->girisAnahtariVer();
        if (!a) return std::unexpected(a.error());
        return adres + "?giris=" + *a;
    };
    auto ilkAdres = anahtarli();
    if (!ilkAdres) {
        gunluk("kurulum ekranı açılamadı: %v", ilkAdres.error());
        mesaj(u.Ad, "Kurulum ekranı açılamadı: " + ilkAdres.error().metin);
        return SihirbazSonu::hata;
    }

    const auto acilis = saat::now();
    PencereAyar ayar;
    ayar.Adres = *ilkAdres;
    ayar.Profil = "sihirbaz";
    ayar.Yerler = yerler;
    ayar.Genislik = 1100;
    ayar.Yukseklik = 760;
    if (acildi) acildi(adres);
    Sonuc<void> r = pencere ? pencere(ayar) : hata("Pencere açılamadı.");
    if (!r) {
        gunluk("kurulum penceresi açılamadı: %v", r.error());
        kutu(pencereHatasiIletisi(u.Ad, r.error()));
        return SihirbazSonu::hata;
    }
    if (kapatildi->atesEdildi()) return SihirbazSonu::kapatildi;
    if (kapandi->atesEdildi()) return SihirbazSonu::baslat;
    // The embedded window hands nothing on: closed is closed.
    if (tarayicidaydi && !tarayicidaydi()) return SihirbazSonu::kapatildi;

    // The window's process has ended. A browser that was already running may have taken the
    // page over; the wizard waits while the page speaks, and a second start of the program
    // opens the page again instead of doing nothing.
    auto yenidenAc = std::make_shared<std::atomic<bool>>(false);
    OneGetirGeriAl geriAl{oneGetirKancasi.ayarla([yenidenAc] { *yenidenAc = true; })};
    auto bitis = saat::now();
    while (!kapandi->bekle(canlilikAdimi)) {
        if (kapatildi->atesEdildi()) return SihirbazSonu::kapatildi;
        const auto simdi = saat::now();
        if (simdi - acilis > sureler.enUzun) break;
        if (yenidenAc->exchange(false)) {
            gunluk("kurulum ekranı yeniden açılıyor");
            if (auto yeni = anahtarli(); !yeni) {
                gunluk("kurulum penceresi açılamadı: %v", yeni.error());
            } else {
                ayar.Adres = *yeni;
                if (auto y = pencere(ayar); !y) gunluk("kurulum penceresi açılamadı: %v", y.error());
            }
            if (kapandi->atesEdildi()) break;
            bitis = saat::now();
            continue;
        }
        if (sayfaSustu(s->canlilik(), bitis, sureler, simdi)) {
            gunluk("kurulum ekranı kapandı");
            break;
        }
    }
    return kapandi->atesEdildi() ? SihirbazSonu::baslat : SihirbazSonu::kapatildi;
}

}  // namespace kavlen
