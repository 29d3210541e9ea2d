#include "bridge/yerlesik.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/bekleyen_uyari.hpp"
#include "bridge/yazici.hpp"
#include "core/arkaplan.hpp"
#include "core/koken.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

namespace kavlen {

extern const std::string_view kopruBetigi;  // bridge/kopru.js, embedded by the build

std::atomic<bool> sayfaTamEkran{false};
std::atomic<bool> sayfaKiosk{false};

Kanca<void(const std::string& betik)> betikCalistirici;
Kanca<void(const std::string& betik, std::uint64_t belge)> belgeCalistirici;
Kanca<Sonuc<std::vector<SeriBilgi>>()> seriPortlariKancasi;
Kanca<Sonuc<std::shared_ptr<SeriPort>>(const std::string& ad, int baud, int veriBit, int durBit,
                                       const std::string& parite)>
    seriAcKancasi;

namespace {

// Reader buffer of one open port, allocated once for the port's lifetime.
constexpr std::size_t okumaTamponu = 512;

// An open port and the document that opened it.
struct AcikPort {
    std::shared_ptr<SeriPort> port;
    std::uint64_t belge;
};

std::mutex portKilidi;
std::map<long long, AcikPort> acikPortlar;
long long portSayaci = 0;
// Written under portKilidi, so a port is never entered for a document that is already gone.
std::atomic<std::uint64_t> belgeSayaci{1};

// ---- message fields --------------------------------------------------------------------

// A number member as an integer with the fraction dropped; out-of-range values are clamped
// so that no conversion is undefined.
long long tamsayiUye(const json& j, const char* ad, long long varsayilan) {
    auto v = sayiUyeVarsa(j, ad);
    if (!v) return varsayilan;
    double d = std::trunc(*v);
    constexpr double ust = 9.2e18;
    if (std::isnan(d)) return varsayilan;
    if (d >= ust) return static_cast<long long>(ust);
    if (d <= -ust) return -static_cast<long long>(ust);
    return static_cast<long long>(d);
}

int intUye(const json& j, const char* ad, int varsayilan) {
    long long v = tamsayiUye(j, ad, varsayilan);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Strict standard base64 with "=" padding; the error names the first bad input byte.
Sonuc<std::string> base64Ac(std::string_view m) {
    static constexpr std::string_view alfabe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto yanlis = [](std::size_t i) {
        return hata("geçersiz base64 verisi: " + std::to_string(i) + ". baytta");
    };
    std::string o;
    o.reserve(m.size() / 4 * 3);
    std::size_t i = 0;
    for (; i < m.size(); i += 4) {
        if (m.size() - i < 4) return yanlis(m.size());
        int d[4];
        int dolgu = 0;
        for (int j = 0; j < 4; ++j) {
            char c = m[i + j];
            if (c == '=' && j >= 2 && i + 4 == m.size()) {
                if (j == 2 && m[i + 3] != '=') return yanlis(i + 3);
                ++dolgu;
                d[j] = 0;
                continue;
            }
            if (dolgu) return yanlis(i + j);
            auto p = alfabe.find(c);
            if (p == std::string_view::npos) return yanlis(i + j);
            d[j] = static_cast<int>(p);
        }
        std::uint32_t b = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
        o += static_cast<char>((b >> 16) & 0xFF);
        if (dolgu < 2) o += static_cast<char>((b >> 8) & 0xFF);
        if (dolgu < 1) o += static_cast<char>(b & 0xFF);
    }
    return o;
}

// ---- requests --------------------------------------------------------------------------

using Cevap = Sonuc<json>;

Sonuc<std::vector<SeriBilgi>> portListesi() {
    auto f = seriPortlariKancasi.al();
    return f ? f() : seriPortlar();
}

Sonuc<std::shared_ptr<SeriPort>> portAc(const std::string& ad, int baud, int veriBit, int durBit,
                                        const std::string& parite) {
    auto f = seriAcKancasi.al();
    return f ? f(ad, baud, veriBit, durBit, parite) : seriAc(ad, baud, veriBit, durBit, parite);
}

// The port k of document `belge`; another document's port is not there for it.
std::shared_ptr<SeriPort> portBul(long long k, std::uint64_t belge) {
    std::lock_guard<std::mutex> kl(portKilidi);
    auto it = acikPortlar.find(k);
    if (it == acikPortlar.end() || (belge && it->second.belge != belge)) return nullptr;
    return it->second.port;
}

std::uint64_t belgesi(const SayfaPenceresi& p) { return p.belge ? p.belge : belgeSayaci.load(); }

Cevap seriListe() {
    auto l = portListesi();
    json v = json::array();
    if (l)
        for (const auto& b : *l) v.push_back(json{{"ad", b.ad}, {"aciklama", b.aciklama}});
    return v;
}

// A reply goes to the document that asked: the next one may have a request of the same number.
void cevapla(const json& n, const Cevap& c, std::uint64_t belge) {
    if (c)
        sayfayaGonder(json{{"n", n}, {"ok", true}, {"veri", *c}}, belge);
    else
        sayfayaGonder(json{{"n", n}, {"ok", false}, {"hata", c.error().metin}}, belge);
}

// Answers by itself on success: the page must know the key before the reader's first
// "seri.veri" for it arrives, or a device that sends at once would lose its first bytes.
std::optional<Cevap> seriAcIstegi(const json& m, const json& n, std::uint64_t belge) {
    std::string ad = metinUye(m, "port");
    auto p = portAc(ad, intUye(m, "baud", 9600), intUye(m, "veri", 8), intUye(m, "dur", 1), metinUye(m, "parite"));
    if (!p || !*p) {
        Hata h = p ? Hata{"port yok"} : p.error();
        gunluk("seri port açılamadı %s: %v", ad, h);
        return Cevap(hata("Failed to open serial port: ", h));
    }
    std::shared_ptr<SeriPort> port = *p;
    long long k = 0;
    {
        std::lock_guard<std::mutex> kl(portKilidi);
        if (belge == belgeSayaci.load()) {
            k = ++portSayaci;
            acikPortlar[k] = {port, belge};
        }
    }
    if (!k) {
        // The document that asked is gone: nobody would read the port, and nobody may.
        (void)port->Close();
        gunluk("seri port açıldı ama isteyen sayfa değişmişti, kapatıldı %s", ad);
        return std::nullopt;
    }
    gunluk("seri port açıldı %s", ad);
    cevapla(n, json(k), belge);
    if (!arkaPlandaCalistir("seri port okuyucusu " + ad, [k, port, belge] { seriOku(k, port, belge); })) {
        // Without a reader nobody would see the port again: it counts as lost.
        bool vardi;
        {
            std::lock_guard<std::mutex> kl(portKilidi);
            vardi = acikPortlar.erase(k) > 0;
        }
        if (vardi) {
            (void)port->Close();
            sayfayaGonder(json{{"olay", "seri.kopma"}, {"k", k}}, belge);
        }
    }
    return std::nullopt;
}

Cevap seriYaz(const json& m, std::uint64_t belge) {
    auto port = portBul(tamsayiUye(m, "k", 0), belge);
    if (!port) return hata("InvalidStateError: port kapalı");
    auto veri = base64Ac(metinUye(m, "b64"));
    if (!veri) return std::unexpected(veri.error());
    auto y = port->Write(veri->data(), veri->size());
    if (!y) return std::unexpected(y.error());
    return json(true);
}

Cevap seriKapat(const json& m, std::uint64_t belge) {
    long long k = tamsayiUye(m, "k", 0);
    std::shared_ptr<SeriPort> port;
    {
        std::lock_guard<std::mutex> kl(portKilidi);
        auto it = acikPortlar.find(k);
        if (it != acikPortlar.end() && it->second.belge == belge) {
            port = it->second.port;
            acikPortlar.erase(it);
        }
    }
    if (port) (void)port->Close();
    return json(true);
}

Cevap yaziciListe() {
    auto l = yazicilar();
    if (!l) return std::unexpected(l.error());
    json v = json::array();
    for (const auto& y : *l) v.push_back(json{{"ad", y.ad}, {"varsayilan", y.varsayilan}, {"durum", y.durum}});
    return v;
}

Cevap yaziciHam(const json& m) {
    auto veri = base64Ac(metinUye(m, "b64"));
    if (!veri) return std::unexpected(veri.error());
    std::string ad = metinUye(m, "yazici");
    if (auto r = hamYazdir(ad, *veri); !r) {
        gunluk("ham yazdırma olmadı (%s): %v", ad, r.error());
        return std::unexpected(r.error());
    }
    return json(true);
}

Cevap sayfaYazdir(const json& m) {
    auto istek = sayfaYazdirmaOku(m);
    if (!istek) return std::unexpected(istek.error());
    auto f = sayfaYazdirKancasi.al();
    if (!f) return hata(std::string(sayfaYazdirmaYokHatasi));
    if (auto r = f(*istek); !r) {
        gunluk("sayfa yazdırılamadı (%s): %v", istek->yazici, r.error());
        return std::unexpected(r.error());
    }
    return json(true);
}

Cevap ayarOku(const SayfaPenceresi& p) {
    Durum d = durumOku();
    Urun u = etkinUrun();
    json j{{"tamEkranBaslat", d.TamEkrBaslat.value_or(u.TamEkran)},
           {"tamEkran", sayfaTamEkran.load()},
           {"kiosk", sayfaKiosk.load()},
           {"ad", u.Ad},
           {"surum", masaustuSurum},
           {"veri", p.veriKlasoru}};
    // A notice of the start that no page could show yet goes with the settings every document reads.
    if (auto y = bekleyenUyari()) j["uyari"] = json{{"no", y->no}, {"metin", y->metin}};
    return j;
}

std::optional<json> mesajCoz(const std::string& metin) {
    auto j = jsonCoz(metin);
    if (!j) return std::nullopt;
    if (j->is_object()) return j;
    if (!j->is_string()) return std::nullopt;
    auto ic = jsonCoz(j->get_ref<const std::string&>());
    if (!ic || !ic->is_object()) return std::nullopt;
    return ic;
}

// ---- the page's requests by name ---------------------------------------------------------

// One request: the message, its number and the window it came from.
struct SayfaCagrisi {
    const json& m;
    const json& n;
    const SayfaPenceresi& pencere;
};

// A handler returns the reply, or nothing when the request gets none (or answered itself).
struct SayfaIstegi {
    std::string_view ad;
    std::optional<Cevap> (*isle)(const SayfaCagrisi& c);
};

const SayfaIstegi sayfaIstekleri[] = {
    {"dis",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         std::string url = metinUye(c.m, "url");
         if ((basliyor(url, "http://") || basliyor(url, "https://") || basliyor(url, "mailto:")) && c.pencere.sistemdeAc)
             c.pencere.sistemdeAc(url);
         return json(true);
     }},
    {"surum",
     [](const SayfaCagrisi&) -> std::optional<Cevap> {
         Urun u = etkinUrun();
         return json{{"urun", u.Kod}, {"ad", u.Ad}, {"surum", masaustuSurum}};
     }},
    {"seri.liste", [](const SayfaCagrisi&) -> std::optional<Cevap> { return seriListe(); }},
    {"seri.ac", [](const SayfaCagrisi& c) { return seriAcIstegi(c.m, c.n, belgesi(c.pencere)); }},
    {"seri.yaz", [](const SayfaCagrisi& c) -> std::optional<Cevap> { return seriYaz(c.m, belgesi(c.pencere)); }},
    {"seri.kapat", [](const SayfaCagrisi& c) -> std::optional<Cevap> { return seriKapat(c.m, belgesi(c.pencere)); }},
    {"bildirim",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         if (c.pencere.bildirim) c.pencere.bildirim(metinUye(c.m, "baslik"), metinUye(c.m, "govde"));
         return json(true);
     }},
    {"okunmamis",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         if (c.pencere.okunmamis) c.pencere.okunmamis(intUye(c.m, "n", 0));
         return std::nullopt;
     }},
    {"ayar.oku", [](const SayfaCagrisi& c) -> std::optional<Cevap> { return ayarOku(c.pencere); }},
    {"uyari.kapat",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         uyariKapandi(tamsayiUye(c.m, "no", 0));
         return std::nullopt;
     }},
    {"ayar.yaz",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         if (auto v = c.m.find("tamEkranBaslat"); v != c.m.end() && v->is_boolean()) {
             bool b = v->get<bool>();
             tamEkranKaydet(b);
             gunluk("ayar: tam ekranda başlat = %v", b);
         }
         return json(true);
     }},
    {"pencere.kapat",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         if (c.pencere.kapatAc) c.pencere.kapatAc();
         return std::nullopt;
     }},
    {"pencere.tamekran",
     [](const SayfaCagrisi& c) -> std::optional<Cevap> {
         if (c.pencere.tamEkranAc) c.pencere.tamEkranAc();
         return json(true);
     }},
    {"yazici.liste", [](const SayfaCagrisi&) -> std::optional<Cevap> { return yaziciListe(); }},
    {"yazici.ham", [](const SayfaCagrisi& c) -> std::optional<Cevap> { return yaziciHam(c.m); }},
    {"yazdir", [](const SayfaCagrisi& c) -> std::optional<Cevap> { return sayfaYazdir(c.m); }},
};

