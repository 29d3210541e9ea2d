// Temporary: the cloud run arrives with the window change.
#include "core/calisma.hpp"
#include "core/giris.hpp"
#include "core/urun.hpp"

namespace kavlen {

void bulutCalistir() { mesajKutusu(etkinUrun().Ad, "Program başlatılamadı: bulut çalışma bu sürümde yok"); }

}  // namespace kavlen
