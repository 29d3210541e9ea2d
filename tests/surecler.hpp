// The processes running on this machine, found through /proc, and shell commands (POSIX tests
// and benchmarks).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kavlen::test {

struct ProcSureci {
    int kimlik = 0;
    int ebeveyn = 0;
    char durum = '?';                   // 'Z': ended, only not collected by its parent yet
    std::string ad;                     // the command name (comm), at most 15 bytes
    std::vector<std::string> komut;     // the command line, one entry an argument
};

// Process ids of the processes for which `kosul` holds.
std::vector<int> procSurecleri(const std::function<bool(const ProcSureci&)>& kosul);

// Process ids of the php built-in servers (`-S`) listening on 127.0.0.1:`port`; a zombie is
// not counted.
std::vector<int> phpSurecleri(int port);

// The standard output of a shell command (the X tools, CUPS's own commands).
std::string komut(const std::string& k);

struct SurecSonucu {
    int kod = -1;  // -1: not started, or ended by a signal
    std::string out, err;
};

// Runs `arg` (arg[0] the program's path) with exactly the environment `ortam` and waits for its
// end; its output and errors go through files, so a program that leaves a child behind cannot
// hold the test on a pipe.
SurecSonucu calistirBekle(std::vector<std::string> arg, std::vector<std::string> ortam);

}  // namespace kavlen::test