// Print requests leave in the order the page sent them, one at a time: a receipt and the
// drawer pulse after it must not swap, and some spoolers take one page print at a time.
bool yazdirmaIstegiMi(const std::string& metin) {
    if (metin.find("yaz") == std::string::npos) return false;  // most messages: no parse here
    auto m = mesajCoz(metin);
    if (!m) return false;
    std::string t = metinUye(*m, "t");
    return t == "yazici.ham" || t == "yazdir";
}

std::mutex yazdirmaKilidi;
std::deque<std::function<void()>> yazdirmaKuyrugu;
bool yazdirmaSuruyor = false;

void yazdirmaKuyrugunuBosalt() {
    for (;;) {
        std::function<void()> is;
        {
            std::lock_guard<std::mutex> kl(yazdirmaKilidi);
            if (yazdirmaKuyrugu.empty()) {
                yazdirmaSuruyor = false;
                return;
            }
            is = std::move(yazdirmaKuyrugu.front());
            yazdirmaKuyrugu.pop_front();
        }
        is();
    }
}

void yazdirmaSirasina(std::function<void()> is) {
    {
        std::lock_guard<std::mutex> kl(yazdirmaKilidi);
        yazdirmaKuyrugu.push_back(std::move(is));
        if (yazdirmaSuruyor) return;
        yazdirmaSuruyor = true;
    }
    if (auto r = arkaPlandaCalistir("yazdırma sırası", yazdirmaKuyrugunuBosalt); !r) {
        // Never run here: the caller may be the window thread a page print waits for. The
        // requests stay queued for the next one (the page's own time limit tells the user).
        gunluk("yazdırma sırası başlatılamadı: %v", r.error());
        std::lock_guard<std::mutex> kl(yazdirmaKilidi);
        yazdirmaSuruyor = false;
    }
}

}  // namespace

