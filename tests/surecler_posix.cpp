// Processes from /proc.
#include "surecler.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/metin.hpp"
#include "test_ortak.hpp"

namespace kavlen::test {

// Walks the numeric entries of /proc and hands each process to `kosul`. Processes may end during
// the walk, so an entry whose stat cannot be parsed is skipped.
std::vector<int> procSurecleri(const std::function<bool(const ProcSureci&)>& kosul) {
    namespace fs = std::filesystem;
    std::vector<int> r;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), son; !ec && it != son; it.increment(ec)) {
        const std::string ad = it->path().filename().string();
        if (ad.empty() || ad.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string klasor = it->path().string();
        // "pid (comm) state ppid ...": the name may hold spaces and brackets, so it ends at the last ')'.
        const std::string stat = dosyaIcerigi(klasor + "/stat");
        const auto ac = stat.find('('), kap = stat.rfind(')');
        if (ac == std::string::npos || kap == std::string::npos || kap < ac) continue;  // ended meanwhile
        // In "42 (a b) S 7" the last ')' is at index 7, so the fields start at 9 with "S" and "7".
        // The minimum keeps substr in range when nothing follows the bracket.
        auto alanlar = bol(std::string_view(stat).substr(std::min(kap + 2, stat.size())), ' ');
        if (alanlar.size() < 2) continue;
        ProcSureci s;
        s.kimlik = std::stoi(ad);
        s.ad = stat.substr(ac + 1, kap - ac - 1);
        s.durum = alanlar[0].empty() ? '?' : alanlar[0][0];
        s.ebeveyn = std::atoi(alanlar[1].c_str());
        // The kernel separates the arguments with NUL bytes, so arguments that contain spaces stay
        // whole.
        s.komut = bol(dosyaIcerigi(klasor + "/cmdline"), '\0');
        if (kosul(s)) r.push_back(s.kimlik);
    }
    return r;
}

std::vector<int> phpSurecleri(int port) {
    const std::string hedef = "127.0.0.1:" + std::to_string(port);
    return procSurecleri([&](const ProcSureci& s) {
        if (s.durum == 'Z') return false;
        // Compares whole arguments, so port 80 does not match a server on 8080.
        auto var = [&](const std::string& a) { return std::find(s.komut.begin(), s.komut.end(), a) != s.komut.end(); };
        return var("-S") && var(hedef);
    });
}

// Gives an empty string when the shell cannot be started; the command's exit status is not
// reported.
std::string komut(const std::string& k) {
    std::string o;
    if (FILE* f = ::popen(k.c_str(), "r")) {
        char b[4096];
        std::size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) o.append(b, n);
        ::pclose(f);
    }
    return o;
}

SurecSonucu calistirBekle(std::vector<std::string> arg, std::vector<std::string> ortam) {
    SurecSonucu c;
    if (arg.empty()) return c;
    // Removed on return, so both files are read into the result before that.
    GeciciKlasor k("-cikti");
    const std::string o = k.yol() + "/out", e = k.yol() + "/err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn wants arrays of pointers that end in null. They point into `arg` and `ortam`,
    // which must stay unchanged until the call is made.
    std::vector<char*> av, ev;
    for (auto& s : arg) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : ortam) ev.push_back(s.data());
    ev.push_back(nullptr);
    pid_t pid;
    // The path is used as given, without a search through PATH.
    const int r = posix_spawn(&pid, arg[0].c_str(), &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return c;
    int st = 0;
    // A signal can interrupt the wait; it is then simply repeated.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    c.kod = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    c.out = dosyaIcerigi(o);
    c.err = dosyaIcerigi(e);
    return c;
}

}  // namespace kavlen::test
