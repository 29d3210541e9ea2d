/*
 * Gathers a program's logs, masked settings, versions, file list and crash records into one ZIP.
 * taniYaz drives it: each section adds an entry through one ZipYazici and a line to a running
 * contents note, which goes in last so that it can tell what was added, absent or unreadable. A
 * source that is missing or can't be opened costs only its own entry, while an error from the
 * archive writer ends the run. Secrets are found by setting name through gizliAdMi, for the PHP
 * configuration line by line and for the JSON state key by key; the state's texts are also judged
 * by their shape.
 */
#include "wizard/tani.hpp"

#include "core/yerler.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "core/cokme.hpp"
#include "core/json.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/zaman.hpp"
#include "core/zip_yaz.hpp"
#include "service_client/api.hpp"
#include "window/gomulu_bilgi.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

// php -v prints its version and exits, so this only bounds a PHP that hangs.
constexpr auto phpSuresi = std::chrono::seconds(10);
// A runaway folder (a build tree given as the program folder) must not make the archive
// endless: the list stops there and says so.
constexpr std::size_t enCokListelenen = 20000;
// One crash report or dump above this is cut; a full-memory dump is not what we ask for.
constexpr std::uint64_t enCokEk = 256ull << 20;

// Words in the names of settings whose values grant access or hide something, after case folding.
constexpr const char* gizliKelimeler[] = {"pass",  "parola",     "sifre", "şifre",  "secret", "gizli", "key",
                                          "anahtar", "token",    "jeton", "salt",   "auth",   "credential",
                                          "kod",   "oturum",     "cookie", "çerez", "cerez",  "pin",   "dsn",
                                          "private", "imza",     "sign"};

// A long run of the alphabet of tokens and keys, with nothing of a date or a sentence in it.
bool jetonaBenzer(std::string_view s) {
    if (s.size() < 20) return false;
    // One character outside the set clears the text: "2025-12-31T23:59:59Z" is 20 long, but its
    // colons keep it readable. A space does the same for sentences.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '+' || c == '/' || c == '=' || c == '.';
    });
}

// Walks the tree in place. `onek` is the dotted path so far, ending in a dot: under
// {"a":{"token":"x"}} the inner call gets "a." and records "a.token" in `cikan`.
void temizle(sirali_json& j, std::vector<std::string>& cikan, const std::string& onek) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end();) {
            const std::string ad = onek + it.key();
            // The name decides before the value is looked at, so a whole object or array under
            // such a key goes with it.
            if (gizliAdMi(it.key())) {
                cikan.push_back(ad);
                // erase gives the next element, so the iterator must not be advanced again; hence
                // the continue.
                it = j.erase(it);
                continue;
            }
            temizle(it.value(), cikan, ad + ".");
            ++it;
        }
    } else if (j.is_array()) {
        // Elements have no name of their own and are reported under the array's path.
        for (auto& e : j) temizle(e, cikan, onek);
    } else if (j.is_string() && jetonaBenzer(j.get<std::string>())) {
        // Drops the closing dot of the path; a bare text at the root has no path to show.
        cikan.push_back(onek.empty() ? "(değer)" : onek.substr(0, onek.size() - 1));
        j = "***";
    }
}