// ---- public ----------------------------------------------------------------------------

std::string kopruBetigiUret() {
    Urun u = etkinUrun();
    std::string kok = u.BulutAdres;
    std::string ortam = ortamDegiskeni("KAVLEN_BULUT_ADRES");
    if (!ortam.empty())
        if (std::string k = koken(ortam); !k.empty()) kok = k + "/";
    json urun{{"kod", u.Kod}, {"ad", u.Ad}, {"surum", masaustuSurum},
              {"kip", u.Kip}, {"kok", kok}, {"baslangic", u.Baslangic}};
    std::string s = "window.__kavlenUrun=" + jsonYaz(urun) + ";\n";
    s.append(kopruBetigi);
    return s;
}

void sayfaIletisi(const std::string& mesajMetni, const SayfaPenceresi& pencere) {
    try {
        auto m = mesajCoz(mesajMetni);
        if (!m) return;
        auto ti = m->find("t");
        if (ti == m->end() || !ti->is_string()) return;
        const std::string& t = ti->get_ref<const std::string&>();
        json n = 0;
        if (auto ni = m->find("n"); ni != m->end() && ni->is_number()) n = *ni;

        auto i = std::find_if(std::begin(sayfaIstekleri), std::end(sayfaIstekleri),
                              [&](const SayfaIstegi& x) { return x.ad == t; });
        if (i == std::end(sayfaIstekleri)) return;
        if (auto cevap = i->isle({*m, n, pencere})) cevapla(n, *cevap, pencere.belge);
    } catch (const std::exception& e) {
        gunluk("sayfa iletisi işlenemedi: %s", e.what());
    }
}

