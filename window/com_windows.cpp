/*
 * Calls COM methods through their position in the object's method table and builds callback
 * objects that the runtime can call the same way. Arguments of each kind are reduced to machine
 * words, and the function pointer is cast to a type with that many words. The owning pointer class
 * does its reference counting through the same slot calls. Callback objects share one table and
 * are kept in a list behind one mutex, while their reference count is a constant because they live
 * until the process ends.
 */
#include <windows.h>
#include <objbase.h>

#include "window/com_windows.hpp"

#include <deque>
#include <mutex>

#include "core/metin.hpp"

namespace kavlen {

// A pointer to `comKimlik` is handed to COM where a GUID pointer is expected, so the two must have
// the same size.
static_assert(sizeof(comKimlik) == sizeof(GUID));

namespace {

using U = std::uintptr_t;

// Guards the first creation of the table and the list, and each later change or copy of the list.
std::mutex isleyiciKilidi;
void* const* isleyiciTablosu = nullptr;
std::vector<isleyici*>* isleyiciListesi = nullptr;  // never destroyed

// Answers QueryInterface. The out pointer is cleared before anything can be refused, as COM
// requires. Error codes go through a 32-bit unsigned type because HRESULT is signed: E_NOINTERFACE
// would otherwise be widened to 0xFFFFFFFF80004002 on a 64-bit build.
U __stdcall qi(isleyici* o, const comKimlik* kimlik, void** cikis) {
    if (!cikis) return static_cast<std::uint32_t>(E_POINTER);
    *cikis = nullptr;
    if (!kimlik) return static_cast<std::uint32_t>(E_POINTER);
    if (*kimlik != iidIUnknown && *kimlik != o->kimlik) return static_cast<std::uint32_t>(E_NOINTERFACE);
    *cikis = o;
    return S_OK;
}
// Serves as both AddRef and Release. The constant 1 fits an object that is never freed, which is
// also why `qi` hands out the pointer without counting.
U __stdcall ref(isleyici*) { return 1; }
// An empty `fn` reports success (0), and so does one that throws: the caller cannot tell a failed
// handler from a finished one.
U __stdcall invoke(isleyici* o, U a, U b) {
    try {
        return o->fn ? o->fn(a, b) : 0;
    } catch (...) {
        return 0;  // nothing may unwind into the runtime
    }
}

// Must agree with the longest call written out in `cagir`, whose default branch passes exactly
// this many.
constexpr std::size_t enCokArguman = 8;

}  // namespace

// An error result means that the call was never made. A method that ran and failed still gives a
// value, its HRESULT, so callers use `comBasarisiz` to cover both.
Sonuc<std::uintptr_t> comNesne::cagir(unsigned yuva, std::initializer_list<ComArguman> argumanlar) {
    // This checks only the declared width of the table. A real interface may have fewer slots, so
    // the caller must name one that exists.
    if (yuva >= comYuvaSiniri) return hata("cagir: yuva sınırın dışında");
    if (argumanlar.size() > enCokArguman) return hata("cagir: çok fazla argüman");
    // Copies live until the call returns; a deque keeps their addresses stable.
    std::deque<std::optional<std::wstring>> metinler;
    U d[enCokArguman] = {};
    std::size_t i = 0;
    for (const auto& a : argumanlar) {
        bool tamam = true;
        // Turns each kind into one word. An int is widened with its sign, so -1 becomes all ones,
        // and a text holding NUL becomes a null pointer.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) tamam = false;
                else if constexpr (std::is_same_v<T, std::uintptr_t>) d[i] = v;
                else if constexpr (std::is_same_v<T, int>) d[i] = static_cast<U>(static_cast<std::intptr_t>(v));
                else if constexpr (std::is_same_v<T, std::string>) {
                    auto& m = metinler.emplace_back(w(v));
                    d[i] = m ? reinterpret_cast<U>(m->c_str()) : 0;
                } else d[i] = reinterpret_cast<U>(v);
            },
            a);
        // Refused before the call, so no method runs with part of its arguments.
        if (!tamam) return hata("cagir: desteklenmeyen tür");
        ++i;
    }
    void* f = (*vtbl)[yuva];
    void* o = this;
    // The number of parameters in the cast must match the method's own: under __stdcall on 32-bit
    // x86 the callee clears the stack, and a wrong count would leave it unbalanced.
    switch (i) {
        case 0: return reinterpret_cast<U(__stdcall*)(void*)>(f)(o);
        case 1: return reinterpret_cast<U(__stdcall*)(void*, U)>(f)(o, d[0]);
        case 2: return reinterpret_cast<U(__stdcall*)(void*, U, U)>(f)(o, d[0], d[1]);
        case 3: return reinterpret_cast<U(__stdcall*)(void*, U, U, U)>(f)(o, d[0], d[1], d[2]);
        case 4: return reinterpret_cast<U(__stdcall*)(void*, U, U, U, U)>(f)(o, d[0], d[1], d[2], d[3]);
        case 5: return reinterpret_cast<U(__stdcall*)(void*, U, U, U, U, U)>(f)(o, d[0], d[1], d[2], d[3], d[4]);
        case 6:
            return reinterpret_cast<U(__stdcall*)(void*, U, U, U, U, U, U)>(f)(o, d[0], d[1], d[2], d[3], d[4], d[5]);
        case 7:
            return reinterpret_cast<U(__stdcall*)(void*, U, U, U, U, U, U, U)>(f)(o, d[0], d[1], d[2], d[3], d[4],
                                                                                   d[5], d[6]);
        default:
            return reinterpret_cast<U(__stdcall*)(void*, U, U, U, U, U, U, U, U)>(f)(o, d[0], d[1], d[2], d[3],
                                                                                      d[4], d[5], d[6], d[7]);
    }
}

