// Marker files whose owner is known to be alive: the owner holds its file open and locked for
// as long as it runs, and the system lets go of it when the process ends, however it ends. So
// another process tells a marker of a running program from one a crashed program left behind,
// without trusting process numbers, which the system hands out again.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kavlen {

class TutulanIsaret {
public:
    // Writes `icerik` to `yol` and holds the file. Null when it cannot be written or held: a
    // marker nobody holds would read as left behind by a crash.
    static std::unique_ptr<TutulanIsaret> yaz(const std::string& yol, std::string_view icerik);
    // Lets go and leaves the file: from then on it reads as left behind.
    ~TutulanIsaret();
    TutulanIsaret(const TutulanIsaret&) = delete;
    TutulanIsaret& operator=(const TutulanIsaret&) = delete;
    // Removes the file while still holding it, then lets go: a normal end. Once only; later
    // calls do nothing.
    void sil();
    const std::string& yol() const { return yol_; }

private:
    TutulanIsaret(std::string yol, long long tutamak) : yol_(std::move(yol)), tutamak_(tutamak) {}
    std::string yol_;
    long long tutamak_;
};

// Removes the marker at `yol` when it is there and no live process holds it; true when this
// call removed it. Of several processes asking at once, one gets true.
bool sahipsizIsaretiSil(const std::string& yol);

}  // namespace kavlen
