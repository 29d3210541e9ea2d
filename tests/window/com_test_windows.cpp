// Slot calls and the host's callback objects.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "window/com_windows.hpp"

using namespace kavlen;
using U = std::uintptr_t;

namespace {

// What the last slot call saw, copied while its arguments were alive.
struct Gorulen {
    int cagri = 0;
    void* nesne = nullptr;
    U a[4] = {};
    bool metinBos[2] = {};
    std::wstring metin[2];
} gorulen;

U __stdcall dortlu(void* o, U a, U b, U c, U d) {
    ++gorulen.cagri;
    gorulen.nesne = o;
    U v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) gorulen.a[i] = v[i];
    for (int i = 0; i < 2; ++i) {
        gorulen.metinBos[i] = v[i] == 0;
        gorulen.metin[i] = v[i] ? reinterpret_cast<const wchar_t*>(v[i]) : L"";
    }
    return 0x180000005ull;  // high bits set, low 32 bits a failure code
}

U __stdcall say(void*) {
    ++gorulen.cagri;
    return 0x100000000ull;  // high bits only: success
}

U __stdcall hucreler(void*, std::uint32_t* a, std::int64_t* b, void** c, rect* d) {
    ++gorulen.cagri;
    *a = 0x7A;
    *b = -5;
    *c = reinterpret_cast<void*>(0x1234);
    d->Sag += 10;
    return 0;
}

struct SahteNesne {
    void* const (*vtbl)[comYuvaSiniri];
};

void* tablo[comYuvaSiniri] = {};

comNesne* ornek() {
    static SahteNesne n{reinterpret_cast<void* const (*)[comYuvaSiniri]>(&tablo)};
    tablo[5] = reinterpret_cast<void*>(&dortlu);
    tablo[127] = reinterpret_cast<void*>(&say);
    tablo[9] = reinterpret_cast<void*>(&hucreler);
    return reinterpret_cast<comNesne*>(&n);
}

using Qi = U(__stdcall*)(void*, const void*, void**);

// The web message handler's id, standing for any handler's own.
constexpr comKimlik kendi{0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
constexpr comKimlik iidIUnknownDegil{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
using Ref = U(__stdcall*)(void*);
using Invoke = U(__stdcall*)(void*, U, U);

}  // namespace

TEST(ComCagri, MetinlerSayilarVeSonuc) {
    comNesne* o = ornek();
    gorulen = {};
    auto r = o->cagir(5, {std::string("Gülşen İ"), std::string("a\0b", 3), -1, std::uintptr_t(9)});
    ASSERT_TRUE(r);
    EXPECT_EQ(gorulen.cagri, 1);
    EXPECT_EQ(gorulen.nesne, o) << "the object address comes first";
    EXPECT_FALSE(gorulen.metinBos[0]);
    EXPECT_EQ(gorulen.metin[0], L"Gülşen İ");
    EXPECT_TRUE(gorulen.metinBos[1]) << "a text holding NUL is passed as null";
    EXPECT_EQ(static_cast<std::int32_t>(gorulen.a[2]), -1);
    EXPECT_EQ(gorulen.a[3], 9u);
    EXPECT_EQ(*r, 0x180000005ull) << "the result comes back unchanged";
    EXPECT_TRUE(comBasarisiz(r)) << "only the low 32 bits count";
    EXPECT_TRUE(comBasarisiz(0x80004005ull));
    EXPECT_TRUE(comBasarisiz(0x180004005ull));
}

TEST(ComCagri, CikisHucreleri) {
    comNesne* o = ornek();
    std::uint32_t a = 0;
    std::int64_t b = 0;
    void* c = nullptr;
    rect d{1, 2, 3, 4};
    ASSERT_TRUE(o->cagir(9, {&a, &b, &c, &d}));
    EXPECT_EQ(a, 0x7Au);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(d.Sag, 13);
}

TEST(ComCagri, SinirDisiYuvaVeBosArgumanCagirmaz) {
    comNesne* o = ornek();
    gorulen = {};
    auto son = o->cagir(127, {std::uintptr_t(1)});
    ASSERT_TRUE(son);
    EXPECT_FALSE(comBasarisiz(son));
    EXPECT_EQ(gorulen.cagri, 1);
    for (unsigned y : {128u, 1000u}) EXPECT_FALSE(o->cagir(y, {std::uintptr_t(1)})) << y;
    auto r = o->cagir(5, {std::uintptr_t(1), ComArguman{}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().metin, "cagir: desteklenmeyen tür");
    EXPECT_EQ(gorulen.cagri, 1);
}

TEST(Isleyici, TekTabloHepsiErisilebilirVeInvokeIletir) {
    auto once = isleyiciler().size();
    std::vector<std::thread> is;
    for (int t = 0; t < 4; ++t)
        is.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                yeniIsleyici(kendi, [t, i](U a, U b) -> U { return a * 1000 + b + t * 100 + i; });
        });
    for (auto& t : is) t.join();
    auto* h = yeniIsleyici(kendi, [](U a, U b) -> U { return a - b; });
    auto hepsi = isleyiciler();
    ASSERT_EQ(hepsi.size(), once + 201);
    EXPECT_EQ(hepsi.back(), h);
    std::set<void* const*> tablolar;
    std::set<isleyici*> farkli(hepsi.begin(), hepsi.end());
    for (auto* x : hepsi) tablolar.insert(x->vtbl);
    EXPECT_EQ(tablolar.size(), 1u) << "one table for every handler";
    EXPECT_EQ(farkli.size(), hepsi.size());

    void* const* t = h->vtbl;
    EXPECT_EQ(reinterpret_cast<Ref>(t[1])(h), 1u);
    EXPECT_EQ(reinterpret_cast<Ref>(t[2])(h), 1u);
    EXPECT_EQ(reinterpret_cast<Invoke>(t[3])(h, 50, 8), 42u);
}

