// COM objects called by method-table slot, and the host's own callback objects.
// No SDK declarations: every call names its slot number.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/hata.hpp"

namespace kavlen {

inline constexpr unsigned comYuvaSiniri = 128;  // declared width of a method table

struct rect {
    std::int32_t Sol = 0, Ust = 0, Sag = 0, Alt = 0;
};

struct isleyici;

// A COM interface id, laid out as the system's GUID.
struct comKimlik {
    std::uint32_t a;
    std::uint16_t b, c;
    std::uint8_t d[8];
    bool operator==(const comKimlik&) const = default;
};
inline constexpr comKimlik iidIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// One argument of a slot call. The set of kinds is closed; an empty one is refused.
using ComArguman = std::variant<std::monostate,
                                std::uintptr_t,   // handles, BOOL values, null handlers
                                int,              // BOOL and enumeration values
                                std::string,      // passed as a UTF-16 copy, null when it holds NUL
                                isleyici*,        // a callback object
                                std::uint32_t*,   // out 32-bit values
                                std::int64_t*,    // event registration tokens
                                void**,           // out interface pointers and out strings
                                rect*,            // the controller's bounds
                                const comKimlik*>;  // interface ids

// A COM interface pointer: the address of this record is the pointer itself.
struct comNesne {
    void* const (*vtbl)[comYuvaSiniri];
    // Calls the method in `yuva` with this object first; the method's result unchanged
    // (the COM result code is its low 32 bits).
    Sonuc<std::uintptr_t> cagir(unsigned yuva, std::initializer_list<ComArguman> argumanlar = {});
};

// Owns one reference to a COM object and gives it back (Release) when emptied or destroyed.
// Window thread only, like the objects it holds.
class comSahip {
public:
    comSahip() = default;
    // Takes over a reference the caller already holds (an out pointer of a call).
    static comSahip devral(void* nesne);
    // Adds a reference of its own (an object only lent for the length of a call).
    static comSahip paylas(void* nesne);
    ~comSahip() { birak(); }
    comSahip(comSahip&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    comSahip& operator=(comSahip&& o) noexcept;
    comSahip(const comSahip&) = delete;
    comSahip& operator=(const comSahip&) = delete;

    comNesne* operator->() const { return p_; }
    comNesne* al() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Releases the reference now; the owner is empty afterwards.
    void birak();
    // The object's interface `kimlik` (QueryInterface); empty when it does not offer it.
    comSahip sorgula(const comKimlik& kimlik) const;

private:
    comNesne* p_ = nullptr;
};

// Whether a call's result (low 32 bits) reports failure.
inline bool comBasarisiz(std::uintptr_t sonuc) { return static_cast<std::int32_t>(sonuc & 0xFFFFFFFFu) < 0; }
inline bool comBasarisiz(const Sonuc<std::uintptr_t>& s) { return !s || comBasarisiz(*s); }

using IsleyiciFn = std::function<std::uintptr_t(std::uintptr_t birinci, std::uintptr_t ikinci)>;

// The host's callback object: every one shares one four-slot table whose Invoke forwards
// to `fn`. QueryInterface answers only IUnknown and the handler's own interface `kimlik`:
// not IAgileObject either, since a handler must run on the window thread that made it.
// Never freed: the runtime may call it until the process ends.
struct isleyici {
    void* const* vtbl;
    comKimlik kimlik;
    IsleyiciFn fn;
};

isleyici* yeniIsleyici(const comKimlik& kimlik, IsleyiciFn fn);
// Every callback object made so far, in order.
std::vector<isleyici*> isleyiciler();

// A runtime-allocated UTF-16 string as UTF-8; frees it (CoTaskMemFree). Null gives "".
std::string comMetin(void* p);
// NUL-terminated UTF-16 copy; none when the text holds a NUL character.
std::optional<std::wstring> w(const std::string& metin);

}  // namespace kavlen
