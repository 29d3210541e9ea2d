#include "server/hazirlik_test_ortak.hpp"

namespace kavlen {
namespace {

// The PHP project publishes Windows builds only: without a shipped package there is nothing to fetch.
TEST_F(HazirlikTest, PaketYoksaIndirmez) {
    auto r = phpKur();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin.");
    EXPECT_EQ(site.istekSayisi(), 0);
    EXPECT_FALSE(fs::exists(yol(veriPhp())));
}

}  // namespace
}  // namespace kavlen
