#include "core/ortam.hpp"
#include "core/yazma_uyarisi.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/arkaplan.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {

namespace {
// The log's folder and the state file; the lock is only for the moment a test moves them.
std::mutex yerKilidi;
std::string gunlukKlasoruYolu, durumDosyasiYolu;

std::string gunlukKlasoru() {
    std::lock_guard l(yerKilidi);
    return gunlukKlasoruYolu;
}

std::mutex gunlukKilidi;
// A write of the state file holds durumKilidi and waits until no reader has the file open, so
// that on Windows the replacing rename never meets a reader's open file. Readers do not lock:
// the wizard's requests read the file side by side, and a lock they all passed through made
// them queue on one another. (Not std::shared_mutex: the reader-writer lock of the Windows
// thread library hangs under concurrent use.)
std::mutex durumKilidi;
std::atomic<int> durumOkuyanlar{0};
std::atomic<bool> durumYaziliyor{false};

// A reader's hold on the state file: many at once, none while a write is on.
class DurumOkumaIzni {
public:
    DurumOkumaIzni() {
        for (;;) {
            durumOkuyanlar.fetch_add(1);
            if (!durumYaziliyor.load()) return;
            durumOkuyanlar.fetch_sub(1);
            // The writer holds the lock: waiting for it is waiting for the write.
            std::lock_guard l(durumKilidi);
        }
    }
    ~DurumOkumaIzni() { durumOkuyanlar.fetch_sub(1); }
    DurumOkumaIzni(const DurumOkumaIzni&) = delete;
    DurumOkumaIzni& operator=(const DurumOkumaIzni&) = delete;
};

// A writer's hold, taken under durumKilidi: new readers wait, those reading now finish.
class DurumYazmaIzni {
public:
    DurumYazmaIzni() : l_(durumKilidi) {
        durumYaziliyor = true;
        while (durumOkuyanlar.load() != 0) std::this_thread::yield();
    }
    ~DurumYazmaIzni() { durumYaziliyor = false; }
    DurumYazmaIzni(const DurumYazmaIzni&) = delete;
    DurumYazmaIzni& operator=(const DurumYazmaIzni&) = delete;

private:
    std::lock_guard<std::mutex> l_;
};
}  // namespace

// ---- folders ---------------------------------------------------------------------------

std::string yolTemizle(std::string_view s) {
    if (s.empty()) return {};
    fs::path p = yol(s).lexically_normal();
    std::string o = yolMetni(p.make_preferred());
    // No trailing separator, except for a root such as "/" or "C:\".
    while (o.size() > 1 && (o.back() == '/' || o.back() == '\\') && !(o.size() == 3 && o[1] == ':')) o.pop_back();
    if (o.empty()) o = ".";
    return o;
}

std::string yolBirlestir(std::initializer_list<std::string_view> parcalar) {
    fs::path p;
    for (auto s : parcalar) {
        if (s.empty()) continue;
        fs::path parca = yol(s);
        // A later absolute part does not discard the earlier ones: joining, not resolving.
        if (p.empty()) p = parca;
        else p /= parca.relative_path();
    }
    return yolTemizle(yolMetni(p));
}

bool dosyaVar(const std::string& y) {
    std::error_code ec;
    return !y.empty() && fs::exists(yol(y), ec);
}

std::string veriKoku() {
    std::string l = ortamDegiskeni("LOCALAPPDATA");
    if (!l.empty()) return yolTemizle(l);
    return yerelVeriTabani();
}

namespace {

constexpr char yolAyraci = windowsMu ? '\\' : '/';

// Whether yolBirlestir({d, name}) is d, the separator and the name: an absolute folder in the
// system's own separators, with no empty, "." or ".." part and no separator at its end.
bool yalinKlasor(std::string_view d) {
    if (windowsMu ? !(d.size() >= 3 && d[1] == ':' && d[2] == '\\') : !d.starts_with('/')) return false;
    if (d.back() == yolAyraci) return false;
    if (windowsMu && d.find('/') != std::string_view::npos) return false;
    const std::size_t ilk = windowsMu ? 3 : 1;
    for (std::size_t bas = ilk; bas <= d.size();) {
        std::size_t son = d.find(yolAyraci, bas);
        if (son == std::string_view::npos) son = d.size();
        std::string_view parca = d.substr(bas, son - bas);
        if (parca.empty() || parca == "." || parca == "..") return false;
        bas = son + 1;
    }
    return true;
}

}  // namespace

