// USB HID scales on Linux: hidraw devices whose report descriptor opens a Scale collection.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "bridge/aygit_posix.hpp"
#include "bridge/terazi_hid.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/yol.hpp"

namespace kavlen {

namespace fs = std::filesystem;

namespace {

constexpr unsigned teraziKullanimSayfasi = 0x8D;
// hidraw hands over one report per read and cuts it to the buffer; no report is longer.
constexpr std::size_t raporTamponu = 16384;
// A close wakes a waiting read at once; the limit only matters should the wake-up pipe be missing.
constexpr int beklemeMs = 250;

// hidraw2 before hidraw10, as the kernel numbered them.
bool numaraSirasi(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The product name: the USB device's own string, else the name the HID layer reports.
std::string urunAdi(const fs::path& aygit) {
    std::error_code ec;
    fs::path gercek = fs::canonical(aygit, ec);
    if (!ec) {
        std::string u = kirp(dosyaTamOku(yolMetni(gercek.parent_path().parent_path() / "product")).value_or(""));
        if (!u.empty()) return u;
    }
    for (const auto& satir : bol(dosyaTamOku(yolMetni(aygit / "uevent")).value_or(""), '\n'))
        if (basliyor(satir, "HID_NAME=")) return kirp(satir.substr(9));
    return {};
}

class linuxHid final : public hidOkuyucu {
public:
    explicit linuxHid(int fd) : fd_(fd) {}
    ~linuxHid() override { fd_.kapat(); }
    Sonuc<void> Kapat() override { return fd_.kapat(); }
    Sonuc<std::string> RaporOku() override {
        std::string b(raporTamponu, '\0');
        for (;;) {
            auto r = fd_.oku(b.data(), b.size(), beklemeMs);
            if (!r) return std::unexpected(r.error());
            if (*r == 0) continue;
            b.resize(*r);
            return b;
        }
    }

private:
    KesilebilirFd fd_;
};

}  // namespace

// The usage page of the first top-level collection, as the HID class driver reports it.
unsigned hidKullanimSayfasi(std::string_view d) {
    unsigned sayfa = 0, kullanimSayfasi = 0;
    bool uzunKullanim = false;
    int derinlik = 0;
    for (std::size_t i = 0; i < d.size();) {
        unsigned char on = static_cast<unsigned char>(d[i]);
        if (on == 0xFE) {  // long item: size in the next byte
            if (i + 1 >= d.size()) break;
            i += 3 + static_cast<unsigned char>(d[i + 1]);
            continue;
        }
        std::size_t boyut = (on & 3) == 3 ? 4 : (on & 3);
        if (i + 1 + boyut > d.size()) break;
        unsigned deger = 0;
        for (std::size_t k = 0; k < boyut; ++k) deger |= unsigned(static_cast<unsigned char>(d[i + 1 + k])) << (8 * k);
        unsigned etiket = on & 0xFC;
        if (etiket == 0x04) sayfa = deger;  // Usage Page
        else if (etiket == 0x08) {          // Usage; four bytes carry their own page
            uzunKullanim = boyut == 4;
            kullanimSayfasi = deger >> 16;
        } else if (etiket == 0xA0) {  // Collection
            if (derinlik == 0) return uzunKullanim ? kullanimSayfasi : sayfa;
            ++derinlik;
        } else if (etiket == 0xC0) {
            if (derinlik > 0) --derinlik;
        } else if ((on & 0x0C) == 0x00) {  // other main items end the local state
            uzunKullanim = false;
        }
        i += 1 + boyut;
    }
    return 0;
}

std::vector<SeriBilgi> hidTeraziler() {
    std::lock_guard l(hidKilidi());
    std::vector<std::string> adlar;
    std::error_code ec;
    fs::path sinif = fs::path(sysKoku()) / "class" / "hidraw";
    for (fs::directory_iterator i(sinif, ec), son; !ec && i != son; i.increment(ec))
        adlar.push_back(i->path().filename().string());
    std::sort(adlar.begin(), adlar.end(), numaraSirasi);

    std::vector<hidAygit> bulunan;
    for (const auto& ad : adlar) {
        fs::path aygit = sinif / ad / "device";
        if (hidKullanimSayfasi(dosyaTamOku(yolMetni(aygit / "report_descriptor")).value_or("")) != teraziKullanimSayfasi) continue;
        std::string urun = urunAdi(aygit);
        bulunan.push_back({(fs::path(devKoku()) / ad).string(), urun.empty() ? "USB terazi" : "USB terazi — " + urun, 0});
    }
    return hidKaydet(bulunan);
}

Sonuc<std::shared_ptr<hidOkuyucu>> hidAygitAc(const hidAygit& a) {
    int fd = ::open(a.yol.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return hata(errnoMetni(errno));
    try {
        return std::make_shared<linuxHid>(fd);
    } catch (const std::exception& e) {
        ::close(fd);
        return hata(std::string("terazi açılamadı: ") + e.what());
    }
}

}  // namespace kavlen
