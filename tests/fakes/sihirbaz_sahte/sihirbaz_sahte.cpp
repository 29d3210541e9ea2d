// The wizard's own server and page with scripted stand-ins for what lies outside it:
//   --kip kurulum|servis     mode the wizard is opened in
//   --veri DIR               data folder (config.php is looked for there)
//   --php var|yok            whether the PHP runtime is present at start
//   --hazirlik iyi|hata-once|paket-yok  preparation succeeds, fails once (no internet) and then
//                            succeeds, or fails at once as on Linux without the PHP packages
//   --kurulu                 the company is set up from the start (config.php written)
//   --servis-sunucu URL      the login goes to the real operation against this vendor address
//   --api-suresi MS          time limit of that request
// The page's signs of life are printed as "CANLI gorunur|gizli|kapandi" as they come. A line
// "anahtar" on standard input is answered with the one-time key of a window's address.
//   --cihaz TEXT             the computer name reported by "bilgi"
//   --servis-acik            a service login is open from the start
// A login succeeds with the code "ABCDE-12345". "kur" writes config.php. Each operation is
// printed as "ISLEM <name>", the start as "HAZIR".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/platform.hpp"
#include "core/urun.hpp"
#include "service_client/api.hpp"
#include "wizard/servis.hpp"
#include "wizard/sihirbaz.hpp"

using namespace kavlen;

namespace {

constexpr auto adimSuresi = std::chrono::milliseconds(900);

std::mutex hazirlikKilidi;
HazirlikGorunumu durum;
bool basarili = false;
int calisma = 0;
std::atomic<bool> phpVar{false};
std::atomic<bool> girisAcik{false};
std::string hazirlikTuru = "iyi";
std::string servisSunucusu;
Yerler yer;  // the data folder given on the command line
std::mutex yazKilidi;

void yaz(const std::string& s) {
    std::lock_guard l(yazKilidi);
    std::cout << s << std::endl;
}

void adim(const std::string& a, int y) {
    std::lock_guard l(hazirlikKilidi);
    durum.adim = a;
    durum.yuzde = y;
}

void hazirla() {
    int bu;
    {
        std::lock_guard l(hazirlikKilidi);
        if (durum.calisiyor || basarili) return;
        durum = {true, "", 0, ""};
        bu = ++calisma;
    }
    if (hazirlikTuru == "paket-yok") {
        std::lock_guard l(hazirlikKilidi);
        durum = {false, "", 0, "PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin."};
        return;
    }
    std::this_thread::sleep_for(adimSuresi);
    adim("PHP indiriliyor", 40);
    std::this_thread::sleep_for(adimSuresi);
    if (hazirlikTuru == "hata-once" && bu == 1) {
        std::lock_guard l(hazirlikKilidi);
        durum.calisiyor = false;
        durum.hata = "PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin." + bilesenIpucu(yer);
        return;
    }
    adim("php.ini yazılıyor", 80);
    std::this_thread::sleep_for(adimSuresi);
    phpVar = true;
    std::lock_guard l(hazirlikKilidi);
    durum = {false, "Hazır", 100, ""};
    basarili = true;
}

json kaydet(const std::string& ad, json j) {
    yaz("ISLEM " + ad);
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kip = "kurulum", cihaz = "kasa-1";
    bool kurulu = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto deger = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--kip") kip = deger();
        else if (a == "--veri") yer = Yerler::veriIle(deger());
        else if (a == "--php") phpVar = deger() == "var";
        else if (a == "--hazirlik") hazirlikTuru = deger();
        else if (a == "--cihaz") cihaz = deger();
        else if (a == "--servis-acik") girisAcik = true;
        else if (a == "--kurulu") kurulu = true;
        else if (a == "--servis-sunucu") servisSunucusu = deger();
        else if (a == "--api-suresi") apiSuresiAyarla(std::chrono::milliseconds(std::stoi(deger())));
    }
    if (yer.veri.empty()) {
        std::cerr << "--veri gerekli\n";
        return 2;
    }
    if (kurulu) (void)dosyaYaz(yer.kurulumDosyasi(), "<?php\n");

    // The start at login and the diagnostic file are the real ones, kept inside the data folder.
    ::setenv("HOME", yer.veri.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (yer.veri + "/ayar").c_str(), 1);