void sayfaIletisiGorev(std::string mesajMetni, SayfaPenceresi pencere) {
    if (yazdirmaIstegiMi(mesajMetni)) {
        yazdirmaSirasina([m = std::move(mesajMetni), p = std::move(pencere)] { sayfaIletisi(m, p); });
        return;
    }
    (void)arkaPlandaCalistir("sayfa iletisi için görev",
                             [m = std::move(mesajMetni), p = std::move(pencere)] { sayfaIletisi(m, p); });
}

void sayfayaGonder(const json& ileti, std::uint64_t belge) {
    if (belge && belge != belgeSayaci.load()) return;
    const std::string betik = "window.__kavlenAl && window.__kavlenAl(" + jsonYaz(ileti) + ")";
    if (auto f = belgeCalistirici.al()) {
        f(betik, belge);
        return;
    }
    if (auto f = betikCalistirici.al()) f(betik);
}

std::uint64_t belgeNo() { return belgeSayaci.load(); }

void yeniBelge() {
    std::vector<std::shared_ptr<SeriPort>> kapanacak;
    {
        std::lock_guard<std::mutex> kl(portKilidi);
        ++belgeSayaci;
        for (auto& [k, a] : acikPortlar) kapanacak.push_back(std::move(a.port));
        acikPortlar.clear();
    }
    // Their readers end silently: the entries are gone.
    for (auto& p : kapanacak) (void)p->Close();
    if (!kapanacak.empty())
        gunluk("sayfa değişti, açtığı %d seri port kapatıldı", static_cast<int>(kapanacak.size()));
}