namespace {
// IUnknown's methods take the first three slots of every COM interface, so these numbers hold for
// any object.
constexpr unsigned qiYuvasi = 0, addRefYuvasi = 1, releaseYuvasi = 2;
}

// Adds no reference: using it on a pointer that was only lent would release one reference too many
// later.
comSahip comSahip::devral(void* nesne) {
    comSahip s;
    s.p_ = static_cast<comNesne*>(nesne);
    return s;
}

comSahip comSahip::paylas(void* nesne) {
    comSahip s;
    s.p_ = static_cast<comNesne*>(nesne);
    if (s.p_) (void)s.p_->cagir(addRefYuvasi);
    return s;
}

comSahip& comSahip::operator=(comSahip&& o) noexcept {
    // Without this test, moving an owner onto itself would release its object and leave it empty.
    if (this != &o) {
        birak();
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

void comSahip::birak() {
    comNesne* p = p_;
    // The member is cleared before Release, so code that runs during the release and reaches this
    // owner finds it empty and cannot release twice.
    p_ = nullptr;
    if (p) (void)p->cagir(releaseYuvasi);
}

comSahip comSahip::sorgula(const comKimlik& kimlik) const {
    if (!p_) return {};
    void* cikis = nullptr;
    auto r = p_->cagir(qiYuvasi, {&kimlik, &cikis});
    if (comBasarisiz(r)) return {};
    // A successful QueryInterface has already added a reference for the caller, so it is taken
    // over, not shared.
    return devral(cikis);
}

isleyici* yeniIsleyici(const comKimlik& kimlik, IsleyiciFn fn) {
    std::lock_guard l(isleyiciKilidi);
    if (!isleyiciTablosu) {
        // The order is fixed by COM: QueryInterface, AddRef, Release, then the handler interface's
        // single method, Invoke.
        isleyiciTablosu = new void* const[4]{reinterpret_cast<void*>(&qi), reinterpret_cast<void*>(&ref),
                                             reinterpret_cast<void*>(&ref), reinterpret_cast<void*>(&invoke)};
        isleyiciListesi = new std::vector<isleyici*>();
    }
    auto* o = new isleyici{isleyiciTablosu, kimlik, std::move(fn)};
    isleyiciListesi->push_back(o);
    return o;
}

std::vector<isleyici*> isleyiciler() {
    std::lock_guard l(isleyiciKilidi);
    // Returns a copy made under the lock, so the caller can walk it while new handlers are added;
    // the pointers stay valid because handlers are not freed.
    return isleyiciListesi ? *isleyiciListesi : std::vector<isleyici*>{};
}

std::string comMetin(void* p) {
    if (!p) return {};
    const char16_t* s = static_cast<const char16_t*>(p);
    std::size_t n = 0;
    while (s[n]) ++n;
    // The text is converted before the memory is freed, since the view only points into it.
    std::string r = utf8(std::u16string_view(s, n));
    CoTaskMemFree(p);
    return r;
}

std::optional<std::wstring> w(const std::string& metin) {
    // The receiver reads up to the first NUL, so a text with one inside would arrive cut short; it
    // is refused instead.
    if (metin.find('\0') != std::string::npos) return std::nullopt;
    std::u16string u = utf16(metin);
    // wchar_t is 16 bits wide on Windows, so the units are copied one for one and surrogate pairs
    // stay intact.
    return std::wstring(u.begin(), u.end());
}

}  // namespace kavlen
