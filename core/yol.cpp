#include "core/yol.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/metin.hpp"
#include "core/platform.hpp"

namespace fs = std::filesystem;

namespace kavlen {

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

Sonuc<std::string> dosyaTamOku(const std::string& y, std::size_t enFazla) {
    std::ifstream f(yol(y), std::ios::binary);
    if (!f) return hata(HataTuru::dosyaAcma, "Dosya açılamadı: " + y);
    std::string metin;
    char tampon[16384];
    while (f.read(tampon, sizeof tampon) || f.gcount() > 0) {
        const auto n = static_cast<std::size_t>(f.gcount());
        if (n > enFazla - metin.size()) return hata(HataTuru::buyuk, "Dosya beklenenden büyük: " + y);
        metin.append(tampon, n);
    }
    if (f.bad()) return hata("Dosya okunamadı: " + y);
    return metin;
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

}  // namespace kavlen
