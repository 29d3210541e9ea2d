// A crash of a program with the host's crash capture leaves a minidump that a reader of the
// format accepts, and the program's next start reports it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/metin.hpp"
#include "core/windows_yardim.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "kavlen_ayar.hpp"
#include "test_ortak.hpp"

using namespace kavlen;
namespace fs = std::filesystem;
using kavlen::test::dosyaIcerigi;

namespace {

constexpr auto sinir = std::chrono::seconds(60);

// The build folder is a Unix path under Wine; its drive Z: is the Unix root.
std::string windowsYolu(std::string y) {
    if (!y.empty() && y[0] == '/') y = "Z:" + y;
    for (char& c : y)
        if (c == '/') c = '\\';
    return y;
}

std::uint32_t u32(const std::string& d, std::size_t o) {
    std::uint32_t v = 0;
    if (o + 4 <= d.size()) std::memcpy(&v, d.data() + o, 4);
    return v;
}

// What a reader of the minidump format needs: the header, a stream directory inside the file,
// the streams by type, the exception record and the thread list.
struct Dokum {
    std::string hata;
    std::uint64_t bayraklar = 0;
    std::set<std::uint32_t> akislar;
    std::uint32_t istisnaKodu = 0, istisnaIpi = 0;
    std::set<std::uint32_t> ipler;
};

Dokum dokumOku(const std::string& d) {
    Dokum k;
    if (d.size() < 32 || u32(d, 0) != 0x504D444D) return k.hata = "imza yok", k;
    if ((u32(d, 4) & 0xFFFF) != 0xA793) return k.hata = "sürüm tutmuyor", k;
    const std::uint32_t n = u32(d, 8), dizin = u32(d, 12);
    std::memcpy(&k.bayraklar, d.data() + 24, 8);
    if (n == 0 || dizin + 12ull * n > d.size()) return k.hata = "akış dizini dosyanın dışında", k;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t tur = u32(d, dizin + 12 * i), boy = u32(d, dizin + 12 * i + 4),
                            yer = u32(d, dizin + 12 * i + 8);
        if (tur == 0) continue;  // an unused entry
        if (static_cast<std::uint64_t>(yer) + boy > d.size()) return k.hata = "akış dosyanın dışında", k;
        k.akislar.insert(tur);
        if (tur == 6 && boy >= 16) {  // ExceptionStream: thread id, alignment, MINIDUMP_EXCEPTION
            k.istisnaIpi = u32(d, yer);
            k.istisnaKodu = u32(d, yer + 8);
        }
        if (tur == 3 && boy >= 4) {  // ThreadListStream: count, then 48-byte MINIDUMP_THREAD entries
            const std::uint32_t sayi = u32(d, yer);
            if (4ull + 48ull * sayi > boy) return k.hata = "iş parçacığı listesi taşıyor", k;
            for (std::uint32_t t = 0; t < sayi; ++t) k.ipler.insert(u32(d, yer + 4 + 48 * t));
        }
    }
    return k;
}

std::vector<std::string> dosyalar(const std::string& klasor, const std::string& uzanti) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(yol(klasor), ec))
        if (yolMetni(e.path()).ends_with(uzanti)) v.push_back(yolMetni(e.path()));
    return v;
}

}  // namespace

TEST(CokmeWindows, HerYoldaOkunurDokumVeSonrakiAcilistaGunluk) {
    struct Durum {
        const char* tur;
        std::uint32_t kod;
        const char* neden;
    };
    const Durum durumlar[] = {
        {"erisim", 0xC0000005, "yakalanmamış istisna"},
        {"abort", 0xE04B0001, "abort"},
        {"saf", 0xE04B0004, "std::terminate"},
        {"istisna", 0xE04B0004, "std::terminate"},
    };
    const std::string tetik = windowsYolu(std::string(KAVLEN_DERLEME_KLASORU) + "/sahte/kavlen_cokme_tetik.exe");
    for (const auto& d : durumlar) {
        test::GeciciKlasor veri("-çökme");
        SurecAyar a;
        a.program = tetik;
        a.argumanlar = {d.tur};
        a.ortamEk = {{"KAVLEN_VERI", veri.yol()}};
        auto s = surecCalistir(a, sinir);
        ASSERT_TRUE(s) << d.tur << ": " << s.error().metin;
        EXPECT_FALSE(s->zamanAsimi) << d.tur;
        EXPECT_NE(s->cikisKodu, 5) << d.tur << ": did not crash";

        const std::string klasor = yolBirlestir({veri.yol(), "cokme"});
        auto dmp = dosyalar(klasor, ".dmp");
        ASSERT_EQ(dmp.size(), 1u) << d.tur;
        const std::string ad = yolMetni(yol(dmp[0]).filename());
        EXPECT_NE(ad.find("-" + etkinUrun().Kod + "-" + masaustuSurum + "-"), std::string::npos) << ad;

        Dokum k = dokumOku(dosyaIcerigi(dmp[0]));
        ASSERT_EQ(k.hata, "") << d.tur;
        for (std::uint32_t tur : {3u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(k.akislar.count(tur)) << d.tur << " stream " << tur;
        // Thread info, unloaded modules and indirectly referenced memory were asked for.
        EXPECT_EQ(k.bayraklar & 0x1060, 0x1060u) << d.tur;
        EXPECT_EQ(k.istisnaKodu, d.kod) << d.tur;
        EXPECT_TRUE(k.ipler.count(k.istisnaIpi)) << d.tur << ": the crashed thread is in the dump";

        auto txt = dosyalar(klasor, ".txt");
        ASSERT_EQ(txt.size(), 1u) << d.tur;
        std::string metin = dosyaIcerigi(txt[0]);
        EXPECT_NE(metin.find(etkinUrun().Ad + " " + masaustuSurum + " çöktü"), std::string::npos) << metin;
        EXPECT_NE(metin.find(d.neden), std::string::npos) << metin;
        EXPECT_NE(metin.find("kavlen_cokme_tetik.exe+0x"), std::string::npos) << metin;
        EXPECT_EQ(kirp(dosyaIcerigi(yolBirlestir({klasor, "bildirilecek"}))), ad);

        if (std::string(d.tur) != "erisim") continue;
        // The next start, here a second instance beside the "running" one this test plays,
        // reports the crash in the program log.
        HANDLE m = CreateMutexW(nullptr, FALSE, genis("Local\\Kavlen-" + etkinUrun().Kod).c_str());
        ASSERT_TRUE(m);
        SurecAyar p;
        p.program = windowsYolu(std::string(KAVLEN_DERLEME_KLASORU) + "/" + KAVLEN_AYAR_PROGRAM_ADI + ".exe");
        p.ortamEk = {{"KAVLEN_VERI", veri.yol()}};
        auto r = surecCalistir(p, sinir);
        CloseHandle(m);
        ASSERT_TRUE(r) << r.error().metin;
        std::string gunluk;
        for (const auto& g : dosyalar(yolBirlestir({veri.yol(), "gunluk"}), ".log")) gunluk += dosyaIcerigi(g);
        EXPECT_NE(gunluk.find("önceki çalışma çöktü: " + dmp[0]), std::string::npos) << gunluk;
        EXPECT_FALSE(dosyaVar(yolBirlestir({klasor, "bildirilecek"})));
    }
}
