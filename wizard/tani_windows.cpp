/*
 * Asks the Windows shell for the user's desktop folder, giving an empty string when that fails.
 */
#include <windows.h>
#include <shlobj.h>

#include "core/windows_yardim.hpp"
#include "wizard/tani.hpp"

namespace kavlen {

std::string masaustuKlasoru() {
    PWSTR p = nullptr;
    std::string s;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &p)) && p) s = dar(p);
    CoTaskMemFree(p);
    return s;
}

}  // namespace kavlen
