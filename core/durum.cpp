#include "core/durum.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/dosya_imzasi.hpp"
#include "core/gunluk.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam_ic.hpp"
#include "core/platform.hpp"
#include "core/yol.hpp"
#include "core/zaman.hpp"

namespace fs = std::filesystem;

namespace kavlen {

namespace {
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

std::string durumDosyasi() { return ortam_ic::durumDosyasi(); }

std::string durumMetni(const Durum& d) {
    std::vector<std::string> satirlar;
    auto ekle = [&](const char* ad, const std::string& deger) { satirlar.push_back(std::string(" \"") + ad + "\": " + deger); };
    auto metin = [](const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); };
    auto bayrak = [](bool b) { return std::string(b ? "true" : "false"); };
    if (!d.ServisBitis.empty()) ekle("servis_bitis", metin(d.ServisBitis));
    if (!d.SonGuncelleme.empty()) ekle("son_guncelleme_denetim", metin(d.SonGuncelleme));
    if (d.Kiosk) ekle("kiosk", bayrak(*d.Kiosk));
    if (d.EskiTamEkran) ekle("tam_ekran", bayrak(*d.EskiTamEkran));
    if (d.TamEkrBaslat) ekle("tam_ekran_baslat", bayrak(*d.TamEkrBaslat));
    if (d.Port != 0) ekle("port", std::to_string(d.Port));
    if (!d.SonSurum.empty()) ekle("son_surum", metin(d.SonSurum));
    if (!d.ReddedilenSurum.empty()) ekle("reddedilen_surum", metin(d.ReddedilenSurum));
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
        else if (ad == "tam_ekran") bayrak(d.EskiTamEkran);
        else if (ad == "tam_ekran_baslat") bayrak(d.TamEkrBaslat);
        else if (ad == "port") d.Port = v.is_number_integer() ? v.get<long long>() : 0;
        else if (ad == "son_surum") d.SonSurum = v.is_string() ? v.get<std::string>() : "";
        else if (ad == "reddedilen_surum") d.ReddedilenSurum = v.is_string() ? v.get<std::string>() : "";
    }
    return d;
}

