// The two runs of a product; each returns when the application window has closed.
#pragma once

namespace kavlen {

void yerelCalistir();
void bulutCalistir();

}  // namespace kavlen