// Masks from the assignment after the setting's name to the end of the value on this line.
std::string satirMaskele(const std::string& satir) {
    // 'name' => value,   "name" => value   define('NAME', value);   $name = value;
    static const std::regex dizi(R"(^(\s*(['"])([^'"]*)\2\s*=>\s*)(.*?)(\s*,?\s*(//.*|#.*)?)$)");
    static const std::regex tanim(R"(^(\s*define\s*\(\s*(['"])([^'"]*)\2\s*,\s*)(.*?)(\s*\)\s*;.*)$)",
                                  std::regex::icase);
    // This pattern has no group for a quote, so name, value and tail are groups 2, 3 and 4 here,
    // against 3, 4 and 5 in the other two.
    static const std::regex degisken(R"(^(\s*\$([A-Za-z_][A-Za-z0-9_]*)\s*=\s*)(.*?)(\s*;.*)$)");
    std::smatch m;
    // A value opening a nested array is left standing, since replacing "array(" or "[" would leave
    // its closing bracket unmatched. The lines inside are then judged by their own names.
    if (std::regex_match(satir, m, dizi) && gizliAdMi(m[3].str()) && !kirp(m[4].str()).empty() &&
        kirp(m[4].str()).rfind("array", 0) != 0 && kirp(m[4].str()) != "[")
        return m[1].str() + "'***'" + m[5].str();
    if (std::regex_match(satir, m, tanim) && gizliAdMi(m[3].str())) return m[1].str() + "'***'" + m[5].str();
    if (std::regex_match(satir, m, degisken) && gizliAdMi(m[2].str())) return m[1].str() + "'***'" + m[4].str();
    return satir;
}

// Shared by successive dosyaListesi calls, so the text and the count run on from one root folder
// to the next.
struct Liste {
    std::string metin;
    std::size_t sayi = 0;
    bool kesildi = false;
};

// "size  sha256  relative/path" for every file under `kok`, in name order.
void dosyaListesi(const std::string& kok, const std::string& onek, Liste& l) {
    std::error_code ec;
    if (!fs::is_directory(yol(kok), ec)) return;
    std::vector<fs::path> v;
    for (auto it = fs::recursive_directory_iterator(yol(kok), fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are neither listed nor entered, which keeps the walk inside the root and out of
        // loops.
        if (it->is_symlink(ec)) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        // Counts lines already written for earlier roots plus those collected here: after 15000
        // from the first root, the second may add 5000.
        if (l.sayi + v.size() >= enCokListelenen) {
            l.kesildi = true;
            break;
        }
        v.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes two lists comparable.
    std::sort(v.begin(), v.end());
    for (const auto& p : v) {
        Sha256 h;
        AcikDosya f = dosyaAc(yolMetni(p), "rb");
        std::uint64_t boy = 0;
        // Stays when the file can't be opened, so the file is still listed, with size 0.
        std::string ozet = "(okunamadı)";
        if (f) {
            // Read in 64 KB pieces, so a large file is hashed without being held in memory.
            std::string t(64 * 1024, '\0');
            for (;;) {
                std::size_t n = std::fread(t.data(), 1, t.size(), f.get());
                if (n == 0) break;
                h.guncelle(t.data(), n);
                boy += n;
            }
            ozet = h.bitir();
        }
        l.metin += std::to_string(boy) + "  " + ozet + "  " + onek + yolMetni(fs::relative(p, yol(kok)).generic_string()) +
                   "\n";
        ++l.sayi;
    }
}

// Failure comes back as text too, so a missing or broken PHP is itself reported in the versions
// entry.
std::string phpSurumu(const Yerler& yer) {
    const std::string php = yer.phpYolu();
    if (php.empty()) return "PHP bulunamadı";
    SurecAyar a;
    a.program = php;
    a.argumanlar = {"-v"};
    a.ciktiYakala = a.hataYakala = true;
    auto r = surecCalistir(a, phpSuresi);
    if (!r) return php + ": çalıştırılamadı: " + r.error().metin;
    std::string o = kirp(r->cikti);
    if (r->zamanAsimi) o += "\n(süre aşıldı)";
    return php + "\n" + o;
}

}  // namespace

// Matches a word anywhere in the name, leaning towards masking: "keyboard" counts because it
// contains "key".
bool gizliAdMi(std::string_view ad) {
    const std::string k = harfKatla(ad);
    for (const char* w : gizliKelimeler)
        if (k.find(w) != std::string::npos) return true;
    return false;
}

std::string ayarMaskele(std::string_view php) {
    std::string o;
    std::size_t bas = 0;
    // <= lets an empty text, or the empty piece after a final newline, pass through once and end
    // at sonSatir. No newline is added or lost.
    while (bas <= php.size()) {
        std::size_t son = php.find('\n', bas);
        const bool sonSatir = son == std::string_view::npos;
        std::string satir(php.substr(bas, sonSatir ? std::string_view::npos : son - bas));
        // The \r is taken off before matching and put back after, so Windows line ends survive.
        const bool cr = !satir.empty() && satir.back() == '\r';
        if (cr) satir.pop_back();
        o += satirMaskele(satir);
        if (cr) o += '\r';
        if (sonSatir) break;
        o += '\n';
        bas = son + 1;
    }
    return o;
}

std::string durumTemizle(std::string_view metin) {
    sirali_json j;
    try {
        j = sirali_json::parse(metin);
    } catch (const std::exception&) {
        return {};
    }
    // Names are what mark secrets, so a bare array or text at the top is refused.
    if (!j.is_object()) return {};
    std::vector<std::string> cikan;
    temizle(j, cikan, "");
    return j.dump(1);
}

std::string varsayilanTaniYolu(const Yerler& yer, std::chrono::system_clock::time_point t) {
    const std::string ad = etkinUrun().Klasor + "-tani-" + dosyaDamgasi(t) + ".zip";
    std::string m = masaustuKlasoru();
    std::error_code ec;
    if (m.empty() || !fs::is_directory(yol(m), ec)) m = yer.veri;
    return yolBirlestir({m, ad});
}

Sonuc<std::string> taniYaz(const Yerler& yer, const std::string& hedef) {
    const auto simdi = std::chrono::system_clock::now();
    const Urun u = etkinUrun();
    ZipYazici z(hedef);
    std::string icerik = u.Ad + " " + masaustuSurum + " tanı dosyası, " + rfc3339(simdi) + "\n\n";
    auto not_ = [&](const std::string& s) { icerik += s + "\n"; };
    // Returns an error only for what must stop the archive. Absence and failure to open become
    // notes and count as success.
    auto dosya = [&](const std::string& ad, const std::string& kaynak, std::uint64_t enCok = enCokEk) -> Sonuc<void> {
        if (!dosyaVar(kaynak)) {
            not_(ad + ": yok");
            return {};
        }
        auto r = z.dosyaEkle(ad, kaynak, enCok);
        if (r) not_(ad + ": eklendi");
        else if (r.error().tur == HataTuru::dosyaAcma) not_(ad + ": okunamadı (" + r.error().metin + ")");
        else return r;
        return {};
    };

    // The program log of the last months, by the month in the file's name.
    {
        std::tm t = yerelZaman(simdi);
        // Months counted from year 0, so that subtracting crosses the year by itself. In January
        // 2025: 2025*12 + 0 - 3 = 24297, which gives year 2024, remainder 9, and "2024-10.log".
        int ay = (t.tm_year + 1900) * 12 + t.tm_mon - taniGunlukAylari;
        char sinir[32];
        std::snprintf(sinir, sizeof sinir, "%04d-%02d.log", ay / 12, ay % 12 + 1);
        const std::string k = yer.gunlukKlasoru();
        std::vector<std::string> adlar;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(yol(k), ec)) {
            std::string ad = yolMetni(e.path().filename());
            // With fixed width and zero padding, text order is date order; the length check keeps
            // out other names.
            if (ad.size() == 11 && ad[4] == '-' && bitiyor(ad, ".log") && ad >= sinir) adlar.push_back(ad);
        }
        std::sort(adlar.begin(), adlar.end());
        if (adlar.empty()) not_("gunluk/: program günlüğü yok");
        for (const auto& ad : adlar)
            if (auto r = dosya("gunluk/" + ad, yolBirlestir({k, ad})); !r) return std::unexpected(r.error());
    }

    if (auto r = dosya("kurulum.log", yer.kurulumGunlugu()); !r) return std::unexpected(r.error());

    {
        const std::string php = yer.phpHataGunlugu();
        if (dosyaVar(php)) {
            if (auto r = z.ekle("php-hata.log", kuyruk(php, taniPhpSatirlari) + "\n", simdi); !r)
                return std::unexpected(r.error());
            not_("php-hata.log: son " + std::to_string(taniPhpSatirlari) + " satır eklendi");
        } else {
            not_("php-hata.log: yok");
        }
    }

    {
        const std::string d = durumDosyasi();
        if (!dosyaVar(d)) {
            not_("durum.json: yok");
        } else if (std::string t = durumTemizle(dosyaTamOku(d).value_or("")); t.empty()) {
            // An unreadable file ends here too: it is taken as "", which doesn't parse.
            not_("durum.json: geçerli JSON değil, eklenmedi");
        } else {
            if (auto r = z.ekle("durum.json", t, simdi); !r) return std::unexpected(r.error());
            not_("durum.json: gizli alanları çıkarılarak eklendi");
        }
    }

    {
        const std::string c = yer.kurulumDosyasi();
        if (dosyaVar(c)) {
            if (auto r = z.ekle("config.php", ayarMaskele(dosyaTamOku(c).value_or("")), simdi); !r) return std::unexpected(r.error());
            not_("config.php: parola, anahtar ve gizli değerler maskelenerek eklendi");
        } else {
            not_("config.php: yok");
        }
    }

    // Versions, after the logs: finding the embedded runtime may log a line of its own.
    std::string s = "program: " + u.Ad + " " + masaustuSurum + " (" + u.Kod + ")\n";
    if (auto p = programYolu()) s += "dosya: " + *p + "\n";
    s += "işletim sistemi: " + isletimAdi() + "\n";
    s += "gömülü görünüm: " + gomuluSurum(yer) + "\n";
    s += "PHP: " + phpSurumu(yer) + "\n";
    s += "program klasörü: " + yer.program + "\nveri klasörü: " + yer.veri + "\nuygulama klasörü: " +
         yer.uygulama + "\n";
    if (auto r = z.ekle("surumler.txt", s, simdi); !r) return std::unexpected(r.error());
    not_("surumler.txt: eklendi");

    {
        Liste l;
        if (!yer.program.empty()) dosyaListesi(yer.program, "", l);
        const std::string app = yer.uygulama;
        const std::string ayrac = windowsMu ? "\\" : "/";
        // The separator on both sides stops "/opt/app2" from passing as inside "/opt/app". An
        // application folder within the program folder, or equal to it, is already in the list.
        const bool icinde = !yer.program.empty() && basliyor(app + ayrac, yer.program + ayrac);
        if (!icinde) dosyaListesi(app, "[uygulama]/", l);
        if (l.kesildi) l.metin += "(liste " + std::to_string(enCokListelenen) + " dosyada kesildi)\n";
        if (auto r = z.ekle("dosyalar.txt", "boyut  sha256  dosya\n" + l.metin, simdi); !r)
            return std::unexpected(r.error());
        not_("dosyalar.txt: " + std::to_string(l.sayi) + " dosya");
    }

    {
        auto v = cokmeDosyalari(yer);
        if (v.empty()) not_("cokme/: çökme kaydı yok");
        for (const auto& y : v)
            if (auto r = dosya("cokme/" + yolMetni(yol(y).filename()), y); !r) return std::unexpected(r.error());
    }

    // Crash folders of the embedded view. Paths below each are kept in the entry names, so equal
    // file names in different subfolders don't collide.
    for (const auto& k : gomuluCokmeKlasorleri(yer)) {
        // The profile folder's name tells the windows apart.
        const std::string profil = yolMetni(yol(k).parent_path().parent_path().parent_path().filename());
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(yol(k), fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string ad = "gomulu-cokme/" + profil + "/" +
                                   yolMetni(fs::relative(it->path(), yol(k)).generic_string());
            if (auto r = dosya(ad, yolMetni(it->path())); !r) return std::unexpected(r.error());
        }
    }

    // Must stay after the last not_ call, or later notes would be missing from it.
    if (auto r = z.ekle("icerik.txt", icerik, simdi); !r) return std::unexpected(r.error());
    if (auto r = z.bitir(); !r) return std::unexpected(r.error());
    return hedef;
}

}  // namespace kavlen
