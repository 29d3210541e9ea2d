#include "service_client/api.hpp"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>

#include "core/http.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/ozet.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "core/yerler.hpp"

namespace fs = std::filesystem;

namespace kavlen {
namespace {

std::atomic<long long> apiSuresiMs{25000};
constexpr std::size_t apiYanitSiniri = 4u << 20;  // 4 MiB
constexpr std::size_t isletimAdiSiniri = 70;

constexpr const char* bakimda = "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.";


}  // namespace

Sonuc<json> api(const Yerler& y, const std::string& apiYolu, const json& istek) {
    HttpIstek h;
    h.yontem = "POST";
    h.adres = y.servis + apiYolu;
    h.govde = jsonYaz(istek);
    h.basliklar = {
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"User-Agent", "KAVLEN-" + buyukHarf(etkinUrun().Kod) + "/" + masaustuSurum + " (" + isletimAdi() + ")"},
    };
    // Only the first 4 MiB are kept; a longer body is cut off and then fails to decode.
    int durum = 0;
    bool kesildi = false;
    std::string govde;
    HttpIstemci istemci{std::chrono::milliseconds(apiSuresiMs.load())};
    auto r = istemci.gonder(
        h, [&](const HttpYanit& y) { durum = y.durum; },
        [&](const char* p, std::size_t n) {
            std::size_t yer = apiYanitSiniri - govde.size();
            govde.append(p, std::min(n, yer));
            if (n > yer) {
                kesildi = true;
                return false;
            }
            return true;
        });
    if (r) durum = r->durum;
    else if (!kesildi || durum == 0)
        return hata("İnternete ya da KAVLEN sunucusuna ulaşılamadı (" + h.adres + "): " + r.error().metin + ".");

    std::optional<json> j = jsonCoz(govde);
    if (j && !j->is_object()) j.reset();
    if (durum == 503 || (j && bayrakUye(*j, "bakim"))) return hata(bakimda);
    if (j) return *std::move(j);
    // A network that shows its own sign-in page answers in place of the service.
    return hata(bicimle("Sunucudan beklenmeyen yanıt (HTTP %d): yanıt KAVLEN sunucusundan gelmiyor; ağ bir oturum "
                        "açma sayfası ya da vekil sunucu gösteriyor olabilir (%s).",
                        {durum, h.adres}));
}

void apiSuresiAyarla(std::chrono::milliseconds sure) { apiSuresiMs = sure.count(); }

json cihazBilgisi() {
    return json{
        {"donanim", donanimKimligi()},
        {"cihaz_adi", makineAdi()},
        {"isletim", isletimAdi()},
        {"surum", masaustuSurum},
        {"urun", etkinUrun().Kod},
    };
}

std::string donanimKimligi() {
    static std::once_flag bir;
    static std::string* kimlik = nullptr;
    std::call_once(bir, [] {
        kimlik = new std::string(donanimKimligiHesapla(windowsMu ? "WIN-" : "LNX-", donanimKaynaklari(), makineAdi()));
    });
    return *kimlik;
}

std::string donanimKimligiHesapla(const std::string& onek, const DonanimKaynaklari& k, const std::string& makine) {
    std::vector<std::string> degerler;
    if (!k.makineKimligi.empty()) degerler.push_back(k.makineKimligi);
    std::string uuid = kirp(k.sistemUuid);
    std::string bas = buyukHarf(uuid.substr(0, 8));
    if (!uuid.empty() && !basliyor(bas, "FFFFFFFF") && !basliyor(bas, "00000000")) degerler.push_back(uuid);
    if (degerler.empty()) degerler.push_back(makine);
    std::string metin;
    for (std::size_t i = 0; i < degerler.size(); ++i) metin += (i ? "|" : "") + degerler[i];
    return onek + sha256Hex(metin).substr(0, 60);
}

std::string makineGuidAyikla(const std::string& regCiktisi) {
    try {
        static const std::regex ifade(R"(MachineGuid\s+REG_SZ\s+(\S+))");
        std::smatch m;
        if (std::regex_search(regCiktisi, m, ifade)) return m[1].str();
    } catch (const std::exception&) {
        // a regex failure counts as no value
    }
    return {};
}

std::string isletimAdiBicimle(const std::string& baslik) {
    std::string b = kirp(baslik);
    if (b.empty()) b = windowsMu ? "Windows" : "Linux";
    if (b.size() > isletimAdiSiniri) {
        std::size_t n = isletimAdiSiniri;
        // Step back over continuation bytes so the cut leaves valid UTF-8.
        while (n > 0 && (static_cast<unsigned char>(b[n]) & 0xC0) == 0x80) --n;
        b.resize(n);
    }
    return b + " x64";
}

std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar,
                       std::chrono::milliseconds sinir) {
    std::string yolu = yoldaBul(program);
    if (yolu.empty()) return {};
    SurecAyar a;
    a.program = yolu;
    a.argumanlar = argumanlar;
    a.gizli = true;
    a.ciktiYakala = true;
    auto r = surecCalistir(a, sinir);
    if (!r || r->zamanAsimi || r->cikisKodu != 0) return {};
    return kirp(r->cikti);
}

}  // namespace kavlen
