#include <windows.h>
// after windows.h
#include <winhttp.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/http.hpp"
#include "core/metin.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

namespace {

constexpr DWORD okumaTamponu = 64 * 1024;

using Saat = std::chrono::steady_clock;

struct Tutamak {
    HINTERNET h = nullptr;
    Tutamak() = default;
    explicit Tutamak(HINTERNET x) : h(x) {}
    Tutamak(const Tutamak&) = delete;
    Tutamak& operator=(const Tutamak&) = delete;
    ~Tutamak() { kapat(); }
    void kapat() {
        if (h) WinHttpCloseHandle(h);
        h = nullptr;
    }
    void al(HINTERNET x) {
        kapat();
        h = x;
    }
};

std::string winHttpHatasi(DWORD kod) {
    switch (kod) {
        case ERROR_WINHTTP_TIMEOUT: return "zaman aşımı";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "sunucu adı çözülemedi";
        case ERROR_WINHTTP_CANNOT_CONNECT: return "bağlantı kurulamadı";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "bağlantı koptu";
        case ERROR_WINHTTP_INVALID_URL: return "geçersiz adres";
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "desteklenmeyen adres şeması";
        case ERROR_WINHTTP_SECURE_FAILURE: return "güvenli bağlantı kurulamadı";
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "sunucu sertifikası doğrulanamadı";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "sunucu geçersiz yanıt verdi";
        default: break;
    }
    std::string m = kirp(sistemHatasi(kod));
    if (m.empty()) m = "WinHTTP hatası " + std::to_string(kod);
    return m;
}

Hata sonHata() { return Hata{winHttpHatasi(GetLastError())}; }

struct Adres {
    bool guvenli = false;
    std::wstring sunucu;
    INTERNET_PORT port = 0;
    std::wstring yolSorgu;
};

Sonuc<Adres> adresCoz(const std::string& adres) {
    std::wstring g = genis(adres);
    URL_COMPONENTS p{};
    p.dwStructSize = sizeof p;
    p.dwSchemeLength = p.dwHostNameLength = p.dwUrlPathLength = p.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(g.c_str(), static_cast<DWORD>(g.size()), 0, &p)) return std::unexpected(sonHata());
    if (p.nScheme != INTERNET_SCHEME_HTTP && p.nScheme != INTERNET_SCHEME_HTTPS)
        return hata("desteklenmeyen adres şeması");
    Adres a;
    a.guvenli = p.nScheme == INTERNET_SCHEME_HTTPS;
    a.sunucu.assign(p.lpszHostName, p.dwHostNameLength);
    a.port = p.nPort;
    a.yolSorgu.assign(p.lpszUrlPath ? p.lpszUrlPath : L"", p.dwUrlPathLength);
    if (p.lpszExtraInfo) a.yolSorgu.append(p.lpszExtraInfo, p.dwExtraInfoLength);
    if (a.yolSorgu.empty()) a.yolSorgu = L"/";
    return a;
}

std::vector<std::pair<std::string, std::string>> basliklariOku(HINTERNET istek) {
    std::vector<std::pair<std::string, std::string>> sonuc;
    DWORD boy = 0;
    WinHttpQueryHeaders(istek, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &boy,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || boy == 0) return sonuc;
    std::wstring tampon(boy / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(istek, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, tampon.data(),
                             &boy, WINHTTP_NO_HEADER_INDEX))
        return sonuc;
    tampon.resize(boy / sizeof(wchar_t));
    // WinHTTP widens header bytes through the ANSI code page; narrow them back the same way so
    // UTF-8 values survive.
    std::string ham;
    int n = WideCharToMultiByte(CP_ACP, 0, tampon.data(), static_cast<int>(tampon.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n > 0) {
        ham.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_ACP, 0, tampon.data(), static_cast<int>(tampon.size()), ham.data(), n, nullptr,
                            nullptr);
    }
    bool ilk = true;
    for (const std::string& satir : bol(ham, '\n')) {
        std::string s = kirp(satir);
        if (ilk) {  // status line
            ilk = false;
            continue;
        }
        auto iki = s.find(':');
        if (iki == std::string::npos) continue;
        sonuc.emplace_back(kirp(std::string_view(s).substr(0, iki)), kirp(std::string_view(s).substr(iki + 1)));
    }
    return sonuc;
}

}  // namespace

HttpIstemci::HttpIstemci(std::chrono::milliseconds toplamSure, int enCokYonlendirme)
    : sure_(toplamSure), yonlendirme_(enCokYonlendirme) {}

