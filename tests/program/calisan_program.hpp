// The built program started as a user starts it, for the POSIX end-to-end cases of this folder:
// a folder of the case's own holds the data folder, the runtime folder (where the
// single-instance lock is looked for) and bin/, first on PATH, with a stand-in browser that
// drives the wizard over HTTP the way a user's clicks would.
#pragma once
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "kavlen_ayar.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

// The start of every stand-in browser script (sh). `adres` is the --app address the program
// gave. `sihirbaz` fetches the page (a wizard's address carries a one-time key, so its page
// comes after the redirect, with the cookie) and, when it is a wizard's, sets `jeton` (the
// page's key), `kok` (the wizard's address) and `kip` (its mode); on any other page it fails.
// `islem NAME JSON` posts an operation to the wizard, `durumKodu` is the HTTP status of the
// page. Lines for the test go to "$kayit".
inline constexpr const char* tarayiciBasi = R"betik(#!/bin/sh
kayit="$KAVLEN_E2E_KAYIT"
adres=""
for a in "$@"; do case "$a" in --app=*) adres="${a#--app=}";; esac; done
sihirbaz() {
  sayfa=$(curl -s -L -b /dev/null --max-time 10 "$adres")
  jeton=$(printf '%s' "$sayfa" | sed -n 's/.*const JETON = "\([A-Za-z0-9_-]*\)".*/\1/p' | head -n 1)
  [ -n "$jeton" ] || return 1
  kok="${adres%%\?*}"
  kok="${kok%/servis}"
  kok="${kok%/}"
  kip=$(printf '%s' "$sayfa" | sed -n 's/.*const KIP = "\([a-z]*\)".*/\1/p' | head -n 1)
}
islem() {
  curl -s --max-time 60 -X POST -H 'Content-Type: application/json' -H "X-Jeton: $jeton" --data "$2" "$kok/$1"
}
durumKodu() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$adres"; }
)betik";

class CalisanProgram : public ::testing::Test {
protected:
    // Lays the folder out with `tarayiciSonu` (what the stand-in browser does, after
    // tarayiciBasi) and a free port remembered for the product, so cases side by side do not
    // meet on the fixed one. For SetUp, under ASSERT_NO_FATAL_FAILURE.
    void hazirla(const std::string& tarayiciSonu) {
        veri_ = kok_.yol() + "/veri";
        std::filesystem::create_directories(veri_);
        std::filesystem::create_directories(kok_.yol() + "/bin");
        const std::string t = kok_.yol() + "/bin/chromium";
        ASSERT_TRUE(dosyaYaz(t, std::string(tarayiciBasi) + tarayiciSonu));
        ::chmod(t.c_str(), 0700);
        VeriKoru koru(veri_);
        port_ = bosPort();
        ASSERT_GT(port_, 0);
        ASSERT_TRUE(durumGuncelle([&](Durum& d) { d.Port = port_; }));
    }
    // Gives every program started `sure` to end, then ends the rest.
    void hepsiniBitir(std::chrono::milliseconds sure) {
        for (auto& p : surecler_)
            if (!p->bekle(sure)) p->sonlandir();
        surecler_.clear();
    }
    void TearDown() override { hepsiniBitir(std::chrono::seconds(2)); }

    // The built program with the reference application, the vendor service at `sunucu` and
    // `ek` more environment; kept until the case ends.
    std::shared_ptr<Surec> programiBaslat(std::vector<std::string> argumanlar, const std::string& sunucu,
                                          std::vector<std::pair<std::string, std::string>> ek = {}) {
        SurecAyar s;
        s.program = std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI;
        s.argumanlar = std::move(argumanlar);
        s.ortamEk = {{"KAVLEN_VERI", veri_},
                     {"KAVLEN_UYGULAMA", std::string(KAVLEN_KAYNAK_KLASORU) + "/examples/app"},
                     {"KAVLEN_SUNUCU", sunucu},
                     {"XDG_RUNTIME_DIR", kok_.yol()},
                     {"PATH", kok_.yol() + "/bin:/usr/bin:/bin"},
                     {"KAVLEN_E2E_KAYIT", kayit()}};
        for (auto& e : ek) s.ortamEk.push_back(std::move(e));
        auto p = surecBaslat(s);
        EXPECT_TRUE(p) << (p ? "" : p.error().metin);
        if (!p) return nullptr;
        surecler_.push_back(*p);
        return *p;
    }

    // What the stand-in browser wrote.
    std::string kayit() const { return kok_.yol() + "/tarayici.txt"; }
    std::string kayitMetni() const { return dosyaIcerigi(kayit()); }
    std::string gunlukler() const { return tumGunlukler(veri_); }

    GeciciKlasor kok_{"-calisan-program"};
    std::string veri_;
    int port_ = 0;

private:
    std::vector<std::shared_ptr<Surec>> surecler_;
};

}  // namespace kavlen::test
