// The program's own message box for failures outside the application window.
#pragma once
#include <functional>

#include "core/giris.hpp"
#include "core/hata.hpp"

namespace kavlen {

// The box for mesajKutusuKancasi, made on the main thread. On Linux a GTK dialog in Turkish on
// the program's display (with its icon, and a button for the page when the text offers one); it
// declines on other threads, where GTK may be running a window, and without a display or GTK.
// Empty on Windows, where the system's box already carries the icon and the language.
std::function<bool(const MesajIcerigi&)> programMesajKutusu();

// The box for a window that could not be opened: without the window's runtime on Windows it
// offers Microsoft's download page.
MesajIcerigi pencereHatasiIletisi(const std::string& baslik, const Hata& h);

}  // namespace kavlen
