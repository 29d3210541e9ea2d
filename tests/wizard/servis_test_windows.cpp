#include <fstream>

#include "core/metin.hpp"
#include "servis_test.hpp"

namespace kavlen {
namespace {

// While the running program holds the database open, replacing it fails; the import then
// reports the rollback, the database is the old one and no temporary copy is left behind.
TEST_F(ServisTest, AcikVeritabaniDegistirilemezGeriAlinir) {
    std::string kaynak = aktarimaHazirla();
    EXPECT_FALSE(anaOrnekCalisiyor());

    std::ifstream tutan(kavlen::yol(veritabani()), std::ios::binary);
    ASSERT_TRUE(tutan.is_open());
    json y = veriAktarIslemi(yer, json{{"yol", kaynak}});
    tutan.close();

    aktarimGeriAlindi(y);
    EXPECT_FALSE(dosyaVar(veritabani() + ".kopya"));
}

}  // namespace
}  // namespace kavlen
