#include <windows.h>

#include "core/isaret.hpp"
#include "core/windows_yardim.hpp"

namespace kavlen {

// The open handle is the hold: it shares reading only, so nobody else can open the file for
// deleting while it lives, and the system closes it when the process ends. Created and held
// in one call, so there is no moment when the marker is there but not yet held.
std::unique_ptr<TutulanIsaret> TutulanIsaret::yaz(const std::string& yol, std::string_view icerik) {
    SistemTutamagi h(CreateFileW(genis(yol).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return nullptr;
    DWORD n = 0;
    if (!icerik.empty() && (!WriteFile(h.al(), icerik.data(), static_cast<DWORD>(icerik.size()), &n, nullptr) ||
                            n != icerik.size())) {
        FILE_DISPOSITION_INFO sil{TRUE};
        (void)SetFileInformationByHandle(h.al(), FileDispositionInfo, &sil, sizeof sil);
        return nullptr;
    }
    return std::unique_ptr<TutulanIsaret>(new TutulanIsaret(yol, reinterpret_cast<long long>(h.birak())));
}

TutulanIsaret::~TutulanIsaret() {
    if (tutamak_ != -1) SistemTutamagi(reinterpret_cast<HANDLE>(tutamak_)).kapat();
}

void TutulanIsaret::sil() {
    if (tutamak_ == -1) return;
    SistemTutamagi h(reinterpret_cast<HANDLE>(tutamak_));
    tutamak_ = -1;
    // Marked for deletion while held, so it is never there unheld.
    FILE_DISPOSITION_INFO s{TRUE};
    bool isaretlendi = SetFileInformationByHandle(h.al(), FileDispositionInfo, &s, sizeof s) != 0;
    h.kapat();
    if (!isaretlendi) DeleteFileW(genis(yol_).c_str());
}

bool sahipsizIsaretiSil(const std::string& yol) {
    // Opening for deletion with no sharing fails while the owner holds it (and while another
    // process is removing it); closing removes it.
    SistemTutamagi h(CreateFileW(genis(yol).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(h);
}

}  // namespace kavlen