Sonuc<HttpYanit> HttpIstemci::gonder(const HttpIstek& istek, const std::function<void(const HttpYanit&)>& basladi,
                                     const std::function<bool(const char*, std::size_t)>& parca) {
    const Saat::time_point bitis = Saat::now() + sure_;
    // Each blocking call gets what is left of the overall limit as its own time-out.
    auto kalan = [&]() -> int {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bitis - Saat::now()).count();
        return ms <= 0 ? 0 : (ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
    };
    auto sureVer = [&](HINTERNET h) -> bool {
        int k = kalan();
        if (k <= 0) return false;
        WinHttpSetTimeouts(h, k, k, k, k);
        // The wait for the reply head has a time-out of its own.
        DWORD d = static_cast<DWORD>(k);
        WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &d, sizeof d);
        return true;
    };
    const Hata zamanAsimi{"zaman aşımı"};

    // The user's own proxy settings where the system offers them (Windows 8.1 on), else WinHTTP's.
    Tutamak oturum(WinHttpOpen(L"Kavlen", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!oturum.h)
        oturum.al(WinHttpOpen(L"Kavlen", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
    if (!oturum.h) return std::unexpected(sonHata());
    // Set on the session too: some WinHTTP versions take a connection's time-outs from there.
    if (!sureVer(oturum.h)) return std::unexpected(zamanAsimi);

    std::string adres = istek.adres;
    std::string yontem = istek.yontem;
    bool govdeVar = !istek.govde.empty() || yontem == "POST";
    for (int yonlendirme = 0;; ++yonlendirme) {
        auto a = adresCoz(adres);
        if (!a) return std::unexpected(a.error());
        Tutamak baglanti(WinHttpConnect(oturum.h, a->sunucu.c_str(), a->port, 0));
        if (!baglanti.h) return std::unexpected(sonHata());
        Tutamak talep(WinHttpOpenRequest(baglanti.h, genis(yontem).c_str(), a->yolSorgu.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         a->guvenli ? WINHTTP_FLAG_SECURE : 0));
        if (!talep.h) return std::unexpected(sonHata());
        // Redirects are followed here, so the limit and the method rules are ours on every Windows.
        DWORD ozellik = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(talep.h, WINHTTP_OPTION_DISABLE_FEATURE, &ozellik, sizeof ozellik);
        std::wstring basliklar;
        for (const auto& [ad, deger] : istek.basliklar) basliklar += genis(ad + ": " + deger + "\r\n");
        if (!sureVer(talep.h)) return std::unexpected(zamanAsimi);
        const std::string* govde = govdeVar ? &istek.govde : nullptr;
        DWORD govdeBoy = govde ? static_cast<DWORD>(govde->size()) : 0;
        if (!WinHttpSendRequest(talep.h, basliklar.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : basliklar.c_str(),
                                basliklar.empty() ? 0 : static_cast<DWORD>(-1),
                                govde && govdeBoy ? const_cast<char*>(govde->data()) : WINHTTP_NO_REQUEST_DATA,
                                govdeBoy, govdeBoy, 0))
            return std::unexpected(sonHata());
        if (!sureVer(talep.h)) return std::unexpected(zamanAsimi);
        if (!WinHttpReceiveResponse(talep.h, nullptr)) return std::unexpected(sonHata());

        HttpYanit yanit;
        DWORD kod = 0, kodBoy = sizeof kod;
        if (!WinHttpQueryHeaders(talep.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &kod, &kodBoy, WINHTTP_NO_HEADER_INDEX))
            return std::unexpected(sonHata());
        yanit.durum = static_cast<int>(kod);
        yanit.basliklar = basliklariOku(talep.h);

        std::string konum = yanit.baslik("Location");
        if (yonlendirmeDurumu(yanit.durum) && !konum.empty() && yontem != "HEAD") {
            if (yonlendirme >= yonlendirme_) return hata("çok fazla yönlendirme");
            auto y = yonlendirmeAdimi(adres, yontem, govdeVar, yanit.durum, konum);
            if (!y) return std::unexpected(y.error());
            adres = y->adres;
            yontem = y->yontem;
            govdeVar = y->govdeVar;
            continue;
        }

        std::string u = yanit.baslik("Content-Length");
        if (!u.empty()) {
            try {
                std::size_t son = 0;
                long long v = std::stoll(u, &son);
                if (son == u.size() && v >= 0) yanit.uzunluk = v;
            } catch (...) {
            }
        }
        try {
            if (basladi) basladi(yanit);
        } catch (...) {
        }
        if (yontem == "HEAD") return yanit;

        std::vector<char> tampon(okumaTamponu);
        long long toplam = 0;
        for (;;) {
            if (!sureVer(talep.h)) return std::unexpected(zamanAsimi);
            DWORD okunan = 0;
            if (!WinHttpReadData(talep.h, tampon.data(), okumaTamponu, &okunan)) return std::unexpected(sonHata());
            if (okunan == 0) break;
            toplam += okunan;
            bool devam = false;
            try {
                devam = !parca || parca(tampon.data(), okunan);
            } catch (...) {
            }
            if (!devam) return hata("aktarım durduruldu");
        }
        // WinHTTP reports a body that ends before its declared length as a plain end.
        if (yanit.uzunluk >= 0 && toplam < yanit.uzunluk) return hata("bağlantı koptu");
        return yanit;
    }
}

}  // namespace kavlen
