// Helpers shared by the *_windows.cpp files (include after windows.h).
#pragma once
#include <string>
#include <string_view>

namespace kavlen {

std::wstring genis(std::string_view utf8Metin);
std::string dar(std::wstring_view s);
// The system's text for an error code, as UTF-8.
std::string sistemHatasi(unsigned long kod);

// The owner of one handle of the system: closed once, by kapat() or at the end of its life.
// Null and INVALID_HANDLE_VALUE both stand for no handle.
class SistemTutamagi {
public:
    SistemTutamagi() = default;
    explicit SistemTutamagi(HANDLE h) : h_(h) {}
    ~SistemTutamagi() { kapat(); }
    SistemTutamagi(SistemTutamagi&& o) noexcept : h_(o.birak()) {}
    SistemTutamagi& operator=(SistemTutamagi&& o) noexcept {
        if (this != &o) {
            kapat();
            h_ = o.birak();
        }
        return *this;
    }
    SistemTutamagi(const SistemTutamagi&) = delete;
    SistemTutamagi& operator=(const SistemTutamagi&) = delete;

    HANDLE al() const { return h_; }
    explicit operator bool() const { return gecerli(h_); }
    // Where a call that hands out a handle writes it; an earlier one is closed first.
    HANDLE* yer() {
        kapat();
        return &h_;
    }
    // Gives the handle up without closing it.
    HANDLE birak() {
        HANDLE o = h_;
        h_ = nullptr;
        return o;
    }
    // False when the system refused the close (GetLastError tells why); true without a handle.
    bool kapat() {
        HANDLE o = birak();
        return !gecerli(o) || CloseHandle(o);
    }

private:
    static bool gecerli(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    HANDLE h_ = nullptr;
};

}  // namespace kavlen
