// Where the host finds and keeps its files: the program folder, the data folder with every
// file and folder in it the host knows, and the vendor service address. One value, built once
// at start by the program (klasorleriHazirla) and handed to the parts that need it; no file
// name of the data folder is spelt anywhere else.
#pragma once
#include <string>
#include <string_view>

#include "core/hata.hpp"

namespace kavlen {

struct Yerler {
    std::string program;   // the executable's folder: app, php, bilesen, the web view loader
    std::string veri;      // the per-user data folder
    std::string uygulama;  // the web application (KAVLEN_UYGULAMA, else app in the program folder)
    std::string servis;    // the vendor service base address, without a trailing "/"

    // ---- host files in the data folder
    std::string durumDosyasi() const;   // durum.json
    std::string gunlukKlasoru() const;  // gunluk, one file per month
    std::string yedekler() const;       // yedekler: backups of the service panel
    std::string phpKlasoru() const;     // php: the provisioned runtime
    std::string phpPaketi() const;      // the downloaded PHP archive while it is unpacked
    std::string yonlendirici() const;   // the host's router in front of the application's
    std::string tepsiIkonu() const;     // the tray icon as a file (Linux indicators load files)
    std::string yazmaDenemesi() const;  // written and removed to see that the folder takes writes
    // Hand-off files of a second instance and of a service panel.
    std::string oneIstek() const;
    std::string mailtoIstek() const;
    std::string kapatIstek() const;
    // Markers of the embedded window's health. A running window's marker is its own, per
    // profile and process ("yerlesik.calisiyor.uygulama.1234"): a service panel beside the
    // running program must neither count nor remove the program's. yerlesikCalisiyor() is the
    // one name earlier versions wrote.
    std::string yerlesikCalisiyor() const;
    std::string yerlesikCalisiyor(const std::string& profil, long long surecNo) const;
    // Whether a file name in the data folder is a running window's marker, of any profile and
    // process, or the earlier single one.
    static bool yerlesikCalisiyorAdiMi(std::string_view ad);
    std::string yerlesikCokme() const;
    std::string yerlesikKapali() const;
    // Window profiles: the embedded view's user data and the browser mode's profile.
    std::string webview2Profili(const std::string& profil) const;
    // Whether a file name in the data folder is an embedded view's profile, of any profile.
    static bool webview2ProfiliAdiMi(std::string_view ad);
    std::string webkitProfili(const std::string& profil) const;
    std::string tarayiciProfili(const std::string& profil) const;
    // The update installer of a version; `surum` is already checked to make a plain file name.
    std::string guncellemeDosyasi(const std::string& surum) const;
    // Updates: copies of the data made at a version change, the note of a return to the
    // previous version, and the mark a new version leaves once it has shown it works.
    std::string guncellemeYedekleri() const;
    std::string geriDonusKaydi() const;
    std::string saglikIsareti() const;
    // Crash notes and the diagnostics archive.
    std::string cokmeKlasoru() const;
    std::string taniKlasoru() const;
    std::string kurulumGunlugu() const;  // the installer's own log

    // ---- the application's files in the data folder
    std::string kurulumDosyasi() const;      // config.php: there once the application is installed
    std::string depo() const;                // the application's storage
    std::string veritabani() const;          // its database, named by the product catalogue
    std::string uygulamaGunlukleri() const;  // depo/logs
    std::string phpHataGunlugu() const;      // PHP's error log among them

    // ---- the program folder
    std::string bilesenler() const;       // component archives shipped with the program
    std::string webview2Yukleyici() const;

    // The PHP executable to use: under the data folder, then under the program folder, then
    // (not on Windows) the system's php from PATH; empty when none. Looked up on every call,
    // so a runtime provisioned while running is found at once.
    std::string phpYolu() const;
    // Whether `php` is one of the two provisioned or shipped runtimes.
    bool kendiPhpMi(const std::string& php) const;

    // A value over a data folder alone (tests, helpers): the rest as the start would take it
    // for an empty program folder.
    static Yerler veriIle(const std::string& veri, const std::string& program = {});
};

// Reads the program folder, the environment variables and the build settings into a value;
// creates nothing.
Sonuc<Yerler> yerleriBelirle();
// Creates the data folder and its subfolders depo, yedekler and gunluk (owner-only), the first
// failure returned at once, and removes log files older than a year.
Sonuc<void> veriKlasorleriniOlustur(const Yerler& y);
// Both, in this order: the start-up's first step.
Sonuc<Yerler> klasorleriHazirla();

}  // namespace kavlen