std::string yoldaBul(std::string_view program) {
    if (program.find('/') != std::string_view::npos || program.find('\\') != std::string_view::npos)
        return std::string(program);
    std::vector<std::string> adlar{std::string(program)};
    if (windowsMu && yol(program).extension().empty()) adlar.insert(adlar.begin(), std::string(program) + ".exe");
    for (std::string d : bol(ortamDegiskeni("PATH"), yolListesiAyraci)) {
        if constexpr (windowsMu) {
            // Windows keeps folders with ';' in them between quotes, and people leave spaces around entries.
            d = kirp(d);
            if (d.size() >= 2 && d.front() == '"' && d.back() == '"') d = d.substr(1, d.size() - 2);
        }
        if (d.empty()) continue;
        // The wizard's page asks whether PHP is there every few hundred milliseconds: a folder
        // that joining would leave as it is gets the name appended, without the path library.
        const bool duz = yalinKlasor(d);
        for (const std::string& ad : adlar) {
            std::string y = duz ? d + yolAyraci + ad : yolBirlestir({d, ad});
            if (calistirilabilirMi(y)) return y;
        }
    }
    return {};
}

void kayitYerleriniAyarla(const Yerler& y) {
    std::lock_guard l(yerKilidi);
    gunlukKlasoruYolu = y.veri.empty() ? std::string() : y.gunlukKlasoru();
    durumDosyasiYolu = y.veri.empty() ? std::string() : y.durumDosyasi();
}

// ---- program log -----------------------------------------------------------------------

std::string bicimle(std::string_view b, const std::vector<GunlukDeger>& d) {
    std::string o;
    std::size_t k = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] != '%' || i + 1 >= b.size()) { o += b[i]; continue; }
        char fiil = b[++i];
        if (fiil == '%') { o += '%'; continue; }
        if (k >= d.size()) { o += "%!"; o += fiil; o += "(EKSİK)"; continue; }
        const auto& v = d[k++].d;
        if (auto s = std::get_if<std::string>(&v)) o += *s;
        else if (auto n = std::get_if<long long>(&v)) o += std::to_string(*n);
        else o += std::get<bool>(v) ? "true" : "false";
    }
    return o;
}

// ---- write failures --------------------------------------------------------------------

namespace {

void yazmaHatasiGoster(const std::string& metin) {
    // A program without a console has nowhere else to print it.
    if constexpr (windowsMu) std::fprintf(stderr, "%s: %s\n", etkinUrun().Ad.c_str(), metin.c_str());
    // Not on the caller's thread: a failed write may come from the window's.
    (void)arkaPlandaCalistir("yazma hatası iletisi", [metin] { mesajKutusuGoster(etkinUrun().Ad, metin); });
}

// Told when a failure starts and again while it lasts; a write that works ends it.
YazmaUyarisi durumUyarisi, gunlukUyarisi;

constexpr const char* yazmaOnerisi =
    " Diskte yer açın ya da veri klasörünün yazılabilir olduğunu denetleyin; program çalışmaya devam ediyor.";

void durumYazilamadi(const Hata& h) {
    if (!durumUyarisi.basarisiz()) return;
    kayitHatasiBildirici("Program ayarları kaydedilemedi (" + h.metin + ")." + yazmaOnerisi);
}

// The append reports no cause: a small write beside the log finds it.
void gunlukYazilamadi(const std::string& dosya) {
    if (!gunlukUyarisi.basarisiz()) return;
    std::string neden = dosya;
    const std::string deneme = dosya + ".deneme";
    if (auto r = dosyaYaz(deneme, "\n"); !r) neden = r.error().metin;
    std::error_code ec;
    fs::remove(yol(deneme), ec);
    kayitHatasiBildirici("Program günlüğü yazılamadı (" + neden + ")." + yazmaOnerisi);
}

}  // namespace

