#include <fstream>

#include "core/metin.hpp"
#include "servis_test.hpp"

namespace kavlen {
namespace {

// While the running program holds the database open, replacing it fails; the import then
// reports the rollback, the database is the old one and no temporary copy is left behind.
TEST_F(ServisTest, AcikVeritabaniDegistirilemezGeriAlinir) {
    girisAc();
    kurulumYap();
    const std::string eski("SQLite format 3\0eski", 20);
    yaz(veritabani(), eski);
    std::string kaynak = yolBirlestir({veri.yol(), "yeni.sqlite"});
    yaz(kaynak, std::string("SQLite format 3\0yeni", 20));
    EXPECT_FALSE(anaOrnekCalisiyor());

    std::ifstream tutan(kavlen::yol(veritabani()), std::ios::binary);
    ASSERT_TRUE(tutan.is_open());
    json y = veriAktarIslemi(yer, json{{"yol", kaynak}});
    tutan.close();

    EXPECT_EQ(y["ok"], false);
    EXPECT_TRUE(metinUye(y, "mesaj").starts_with("Aktarım başarısız, eski hâline döndürüldü: ")) << y.dump();
    EXPECT_EQ(dosyaOku(veritabani()), eski);
    EXPECT_FALSE(dosyaVar(veritabani() + ".kopya"));
    auto dosyalar = klasorDosyalari(yolBirlestir({veri.yol(), "yedekler"}));
    ASSERT_EQ(dosyalar.size(), 1u);
    EXPECT_EQ(dosyaOku(yolBirlestir({veri.yol(), "yedekler", dosyalar[0]})), eski);
}

}  // namespace
}  // namespace kavlen
