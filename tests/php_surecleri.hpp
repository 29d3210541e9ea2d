// The php servers running on this machine, found through /proc (POSIX tests and benchmarks).
#pragma once
#include <vector>

namespace kavlen::test {

// Process ids of the php built-in servers (`-S`) listening on 127.0.0.1:`port`; a zombie,
// which has ended and is only not collected yet, is not counted.
std::vector<int> phpSurecleri(int port);

}  // namespace kavlen::test