Kanca<void(const std::string&)> kayitHatasiBildirici{yazmaHatasiGoster};

void kayitHatalariniUnut() {
    durumUyarisi.unut();
    gunlukUyarisi.unut();
    veriDenetiminiUnut();
}

namespace {
std::string ayDosyasi(const std::string& klasor, std::chrono::system_clock::time_point t) {
    std::tm tm = yerelZaman(t);
    char ad[32];
    std::snprintf(ad, sizeof ad, "%04d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1);
    return yolBirlestir({klasor, ad});
}
}  // namespace

std::string gunlukDosyasi(std::chrono::system_clock::time_point t) { return ayDosyasi(gunlukKlasoru(), t); }

void gunlukYaz(std::string_view mesaj) { gunlukYaz(mesaj, std::chrono::system_clock::now()); }

void gunlukYaz(std::string_view mesaj, std::chrono::system_clock::time_point simdi) {
    const std::string klasor = gunlukKlasoru();
    if (klasor.empty()) return;
    std::tm tm = yerelZaman(simdi);
    char on[64];
    std::snprintf(on, sizeof on, "%04d-%02d-%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string satir = on;
    satir += mesaj;
    satir += '\n';
    bool yazildi;
    {
        std::lock_guard l(gunlukKilidi);
        yazildi = dosyayaEkle(ayDosyasi(klasor, simdi), satir);
    }
    if (yazildi) gunlukUyarisi.basarili();
    else gunlukYazilamadi(ayDosyasi(klasor, simdi));
}

std::string sonGunluk(const std::string& klasor) {
    std::string en;
    std::error_code ec;
    for (fs::directory_iterator it(yol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = yolMetni(it->path().filename());
        if (bitiyor(ad, ".log") && ad > en) en = ad;
    }
    return en.empty() ? std::string() : yolBirlestir({klasor, en});
}

std::string kuyruk(const std::string& y, int n) {
    if (y.empty()) return {};
    std::ifstream f(yol(y), std::ios::binary);
    if (!f) return {};
    std::stringstream ss;
    ss << f.rdbuf();
    std::string t = ss.str();
    while (!t.empty() && t.back() == '\n') t.pop_back();
    if (t.empty()) return {};
    std::size_t bas = t.size();
    for (int i = 0; i < n; ++i) {
        std::size_t k = bas == 0 ? std::string::npos : t.rfind('\n', bas - 1);
        if (k == std::string::npos) return t;
        bas = k;
    }
    return n <= 0 ? std::string() : t.substr(bas + 1);
}

void eskiGunlukleriSil(const std::string& klasor, std::chrono::system_clock::time_point simdi, int ay) {
    std::tm tm = yerelZaman(simdi);
    const int bu = (tm.tm_year + 1900) * 12 + tm.tm_mon;
    std::error_code ec;
    std::vector<fs::path> silinecek;
    for (fs::directory_iterator it(yol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
        std::string ad = yolMetni(it->path().filename());
        // Only our own month files: "YYYY-MM.log".
        if (ad.size() != 11 || ad[4] != '-' || !bitiyor(ad, ".log")) continue;
        bool rakam = true;
        for (int i : {0, 1, 2, 3, 5, 6}) rakam = rakam && ad[i] >= '0' && ad[i] <= '9';
        if (!rakam) continue;
        int yil = std::stoi(ad.substr(0, 4)), a = std::stoi(ad.substr(5, 2));
        if (a < 1 || a > 12) continue;
        if (bu - (yil * 12 + a - 1) > ay) silinecek.push_back(it->path());
    }
    for (const auto& p : silinecek) {
        std::error_code e;
        fs::remove(p, e);
    }
}

GunlukSerisi::GunlukSerisi(std::chrono::milliseconds sessizlik) : sessizlik_(sessizlik) {}

GunlukSerisi::~GunlukSerisi() { bitir(); }

void GunlukSerisi::yaz(std::string_view mesaj) {
    auto simdi = std::chrono::steady_clock::now();
    std::lock_guard l(m_);
    if (sayi_ > 0 && mesaj == mesaj_ && simdi - son_ <= sessizlik_) {
        ++sayi_;
        son_ = simdi;
        return;
    }
    bitirKilitli();
    mesaj_ = mesaj;
    sayi_ = 1;
    son_ = simdi;
    gunlukYaz(mesaj);
}

void GunlukSerisi::yokla() {
    std::lock_guard l(m_);
    if (sayi_ > 0 && std::chrono::steady_clock::now() - son_ > sessizlik_) bitirKilitli();
}

void GunlukSerisi::bitir() {
    std::lock_guard l(m_);
    bitirKilitli();
}

void GunlukSerisi::bitirKilitli() {
    if (sayi_ > 1) gunlukYaz(bicimle("art arda %d kez: %s", {sayi_, mesaj_}));
    sayi_ = 0;
    mesaj_.clear();
}

// ---- state file ------------------------------------------------------------------------

std::string durumDosyasi() {
    std::lock_guard l(yerKilidi);
    return durumDosyasiYolu;
}

std::string durumMetni(const Durum& d) {
    std::vector<std::string> satirlar;
    auto ekle = [&](const char* ad, const std::string& deger) { satirlar.push_back(std::string(" \"") + ad + "\": " + deger); };
    auto metin = [](const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); };
    auto bayrak = [](bool b) { return std::string(b ? "true" : "false"); };
    if (!d.ServisBitis.empty()) ekle("servis_bitis", metin(d.ServisBitis));
    if (!d.SonGuncelleme.empty()) ekle("son_guncelleme_denetim", metin(d.SonGuncelleme));
    if (d.Kiosk) ekle("kiosk", bayrak(*d.Kiosk));
    if (d.TamEkran) ekle("tam_ekran", bayrak(*d.TamEkran));
    if (d.TamEkrBaslat) ekle("tam_ekran_baslat", bayrak(*d.TamEkrBaslat));
    if (d.Port != 0) ekle("port", std::to_string(d.Port));
    if (satirlar.empty()) return "{}";
    std::string o = "{\n";
    for (std::size_t i = 0; i < satirlar.size(); ++i) {
        o += satirlar[i];
        o += i + 1 < satirlar.size() ? ",\n" : "\n";
    }
    return o + "}";
}

Durum durumCoz(std::string_view metin) {
    Durum d;
    auto j = jsonCoz(metin);
    if (!j || !j->is_object()) return d;
    for (auto it = j->begin(); it != j->end(); ++it) {
        std::string ad = harfKatla(it.key());
        const json& v = it.value();
        auto bayrak = [&](std::optional<bool>& alan) {
            if (v.is_boolean()) alan = v.get<bool>();
            else alan.reset();  // null and wrong kinds read as unset
        };
        if (ad == "servis_bitis") d.ServisBitis = v.is_string() ? v.get<std::string>() : "";
        else if (ad == "son_guncelleme_denetim") d.SonGuncelleme = v.is_string() ? v.get<std::string>() : "";
        else if (ad == "kiosk") bayrak(d.Kiosk);
        else if (ad == "tam_ekran") bayrak(d.TamEkran);
        else if (ad == "tam_ekran_baslat") bayrak(d.TamEkrBaslat);
        else if (ad == "port") d.Port = v.is_number_integer() ? v.get<long long>() : 0;
    }
    return d;
}

namespace {

// The last reading of the state file, by its bytes: the same bytes give the same state, so a
// change is seen on the very next read however it was made, and unchanged bytes are not parsed
// again. Only tried, never waited for: a reader that finds it busy does the work itself.
struct SonDurumOkumasi {
    std::mutex m;
    std::string yolu;  // the state file's path
    std::string metin;
    Durum d;
    bool var = false;
};
SonDurumOkumasi sonDurum;

// Under a reader's or a writer's hold.
Durum durumOkuKilitsiz() {
    const std::string yolu = durumDosyasi();
    if (yolu.empty()) return {};
    {
        std::unique_lock l(sonDurum.m, std::try_to_lock);
        if (l && sonDurum.yolu != yolu) {
            sonDurum.yolu = yolu;
            sonDurum.var = false;
        }
    }
    std::ifstream f(yol(yolu), std::ios::binary);
    if (!f) return {};
    std::string metin;
    char tampon[4096];
    while (f.read(tampon, sizeof tampon) || f.gcount() > 0) metin.append(tampon, static_cast<std::size_t>(f.gcount()));
    if (f.bad()) return {};
    f.close();
    std::unique_lock l(sonDurum.m, std::try_to_lock);
    if (l && sonDurum.yolu == yolu) {
        if (!sonDurum.var || metin != sonDurum.metin) {
            sonDurum.d = durumCoz(metin);
            sonDurum.metin = std::move(metin);
            sonDurum.var = true;
        }
        return sonDurum.d;
    }
    l = {};
    return durumCoz(metin);
}

constexpr const char* durumYeriYok = "Program ayarlarının dosyası belirlenmedi";

Sonuc<void> durumYazKilitsiz(const Durum& d) {
    std::string hedef = durumDosyasi();
    if (hedef.empty()) return hata(durumYeriYok);
    std::string gecici = hedef + ".tmp";
    auto r = dosyaYaz(gecici, durumMetni(d));
    if (r) r = yenidenAdlandir(gecici, hedef);
    if (!r) {
        // A half-written or empty temporary file is of no use to anyone.
        std::error_code ec;
        if (!fs::is_directory(yol(gecici), ec)) fs::remove(yol(gecici), ec);
        durumYazilamadi(r.error());
    } else {
        durumUyarisi.basarili();
    }
    return r;
}

// Only trivially destructible thread-locals: the static Windows runtime crashes at thread exit
// on thread-locals with destructors, so the cache itself lives on the heap for the scope.
thread_local int durumKapsamDerinligi = 0;
thread_local std::optional<Durum>* durumOnbellegi = nullptr;

void onbellegeYaz(const Durum& d) {
    if (durumOnbellegi) *durumOnbellegi = d;
}

}  // namespace

DurumOkumaKapsami::DurumOkumaKapsami() {
    if (durumKapsamDerinligi++ == 0) durumOnbellegi = new std::optional<Durum>();
}

DurumOkumaKapsami::~DurumOkumaKapsami() {
    if (--durumKapsamDerinligi == 0) {
        delete durumOnbellegi;
        durumOnbellegi = nullptr;
    }
}

Durum durumOku() {
    if (durumOnbellegi && *durumOnbellegi) return **durumOnbellegi;
    Durum d;
    {
        DurumOkumaIzni izin;
        d = durumOkuKilitsiz();
    }
    onbellegeYaz(d);
    return d;
}

Sonuc<void> durumYaz(const Durum& d) {
    DurumYazmaIzni izin;
    auto r = durumYazKilitsiz(d);
    if (r) onbellegeYaz(d);
    return r;
}

Sonuc<void> durumGuncelle(const std::function<void(Durum&)>& degisiklik) {
    DurumYazmaIzni izin;
    // The service panel runs as a second process writing the same file.
    const std::string dosya = durumDosyasi();
    if (dosya.empty()) return hata(durumYeriYok);
    DosyaKilidi dis(dosya + ".kilit");
    Durum d = durumOkuKilitsiz();
    degisiklik(d);
    auto r = durumYazKilitsiz(d);
    if (r) onbellegeYaz(d);
    else if (durumOnbellegi) durumOnbellegi->reset();
    return r;
}

}  // namespace kavlen
