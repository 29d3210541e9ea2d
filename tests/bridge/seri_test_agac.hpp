// A fake /sys and /dev for the Linux port and scale listings.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/seri.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

class AygitAgaci {
public:
    AygitAgaci() : sys_(k_.yol() + "/sys"), dev_(k_.yol() + "/dev") {
        std::filesystem::create_directories(sys_ + "/class/tty");
        std::filesystem::create_directories(sys_ + "/class/hidraw");
        std::filesystem::create_directories(dev_);
        aygitKokleriAyarla(sys_, dev_);
    }
    ~AygitAgaci() { aygitKokleriAyarla("/sys", "/dev"); }

    // A tty whose device is bound to `surucu` on the bus `altSistem`; `tip` is the serial
    // core's UART type file when given.
    void tty(const std::string& ad, const std::string& surucu, const std::string& altSistem = "platform",
             const std::string& tip = "") {
        namespace fs = std::filesystem;
        std::string aygit = sys_ + "/devices/" + ad + "-aygit";
        fs::create_directories(aygit);
        fs::create_directories(sys_ + "/bus/" + altSistem + "/drivers/" + surucu);
        fs::create_directory_symlink(sys_ + "/bus/" + altSistem + "/drivers/" + surucu, aygit + "/driver");
        fs::create_directory_symlink(sys_ + "/bus/" + altSistem, aygit + "/subsystem");
        fs::create_directories(sys_ + "/class/tty/" + ad);
        fs::create_directory_symlink(aygit, sys_ + "/class/tty/" + ad + "/device");
        if (!tip.empty()) yaz(sys_ + "/class/tty/" + ad + "/type", tip + "\n");
    }
    // A virtual terminal: no device behind it.
    void sanalTty(const std::string& ad) { std::filesystem::create_directories(sys_ + "/class/tty/" + ad); }
    // The device node of a listed tty, pointing at a real terminal.
    void dugum(const std::string& ad, const std::string& hedef) {
        std::filesystem::create_symlink(hedef, dev_ + "/" + ad);
    }

    // A hidraw device with its report descriptor under a USB device with a product string;
    // the node in /dev is a FIFO that the test writes reports into.
    std::string hidraw(const std::string& ad, const std::string& tanim, const std::string& urun,
                       const std::string& hidAdi = "") {
        namespace fs = std::filesystem;
        std::string usb = sys_ + "/devices/usb1/1-" + ad;
        std::string hid = usb + "/1-" + ad + ":1.0/0003:0B67:555E." + ad;
        fs::create_directories(hid);
        if (!urun.empty()) yaz(usb + "/product", urun + "\n");
        yaz(hid + "/report_descriptor", tanim);
        yaz(hid + "/uevent", "DRIVER=hid-generic\nHID_NAME=" + hidAdi + "\nHID_PHYS=usb-0000:00:14.0-1/input0\n");
        fs::create_directories(sys_ + "/class/hidraw/" + ad);
        fs::create_directory_symlink(hid, sys_ + "/class/hidraw/" + ad + "/device");
        std::string fifo = dev_ + "/" + ad;
        ::mkfifo(fifo.c_str(), 0600);
        return fifo;
    }
    void hidrawCikar(const std::string& ad) {
        std::filesystem::remove_all(sys_ + "/class/hidraw/" + ad);
        std::filesystem::remove(dev_ + "/" + ad);
    }

    const std::string& dev() const { return dev_; }

    static void yaz(const std::string& yol, const std::string& icerik) {
        std::ofstream(yol, std::ios::binary) << icerik;
    }

private:
    GeciciKlasor k_;
    std::string sys_, dev_;
};

// Report descriptor openings: a Scale collection and a keyboard.
inline const std::string teraziTanimi("\x05\x8D\x09\x20\xA1\x01\x85\x03\x09\x81\x15\x00\x75\x08\x95\x05\x81\x02\xC0", 19);
inline const std::string klavyeTanimi("\x05\x01\x09\x06\xA1\x01\x05\x07\x19\xE0\x29\xE7\x81\x02\xC0", 15);

}  // namespace kavlen::test
