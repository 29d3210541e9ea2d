#pragma once
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/yerler.hpp"

namespace kavlen::test {

// The whole file as it is; empty when it cannot be read.
std::string dosyaIcerigi(const std::string& y);

// Every program log file of the data folder `veri`, oldest month first, as one text.
std::string tumGunlukler(const std::string& veri);

// Polls `kosul` every `adim` until it holds or `sure` has passed; for states that
// give no signal to wait on (another process, the file system, a window).
bool bekleKadar(const std::function<bool()>& kosul, std::chrono::milliseconds sure,
                std::chrono::milliseconds adim = std::chrono::milliseconds(10));

// Whether this is a Windows test running under Wine, for what Wine does not provide (the owner
// processes of its TCP table).
bool wineAltinda();

// A temporary folder removed with everything in it at the end of the test.
class GeciciKlasor {
public:
    explicit GeciciKlasor(std::string_view ek = "");
    ~GeciciKlasor();
    GeciciKlasor(const GeciciKlasor&) = delete;
    GeciciKlasor& operator=(const GeciciKlasor&) = delete;
    const std::string& yol() const { return yol_; }

private:
    std::string yol_;
};

// Sets an environment variable of this process, seen by the programs it starts too
// (UTF-8); nullptr or "" removes it.
void ortamKoy(const char* ad, const char* deger);
void ortamKoy(const char* ad, const std::string& deger);

// Sets an environment variable while it lives, then puts back the earlier value or its absence.
class OrtamKoru {
public:
    OrtamKoru(const char* ad, const std::string& deger);
    ~OrtamKoru();
    OrtamKoru(const OrtamKoru&) = delete;
    OrtamKoru& operator=(const OrtamKoru&) = delete;

private:
    std::string ad_;
    std::optional<std::string> eski_;
};

// The data folder the log and the state file point at now (VeriKoru, VeriKlasoru), as a value.
const Yerler& etkinYerler();

// Points the program folder of etkinYerler at `yol`, for what a test opens with those folders.
void programKlasoruKoy(const std::string& yol);

// Points the log and the state file at the data folder `yol` while it lives, then puts the
// earlier one back.
class VeriKoru {
public:
    explicit VeriKoru(const std::string& yol);
    ~VeriKoru();
    VeriKoru(const VeriKoru&) = delete;
    VeriKoru& operator=(const VeriKoru&) = delete;

private:
    Yerler eski_;
};

// A temporary data folder of its own for one test, with the subfolders `altlar` in it; the
// program log is read back from it. The earlier data folder comes back at the end.
class VeriKlasoru {
public:
    explicit VeriKlasoru(std::string_view ek = "-veri-Gülşen", std::initializer_list<const char*> altlar = {"gunluk"});
    const std::string& yol() const { return k_.yol(); }
    // The folders of a program over this data folder, for the parts that take them.
    Yerler yerler() const;
    std::string dosya(const char* ad) const;
    bool var(const char* ad) const;
    std::string gunlukMetni() const;

private:
    GeciciKlasor k_;
    VeriKoru koru_;
};

}  // namespace kavlen::test
