// Temporary: the local run arrives with the window and server changes.
#include "core/calisma.hpp"
#include "core/giris.hpp"
#include "core/urun.hpp"

namespace kavlen {

void yerelCalistir() { mesajKutusu(etkinUrun().Ad, "Program başlatılamadı: yerel çalışma bu sürümde yok"); }

}  // namespace kavlen
