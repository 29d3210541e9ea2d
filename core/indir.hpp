// Download of one file: streamed to disk and through SHA-256 in the transport's own chunks.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "core/hata.hpp"
#include "core/http.hpp"

namespace kavlen {

struct IndirmeAyari {
    std::chrono::milliseconds sure{std::chrono::minutes(30)};  // the whole exchange, body included
    int enCokYonlendirme = 10;
    // Decides on the final reply head whether its body is the file; unset: status 200.
    std::function<bool(const HttpYanit&)> dosyaMi;
    // Of a body that is not the file this much is kept; more stops the transfer.
    std::size_t digerGovdeSiniri = 0;
    // The most the file may grow to; a declared length above it stops the transfer at the head.
    // Negative: no limit.
    long long enCokBoyut = -1;
    // After every chunk written: bytes so far and the declared length (0 when none was declared).
    std::function<void(long long alinan, long long bildirilen)> ilerleme;
};

struct Indirilen {
    HttpYanit bas;        // the final reply head (durum, headers, declared length)
    bool dosya = false;   // the body went to the file
    std::string ozet;     // of the file: SHA-256 as 64 lower-case hexadecimal digits
    long long boyut = 0;  // bytes written
    std::string govde;    // the start of a body that was not the file
};

// Sends `istek` and writes the body to `hedef` (created or truncated when the head says it is
// the file). A reply that is not the file is a success with `dosya` false. Errors by kind:
// baglanti (no reply head), dosyaAcma and dosyaYazma ("<hedef>: <system text>"), kesildi (the
// body broke off; the partial file stays), buyuk (past enCokBoyut, or more than the declared
// length; the partial file stays). The texts are for logs; callers word their own.
Sonuc<Indirilen> dosyaIndir(const HttpIstek& istek, const std::string& hedef, const IndirmeAyari& ayar);

}  // namespace kavlen
