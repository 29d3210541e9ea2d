// System procedures bound by name on their first call (include after windows.h). Declare
// them constinit, not constexpr: the remembered address is written at run time.
#pragma once
#include <atomic>

namespace kavlen {

template <class Imza>
class TembelIslev;

template <class R, class... A>
class TembelIslev<R(A...)> {
public:
    using Isaretci = R(WINAPI*)(A...);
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
    R operator()(A... a) const { return bul()(a...); }

private:
    const wchar_t* dll_;
    const char* ad_;
    mutable std::atomic<void*> p_{nullptr};
};

}  // namespace kavlen
