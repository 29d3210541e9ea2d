// System procedures that a supported Windows may lack, bound by name on their first call
// (include after windows.h). The type comes from the system's own declaration, and a call
// returns an error instead of the result when this Windows has no such procedure:
//     constinit TembelIslev<decltype(::GetDefaultPrinterW)> getDefaultPrinterW{L"winspool.drv", "GetDefaultPrinterW"};
// Declare them constinit, not constexpr: the remembered address is written at run time.
// Procedures every supported Windows has are called directly.
#pragma once
#include <atomic>
#include <string>
#include <type_traits>

#include "core/hata.hpp"

namespace kavlen {

template <class Imza>
class TembelIslev;

template <class R, class... A>
class TembelIslev<R(A...)> {
public:
    using Isaretci = R (*)(A...);
    constexpr TembelIslev(const wchar_t* dll, const char* ad) : dll_(dll), ad_(ad) {}
    // The procedure, looked up once; null when the system lacks it.
    Isaretci bul() const {
        void* p = p_.load(std::memory_order_acquire);
        if (!p) {
            // System libraries only from the system folder, never from beside the program.
            HMODULE m = GetModuleHandleW(dll_);
            if (!m) m = LoadLibraryExW(dll_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (m) p = reinterpret_cast<void*>(GetProcAddress(m, ad_));
            p_.store(p, std::memory_order_release);
        }
        return reinterpret_cast<Isaretci>(p);
    }
    bool var() const { return bul() != nullptr; }
    // The procedure's result; without the procedure an error, with ERROR_PROC_NOT_FOUND as the
    // last error for callers that read it.
    Sonuc<R> operator()(A... a) const {
        Isaretci p = bul();
        if (!p) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return hata(HataTuru::bilesenYok, std::string("Windows'un bu sürümünde olmayan bir işlev: ") + ad_);
        }
        if constexpr (std::is_void_v<R>) {
            p(a...);
            return {};
        } else {
            return p(a...);
        }
    }

private:
    const wchar_t* dll_;
    const char* ad_;
    mutable std::atomic<void*> p_{nullptr};
};

// Some declarations carry noexcept; the procedure is the same.
template <class R, class... A>
class TembelIslev<R(A...) noexcept> : public TembelIslev<R(A...)> {
public:
    using TembelIslev<R(A...)>::TembelIslev;
};

}  // namespace kavlen