void betikCalistiriciAyarla(BetikCalistirici f) { betikCalistirici.ayarla(std::move(f)); }

void betikCalistir(const std::string& betik) { betikCalistirici(betik); }

void seriOku(long long k, std::shared_ptr<SeriPort> port, std::uint64_t belge) {
    try {
        std::string tampon(okumaTamponu, '\0');
        Hata neden;
        for (;;) {
            auto r = port->Read(tampon.data(), tampon.size());
            if (!r) {
                neden = r.error();
                break;
            }
            if (*r > 0)
                sayfayaGonder(json{{"olay", "seri.veri"}, {"k", k},
                                   {"b64", base64(std::string_view(tampon.data(), std::min(*r, tampon.size())))}},
                              belge);
        }
        bool vardi;
        {
            std::lock_guard<std::mutex> kl(portKilidi);
            vardi = acikPortlar.erase(k) > 0;
        }
        if (!vardi) return;  // closed by the page or the host: no event
        gunluk("seri port koptu: %v", neden);
        (void)port->Close();
        sayfayaGonder(json{{"olay", "seri.kopma"}, {"k", k}}, belge);
    } catch (const std::exception& e) {
        gunluk("seri port okuyucusu durdu: %s", e.what());
    }
}

void seriHepsiniKapat() {
    std::lock_guard<std::mutex> kl(portKilidi);
    for (auto& [k, a] : acikPortlar) (void)a.port->Close();
    acikPortlar.clear();
}

void tamEkranKaydet(bool v) {
    auto r = durumGuncelle([v](Durum& d) { d.TamEkrBaslat = v; });
    if (!r) gunluk("tam ekran tercihi kaydedilemedi: %v", r.error());
}

}  // namespace kavlen
