#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "acilis_test.hpp"
#include "core/acilis.hpp"
#include "core/metin.hpp"
#include "core/platform.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

struct AcilisOrtami::Ic {
    GeciciKlasor k{"-açılış"};
    OrtamKoru x{"XDG_CONFIG_HOME", k.yol()};
};
AcilisOrtami::AcilisOrtami() : ic_(new Ic) {}
AcilisOrtami::~AcilisOrtami() { delete ic_; }

// Exec's value with the desktop entry's string escapes and the quoting undone, as a desktop
// reads it.
std::string acilisKomutu() {
    std::ifstream f(acilisKaydi());
    std::string satir;
    while (std::getline(f, satir))
        if (basliyor(satir, "Exec=")) {
            std::string d;
            for (std::size_t i = 5; i < satir.size(); ++i) {
                if (satir[i] == '\\' && i + 1 < satir.size()) ++i;
                d += satir[i];
            }
            return d;
        }
    return "";
}

void acilisKaydiYaz(const std::string& komut) {
    ASSERT_TRUE(klasorOlustur(yolMetni(yol(acilisKaydi()).parent_path())));
    ASSERT_TRUE(dosyaYaz(acilisKaydi(), "[Desktop Entry]\nType=Application\nExec=" + komut + "\n"));
}

}  // namespace kavlen::test

// An entry a desktop was told to skip is off; the file is where desktops look for it.
TEST(AcilisPosix, GizliKayitKapaliSayilir) {
    kavlen::test::AcilisOrtami o;
    EXPECT_TRUE(kavlen::basliyor(kavlen::acilisKaydi(), kavlen::ortamDegiskeni("XDG_CONFIG_HOME") + "/autostart/kavlen-"));
    kavlen::test::acilisKaydiYaz("x\nHidden=true");
    EXPECT_FALSE(kavlen::acilistaBasliyor());
}
