#include "core/yerler.hpp"

#include <chrono>
#include <filesystem>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"

namespace fs = std::filesystem;

namespace kavlen {

namespace {
std::string veride(const Yerler& y, std::initializer_list<std::string_view> parcalar) {
    std::string s = y.veri;
    for (auto p : parcalar) s = yolBirlestir({s, p});
    return s;
}
}  // namespace

std::string Yerler::durumDosyasi() const { return veride(*this, {"durum.json"}); }
std::string Yerler::gunlukKlasoru() const { return veride(*this, {"gunluk"}); }
std::string Yerler::yedekler() const { return veride(*this, {"yedekler"}); }
std::string Yerler::phpKlasoru() const { return veride(*this, {"php"}); }
std::string Yerler::phpPaketi() const { return veride(*this, {"php-indirilen.zip"}); }
std::string Yerler::yonlendirici() const { return veride(*this, {"yonlendirici.php"}); }
std::string Yerler::tepsiIkonu() const { return veride(*this, {"ikon.png"}); }
std::string Yerler::yazmaDenemesi() const { return veride(*this, {"yazma.deneme"}); }
std::string Yerler::oneIstek() const { return veride(*this, {"one.istek"}); }
std::string Yerler::mailtoIstek() const { return veride(*this, {"mailto.istek"}); }
std::string Yerler::kapatIstek() const { return veride(*this, {"kapat.istek"}); }
std::string Yerler::yerlesikCalisiyor() const { return veride(*this, {"yerlesik.calisiyor"}); }
std::string Yerler::yerlesikCalisiyor(const std::string& profil, long long surecNo) const {
    // Only plain letters of the profile, so that the name is always one the reader takes back.
    std::string p;
    for (unsigned char c : profil)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) p += static_cast<char>(c);
    if (p.empty()) p = "pencere";
    return veride(*this, {"yerlesik.calisiyor." + p + "." + std::to_string(surecNo)});
}
bool Yerler::yerlesikCalisiyorAdiMi(std::string_view ad) {
    constexpr std::string_view kok = "yerlesik.calisiyor";
    if (ad == kok) return true;
    if (!ad.starts_with(kok) || ad.size() <= kok.size() || ad[kok.size()] != '.') return false;
    ad.remove_prefix(kok.size() + 1);
    auto n = ad.find('.');
    if (n == 0 || n == std::string_view::npos || n + 1 == ad.size()) return false;
    for (unsigned char c : ad.substr(0, n))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    for (unsigned char c : ad.substr(n + 1))
        if (c < '0' || c > '9') return false;
    return true;
}
std::string Yerler::yerlesikCokme() const { return veride(*this, {"yerlesik.cokme"}); }
std::string Yerler::yerlesikKapali() const { return veride(*this, {"yerlesik.kapali"}); }
namespace {
constexpr std::string_view webview2Oneki = "WebView2-";
}  // namespace

std::string Yerler::webview2Profili(const std::string& profil) const {
    return veride(*this, {std::string(webview2Oneki) + profil});
}
bool Yerler::webview2ProfiliAdiMi(std::string_view ad) { return ad.starts_with(webview2Oneki); }
std::string Yerler::webkitProfili(const std::string& profil) const { return veride(*this, {"WebKitGTK-" + profil}); }
std::string Yerler::tarayiciProfili(const std::string& profil) const { return veride(*this, {"pencere-" + profil}); }
std::string Yerler::guncellemeDosyasi(const std::string& surum) const {
    return veride(*this, {"guncelleme-" + surum + ".exe"});
}
std::string Yerler::guncellemeYedekleri() const { return veride(*this, {"yedekler", "guncelleme"}); }
std::string Yerler::geriDonusKaydi() const { return veride(*this, {"geri-donus.json"}); }
std::string Yerler::saglikIsareti() const { return veride(*this, {"saglik"}); }
std::string Yerler::cokmeKlasoru() const { return veride(*this, {"cokme"}); }
std::string Yerler::taniKlasoru() const { return veride(*this, {"tani"}); }
std::string Yerler::kurulumGunlugu() const { return veride(*this, {"kurulum.log"}); }

std::string Yerler::kurulumDosyasi() const { return veride(*this, {"config.php"}); }
std::string Yerler::depo() const { return veride(*this, {"depo"}); }
std::string Yerler::veritabani() const { return veride(*this, {"depo", etkinUrun().VeriTabani}); }
std::string Yerler::uygulamaGunlukleri() const { return veride(*this, {"depo", "logs"}); }
std::string Yerler::phpHataGunlugu() const { return veride(*this, {"depo", "logs", "php-hata.log"}); }

std::string Yerler::bilesenler() const {
    return program.empty() ? std::string("bilesen") : yolBirlestir({program, "bilesen"});
}
std::string Yerler::webview2Yukleyici() const { return yolBirlestir({program, "WebView2Loader.dll"}); }

bool Yerler::kendiPhpMi(const std::string& php) const {
    for (const std::string& k : {veri, program})
        if (!k.empty() && php == yolBirlestir({k, "php", phpProgramAdi})) return true;
    return false;
}

std::string Yerler::phpYolu() const {
    for (const std::string& k : {veri, program}) {
        if (k.empty()) continue;
        std::string y = yolBirlestir({k, "php", phpProgramAdi});
        std::error_code ec;
        if (fs::status(yol(y), ec).type() != fs::file_type::not_found && !ec) return y;
    }
    // No provisioning on Linux: the system's php from PATH comes last.
    if constexpr (!windowsMu) return yoldaBul(phpProgramAdi);
    return {};
}

Yerler Yerler::veriIle(const std::string& veri, const std::string& program) {
    Yerler y;
    y.program = program;
    y.veri = veri;
    y.uygulama = program.empty() ? std::string("app") : yolBirlestir({program, "app"});
    y.servis = sunucuAdresi;
    return y;
}

Sonuc<Yerler> yerleriBelirle() {
    auto exe = programYolu();
    if (!exe) return std::unexpected(exe.error());
    Yerler y;
    y.program = yolTemizle(yolMetni(yol(*exe).parent_path()));
    if (auto p = ortamDegiskeni("KAVLEN_PROGRAM"); !p.empty()) y.program = yolTemizle(p);
    if (auto v = ortamDegiskeni("KAVLEN_VERI"); !v.empty()) y.veri = v;
    else y.veri = yolBirlestir({veriKoku(), "Kavlen", etkinUrun().Klasor});
    if (auto u = ortamDegiskeni("KAVLEN_UYGULAMA"); !u.empty()) y.uygulama = yolTemizle(u);
    else y.uygulama = yolBirlestir({y.program, "app"});
    y.servis = sunucuAdresi;
    if (auto s = ortamDegiskeni("KAVLEN_SUNUCU"); !s.empty()) {
        while (!s.empty() && s.back() == '/') s.pop_back();
        y.servis = s;
    }
    return y;
}

Sonuc<void> veriKlasorleriniOlustur(const Yerler& y) {
    for (const std::string& k : {y.veri, y.depo(), y.yedekler(), y.gunlukKlasoru()})
        if (auto r = klasorOlustur(k); !r) return r;
    eskiGunlukleriSil(y.gunlukKlasoru(), std::chrono::system_clock::now());
    return {};
}

Sonuc<Yerler> klasorleriHazirla() {
    auto y = yerleriBelirle();
    if (!y) return y;
    if (auto r = veriKlasorleriniOlustur(*y); !r) return std::unexpected(r.error());
    return y;
}

}  // namespace kavlen