// A handler is only what it says it is: asked for an interface with methods of its own
// (marshalling, agility, weak references, another handler), it must refuse, or the caller
// would call its Invoke for something else.
TEST(Isleyici, YalnizcaIUnknownVeKendiArayuzu) {
    auto* h = yeniIsleyici(kendi, [](U, U) -> U { return 0; });
    auto qi = reinterpret_cast<Qi>(h->vtbl[0]);
    struct D {
        const char* ad;
        const wchar_t* kimlik;
        bool verir;
    };
    const D tablo[] = {
        {"IUnknown", L"{00000000-0000-0000-C000-000000000046}", true},
        {"own", L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}", true},
        {"IMarshal", L"{00000003-0000-0000-C000-000000000046}", false},
        {"IAgileObject", L"{94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}", false},
        {"IWeakReferenceSource", L"{00000038-0000-0000-C000-000000000046}", false},
        {"another handler", L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}", false},
    };
    for (const auto& d : tablo) {
        SCOPED_TRACE(d.ad);
        GUID g{};
        ASSERT_EQ(IIDFromString(d.kimlik, &g), S_OK);
        void* cikis = reinterpret_cast<void*>(1);
        HRESULT r = static_cast<HRESULT>(qi(h, &g, &cikis));
        EXPECT_EQ(r, d.verir ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(cikis, d.verir ? static_cast<void*>(h) : nullptr) << "a refusal leaves a null out pointer";
    }
    GUID g{};
    EXPECT_EQ(static_cast<HRESULT>(qi(h, &g, nullptr)), E_POINTER);
    void* cikis = reinterpret_cast<void*>(1);
    EXPECT_EQ(static_cast<HRESULT>(qi(h, nullptr, &cikis)), E_POINTER);
    EXPECT_EQ(cikis, nullptr);
}

// Owner of a reference: one Release for each reference it got, none for an empty one.
struct SayanNesne {
    void* const* vtbl;
    long sayac = 0;
    int sorgu = 0;
};
U __stdcall sayanQi(SayanNesne* o, const comKimlik* k, void** c) {
    ++o->sorgu;
    if (*k == kendi) {
        ++o->sayac;
        *c = o;
        return S_OK;
    }
    *c = nullptr;
    return static_cast<std::uint32_t>(E_NOINTERFACE);
}
U __stdcall sayanAddRef(SayanNesne* o) { return static_cast<U>(++o->sayac); }
U __stdcall sayanRelease(SayanNesne* o) { return static_cast<U>(--o->sayac); }
void* const sayanTablo[comYuvaSiniri] = {reinterpret_cast<void*>(&sayanQi), reinterpret_cast<void*>(&sayanAddRef),
                                         reinterpret_cast<void*>(&sayanRelease)};

TEST(ComSahip, HerReferansBirKezBirakilir) {
    SayanNesne n{sayanTablo};
    {
        comSahip a = comSahip::paylas(&n);
        EXPECT_EQ(n.sayac, 1) << "a lent object gets a reference of its own";
        comSahip b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(n.sayac, 1);
        comSahip c = b.sorgula(kendi);
        EXPECT_EQ(c.al(), reinterpret_cast<comNesne*>(&n));
        EXPECT_EQ(n.sayac, 2);
        comSahip yok = b.sorgula(iidIUnknownDegil);
        EXPECT_FALSE(yok) << "an interface the object lacks gives an empty owner";
        EXPECT_EQ(n.sayac, 2);
        c.birak();
        c.birak();
        EXPECT_EQ(n.sayac, 1) << "emptying twice releases once";
        b = comSahip::devral(nullptr);
        EXPECT_EQ(n.sayac, 0);
    }
    EXPECT_EQ(n.sayac, 0);
    ++n.sayac;  // an out pointer: the caller already holds this one
    { comSahip d = comSahip::devral(&n); }
    EXPECT_EQ(n.sayac, 0);
    EXPECT_FALSE(comSahip().sorgula(kendi));
}

TEST(ComMetin, DonusturmeVeSerbestBirakma) {
    EXPECT_EQ(comMetin(nullptr), "");
    const wchar_t kaynak[] = L"Gülşen \xD800!";
    auto* p = static_cast<wchar_t*>(CoTaskMemAlloc(sizeof(kaynak)));
    std::memcpy(p, kaynak, sizeof(kaynak));
    EXPECT_EQ(comMetin(p), "Gülşen \xEF\xBF\xBD!");

    EXPECT_FALSE(w(std::string("a\0b", 3)));
    ASSERT_TRUE(w("Gülşen"));
    EXPECT_EQ(*w("Gülşen"), L"Gülşen");
    EXPECT_EQ(*w("a\xff"), L"a\xFFFD");
    EXPECT_EQ(*w(""), L"");
}