namespace {

// Beside the state file: a copy of the last record written, to come back to when the file is
// found damaged, and the damaged files themselves, the newest few, for the technician.
constexpr const char* yedekEki = ".yedek";
constexpr const char* bozukEki = ".bozuk-";
constexpr std::size_t bozukSaklanan = 5;

// What a read found: the record, and whether the file was there but held no record of ours.
struct DurumOkumasi {
    Durum d;
    bool bozuk = false;
};

// Our writer only ever writes one JSON object; a wrong kind in one key is no damage.
bool durumMetniGecerli(std::string_view metin) {
    auto j = jsonCoz(metin);
    return j && j->is_object();
}

// The last reading of the state file, by its bytes: the same bytes give the same state, so a
// change is seen on the very next read however it was made, and unchanged bytes are not parsed
// again. Only tried, never waited for: a reader that finds it busy does the work itself.
// The file's look is kept beside them: while it stays the same, and is old enough to be trusted
// (dosya_imzasi.hpp), the file is not opened at all.
struct SonDurumOkumasi {
    std::mutex m;
    std::string yolu;  // the state file's path
    std::string metin;
    Durum d;
    bool bozuk = false;
    bool var = false;
    std::optional<DosyaImzasi> imza;  // the look that `d` belongs to; empty: none to trust
};
SonDurumOkumasi sonDurum;

// Under a reader's or a writer's hold.
DurumOkumasi durumOkuKilitsiz() {
    const std::string yolu = durumDosyasi();
    if (yolu.empty()) return {};
    const auto bakildi = std::chrono::system_clock::now();
    const auto imza = dosyaImzasi(yolu);
    {
        std::unique_lock l(sonDurum.m, std::try_to_lock);
        if (l && sonDurum.yolu != yolu) {
            sonDurum.yolu = yolu;
            sonDurum.var = false;
            sonDurum.imza.reset();
        }
        if (l && sonDurum.var && imza && imza->var && sonDurum.imza == imza) return {sonDurum.d, sonDurum.bozuk};
    }
    auto okunan = dosyaTamOku(yolu);
    if (!okunan) return {};
    std::string metin = std::move(*okunan);
    std::unique_lock l(sonDurum.m, std::try_to_lock);
    if (l && sonDurum.yolu == yolu) {
        if (!sonDurum.var || metin != sonDurum.metin) {
            sonDurum.d = durumCoz(metin);
            sonDurum.bozuk = !durumMetniGecerli(metin);
            sonDurum.metin = std::move(metin);
            sonDurum.var = true;
        }
        // Looked at before the reading: a change after the look makes the next look differ.
        if (imza && imzaGuvenilir(*imza, bakildi)) sonDurum.imza = imza;
        else sonDurum.imza.reset();
        return {sonDurum.d, sonDurum.bozuk};
    }
    l = {};
    return {durumCoz(metin), !durumMetniGecerli(metin)};
}

constexpr const char* durumYeriYok = "Program ayarlarının dosyası belirlenmedi";

Sonuc<void> durumYazKilitsiz(const Durum& d) {
    std::string hedef = durumDosyasi();
    if (hedef.empty()) return hata(durumYeriYok);
    std::string gecici = hedef + ".tmp";
    const std::string metin = durumMetni(d);
    auto r = dosyaYaz(gecici, metin);
    if (r) r = yenidenAdlandir(gecici, hedef);
    if (!r) {
        // A half-written or empty temporary file is of no use to anyone.
        std::error_code ec;
        if (!fs::is_directory(yol(gecici), ec)) fs::remove(yol(gecici), ec);
        ortam_ic::durumYazilamadi(r.error());
        return r;
    }
    ortam_ic::durumYazildi();
    // The copy to come back to, written the same way; without it the file itself still holds
    // the record.
    const std::string yedek = hedef + yedekEki, yedekGecici = yedek + ".tmp";
    auto y = dosyaYaz(yedekGecici, metin);
    if (y) y = yenidenAdlandir(yedekGecici, yedek);
    if (!y) {
        std::error_code ec;
        if (!fs::is_directory(yol(yedekGecici), ec)) fs::remove(yol(yedekGecici), ec);
    }
    return r;
}

// Removes all but the newest damaged files kept beside the state file; the stamp in their
// names sorts them by time.
void eskiBozuklariSil(const std::string& dosya) {
    const fs::path p = yol(dosya);
    const std::string onek = yolMetni(p.filename()) + bozukEki;
    std::vector<fs::path> l;
    std::error_code ec;
    for (fs::directory_iterator it(p.parent_path(), ec), son; !ec && it != son; it.increment(ec))
        if (yolMetni(it->path().filename()).starts_with(onek)) l.push_back(it->path());
    std::sort(l.begin(), l.end());
    for (std::size_t i = 0; i + bozukSaklanan < l.size(); ++i) fs::remove(l[i], ec);
}

// Under the writer's hold and the lock between processes: the record. A damaged file is kept
// aside under its own name, not lost, and the last good copy takes its place, so that the
// remembered port (the page's address, and what the page keeps there) survives.
Durum durumOkuOnararak() {
    DurumOkumasi o = durumOkuKilitsiz();
    if (!o.bozuk) return o.d;
    const std::string dosya = durumDosyasi();
    const std::string damga = simdiDosyaDamgasi();
    // Two damages in one second keep both.
    std::string kenar = dosya + bozukEki + damga;
    for (int n = 2; dosyaVar(kenar) && n < 100; ++n) kenar = dosya + bozukEki + damga + "-" + std::to_string(n);
    std::string nereye;
    if (auto r = yenidenAdlandir(dosya, kenar)) nereye = yolMetni(yol(kenar).filename()) + " olarak saklandı";
    else nereye = "kenara alınamadı (" + r.error().metin + ")";
    eskiBozuklariSil(dosya);
    auto yedek = dosyaTamOku(dosya + yedekEki);
    if (yedek && durumMetniGecerli(*yedek)) {
        Durum d = durumCoz(*yedek);
        auto w = durumYazKilitsiz(d);
        gunluk("program ayarlarının dosyası bozuk bulundu, %s; son iyi kopyasından geri yüklendi%s", nereye,
               w ? "" : " (dosyaya yazılamadı)");
        return d;
    }
    gunluk("program ayarlarının dosyası bozuk bulundu, %s; iyi kopyası yok, ayarlar varsayılana döndü", nereye);
    return {};
}

// A reader that found the file damaged mends it as a writer, looking again first: another
// thread or the service panel may have mended it meanwhile.
Durum bozukDurumuOnar() {
    DurumYazmaIzni izin;
    const std::string dosya = durumDosyasi();
    if (dosya.empty()) return {};
    DosyaKilidi dis(dosya + ".kilit");
    return durumOkuOnararak();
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
    DurumOkumasi o;
    {
        DurumOkumaIzni izin;
        o = durumOkuKilitsiz();
    }
    if (o.bozuk) o.d = bozukDurumuOnar();
    onbellegeYaz(o.d);
    return o.d;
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
    Durum d = durumOkuOnararak();
    degisiklik(d);
    auto r = durumYazKilitsiz(d);
    if (r) onbellegeYaz(d);
    else if (durumOnbellegi) durumOnbellegi->reset();
    return r;
}

}  // namespace kavlen
