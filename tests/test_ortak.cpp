// Shared test helpers.
#include "test_ortak.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/yerler.hpp"
#include "core/yol.hpp"

namespace kavlen::test {

namespace {
// A write failure no test arranged (a late log line after a test's folder was removed) is
// printed, never put in a box: a box on a thread of its own outlives the test program's end.
struct KutusuzYazmaHatalari : ::testing::Environment {
    void SetUp() override {
        (void)kayitHatasiBildirici.ayarla([](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
    }
};
[[maybe_unused]] ::testing::Environment* const kutusuzYazmaHatalari =
    ::testing::AddGlobalTestEnvironment(new KutusuzYazmaHatalari);
}  // namespace

// The platform's own call, in test_ortak_posix.cpp / test_ortak_windows.cpp.
void ortamYaz(const char* ad, const char* deger);
std::optional<std::string> ortamOku(const char* ad);

std::string dosyaIcerigi(const std::string& y) { return dosyaTamOku(y).value_or(std::string()); }

std::string tumGunlukler(const std::string& veri) {
    std::vector<std::filesystem::path> dosyalar;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kavlen::yol(yolBirlestir({veri, "gunluk"})), ec))
        dosyalar.push_back(e.path());
    std::sort(dosyalar.begin(), dosyalar.end());
    std::string t;
    for (const auto& d : dosyalar) t += dosyaIcerigi(yolMetni(d));
    return t;
}

bool bekleKadar(const std::function<bool()>& kosul, std::chrono::milliseconds sure, std::chrono::milliseconds adim) {
    auto son = std::chrono::steady_clock::now() + sure;
    while (!kosul()) {
        if (std::chrono::steady_clock::now() > son) return false;
        std::this_thread::sleep_for(adim);
    }
    return true;
}

GeciciKlasor::GeciciKlasor(std::string_view ek) {
    static std::atomic<int> sayac{0};
    std::random_device rd;
    auto ad = "kavlen-test-" + std::to_string(rd()) + "-" + std::to_string(sayac++) + std::string(ek);
    yol_ = yolMetni(std::filesystem::temp_directory_path() / kavlen::yol(ad));
    std::filesystem::create_directories(kavlen::yol(yol_));
}

GeciciKlasor::~GeciciKlasor() {
    std::error_code ec;
    std::filesystem::remove_all(kavlen::yol(yol_), ec);
}

void ortamKoy(const char* ad, const char* deger) { ortamYaz(ad, deger && *deger ? deger : nullptr); }

void ortamKoy(const char* ad, const std::string& deger) { ortamKoy(ad, deger.c_str()); }

OrtamKoru::OrtamKoru(const char* ad, const std::string& deger) : ad_(ad), eski_(ortamOku(ad)) { ortamKoy(ad, deger); }

OrtamKoru::~OrtamKoru() { ortamYaz(ad_.c_str(), eski_ ? eski_->c_str() : nullptr); }

namespace {
Yerler& etkin() {
    static Yerler y;
    return y;
}
}  // namespace

const Yerler& etkinYerler() { return etkin(); }

void programKlasoruKoy(const std::string& yol) {
    const std::string veri = etkin().veri;
    etkin() = Yerler::veriIle(veri, yol);
}

VeriKoru::VeriKoru(const std::string& yol) : eski_(etkin()) {
    etkin() = Yerler::veriIle(yol, eski_.program);
    kayitYerleriniAyarla(etkin());
}

VeriKoru::~VeriKoru() {
    etkin() = eski_;
    kayitYerleriniAyarla(etkin());
}

VeriKlasoru::VeriKlasoru(std::string_view ek, std::initializer_list<const char*> altlar) : k_(ek), koru_(k_.yol()) {
    for (const char* alt : altlar) std::filesystem::create_directories(kavlen::yol(yolBirlestir({k_.yol(), alt})));
}

Yerler VeriKlasoru::yerler() const { return Yerler::veriIle(k_.yol()); }

std::string VeriKlasoru::dosya(const char* ad) const { return yolBirlestir({k_.yol(), ad}); }

bool VeriKlasoru::var(const char* ad) const { return dosyaVar(dosya(ad)); }

// Every month's log in order: a test that runs across the turn of a month finds its first
// lines in the old month's file.
std::string VeriKlasoru::gunlukMetni() const { return tumGunlukler(k_.yol()); }

}  // namespace kavlen::test