    kayitYerleriniAyarla(yer);
    SihirbazKaynaklari k;
    k.yerler = yer;
    k.hazirlik = [] {
        std::lock_guard l(hazirlikKilidi);
        return durum;
    };
    k.bilesenHazirla = [] {
        yaz("ISLEM bilesenHazirla");
        hazirla();
    };
    k.bilesenHazir = [] { return phpVar.load(); };
    k.donanimKimligi = [] { return std::string("LNX-00112233445566778899aabbccddeeff00112233445566778899aabbcc"); };
    k.bilgisayarAdi = [cihaz] { return cihaz; };
    k.isletimAdi = [] { return std::string("Debian GNU/Linux 12 (bookworm) x64"); };
    k.servisAcik = [] { return girisAcik.load(); };
    k.cli = [](const std::string& komut, const json& g) {
        yaz("ISLEM cli:" + komut + " " + g.dump());
        if (komut != "kur") return json{{"ok", false}, {"mesaj", "bilinmeyen komut"}};
        (void)dosyaYaz(yer.kurulumDosyasi(), "<?php\n");
        return json{{"ok", true}, {"mesaj", "Kurulum tamamlandı."}};
    };
    k.guncellemeDenetle = []() -> Sonuc<GuncellemeBilgisi> { return GuncellemeBilgisi{}; };
    k.guncellemeUygula = []() -> Sonuc<void> { return hata("Program güncel."); };
    std::map<std::string, std::function<json(const json&)>> sahte;
    sahte["servis-giris"] = [](const json& g) {
        if (buyukHarf(kirp(metinUye(g, "kod"))) != "ABCDE-12345")
            return kaydet("servis-giris", {{"ok", false}, {"mesaj", "Servis kodu geçersiz."}});
        girisAcik = true;
        return kaydet("servis-giris", {{"ok", true}, {"mesaj", "Servis girişi açıldı."}});
    };
    sahte["servis-cikis"] = [](const json&) {
        girisAcik = false;
        return kaydet("servis-cikis", {{"ok", true}, {"mesaj", "Servis oturumu kapatıldı."}});
    };
    sahte["gunlukler"] = [](const json&) {
        return kaydet("gunlukler", {{"ok", true}, {"program", ""}, {"php", ""}, {"uygulama", ""}});
    };
    sahte["kiosk"] = [](const json& g) {
        return kaydet("kiosk", {{"ok", true}, {"mesaj", bayrakUye(g, "acik") ? "Tam ekran (kiosk) açıldı." : "Tam ekran kapatıldı."}});
    };
    sahte["tani"] = [](const json& g) { return kaydet("tani", taniIslemi(yer, g)); };
    sahte["acilis"] = [](const json& g) { return kaydet("acilis", acilisIslemi(g)); };
    // The program's table with the gate as it is; operations without a stand-in answer that
    // they are not in this build.
    for (SihirbazIslemi i : servisIslemleri(yer)) {
        auto f = sahte.find(i.ad);
        i.isle = f == sahte.end() ? nullptr : f->second;
        k.servisIslemleri.push_back(std::move(i));
    }

    auto jeton = yeniJeton();
    if (!jeton) {
        std::cerr << jeton.error().metin << "\n";
        return 1;
    }
    if (!servisSunucusu.empty()) {
        yer.servis = servisSunucusu;
        k.yerler = yer;
        (void)klasorOlustur(yer.gunlukKlasoru());
        for (SihirbazIslemi& i : k.servisIslemleri)
            if (i.ad == "servis-giris")
                i.isle = [](const json& g) { return kaydet("servis-giris", servisGirisIslemi(yer, g)); };
    }
    auto s = std::make_shared<Sihirbaz>(kip, *jeton, k);
    auto sunucu = SihirbazSunucusu::ac(s);
    if (!sunucu) {
        std::cerr << sunucu.error().metin << "\n";
        return 1;
    }
    std::thread([s] {
        s->hazir.bekle();
        yaz("HAZIR");
    }).detach();
    std::thread([s] {
        const char* adlar[] = {"yok", "gorunur", "gizli", "kapandi"};
        auto son = s->canlilik().zaman;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto c = s->canlilik();
            if (c.zaman == son) continue;
            son = c.zaman;
            yaz(std::string("CANLI ") + adlar[static_cast<int>(c.tur)]);
        }
    }).detach();
    yaz("ADRES http://" + (*sunucu)->adres() + "/");
    // Each line "anahtar" on standard input asks for the one-time key of a window about to
    // open: answered "ANAHTAR <key>".
    std::string satir;
    while (std::getline(std::cin, satir)) {
        if (kirp(satir) != "anahtar") continue;
        auto a = s->girisAnahtariVer();
        yaz(a ? "ANAHTAR " + *a : "ANAHTAR-YOK " + a.error().metin);
    }
    (*sunucu)->kapat();
    std::fflush(nullptr);
    std::_Exit(0);
}
