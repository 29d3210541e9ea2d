// Processes on POSIX: started (a clone that shares our memory until its exec) from one
// long-lived launcher thread.
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "core/metin.hpp"
#include "core/platform.hpp"
#include "core/surec.hpp"
#include "core/surec_durumu.hpp"

extern char** environ;

namespace kavlen {

namespace {

// How long the output reader may lag behind the end of the process: a grandchild that
// kept the pipe open must not hold bekle for ever.
constexpr auto ciktiArtikSuresi = std::chrono::seconds(2);

// The parent-death signal follows the thread that forked, not the process: a child started
// from a short-lived request thread would die with that thread. All forks happen here.
class Baslatici {
public:
    void calistir(const std::function<void()>& is) {
        std::unique_lock l(m_);
        if (!basladi_) {
            std::thread([this] { dongu(); }).detach();
            basladi_ = true;
        }
        bool bitti = false;
        kuyruk_.push_back([&] {
            is();
            std::lock_guard k(m_);
            bitti = true;
            cv_.notify_all();
        });
        cv_.notify_all();
        cv_.wait(l, [&] { return bitti; });
    }

private:
    void dongu() {
        for (;;) {
            std::function<void()> is;
            {
                std::unique_lock l(m_);
                cv_.wait(l, [&] { return !kuyruk_.empty(); });
                is = std::move(kuyruk_.front());
                kuyruk_.pop_front();
            }
            is();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> kuyruk_;
    bool basladi_ = false;
};

Baslatici& baslatici() {
    static Baslatici* b = new Baslatici;  // never destroyed: its thread runs to the process end
    return *b;
}

struct Paylasilan : SurecDurumu {
    pid_t pid = -1;
};

class PosixSurec final : public BekleyenSurec<Paylasilan> {
public:
    using BekleyenSurec::BekleyenSurec;
    void sonlandir() override {
        std::lock_guard l(p_->m);
        if (!p_->bitti) ::kill(p_->pid, SIGKILL);
    }
    long long kimlik() const override { return p_->pid; }
};

void kapat(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Boru {
    int oku = -1, yaz = -1;
    bool ac() {
        int f[2];
        if (::pipe2(f, O_CLOEXEC) != 0) return false;
        oku = f[0];
        yaz = f[1];
        return true;
    }
    ~Boru() {
        kapat(oku);
        kapat(yaz);
    }
};

std::string adi(const char* giris) {
    const char* e = std::strchr(giris, '=');
    return e ? std::string(giris, e) : std::string(giris);
}

std::vector<std::string> ortamListesi(const SurecAyar& a) {
    std::vector<std::string> o;
    for (char** e = environ; e && *e; ++e) {
        std::string ad = adi(*e);
        bool at = false;
        for (const auto& [k, v] : a.ortamEk) at = at || k == ad;
        for (const auto& k : a.ortamSil) at = at || k == ad;
        if (!at) o.emplace_back(*e);
    }
    for (const auto& [k, v] : a.ortamEk) o.push_back(k + "=" + v);
    return o;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void cocuk(const SurecAyar& a, pid_t ebeveyn, int girdi, int cikti, int hataCikti, int hataBorusu,
                        const char* program, char* const* argv, char* const* envp) {
    auto bildir = [&](int asama) {
        int v[2] = {asama, errno};
        ssize_t n = ::write(hataBorusu, v, sizeof v);
        (void)n;
        ::_exit(127);
    };
    if (a.sahibiyleOlsun) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) bildir(1);
        // The host may have died before the signal was armed.
        if (::getppid() != ebeveyn) ::_exit(127);
    } else {
        ::setsid();
    }
    // The host's handlers must not run here (the memory is the host's): reset while every
    // signal is still blocked, then the child starts with none blocked.
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        ::signal(s, SIG_DFL);
    }
    sigset_t bos;
    sigemptyset(&bos);
    ::sigprocmask(SIG_SETMASK, &bos, nullptr);
    int hedef[3] = {girdi, cikti, hataCikti};
    for (int i = 0; i < 3; ++i) {
        if (hedef[i] == i) ::fcntl(i, F_SETFD, 0);
        else if (::dup2(hedef[i], i) < 0) bildir(2);
    }
    if (!a.klasor.empty() && ::chdir(a.klasor.c_str()) != 0) bildir(3);
    // Nothing else of the host reaches the child.
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        long en = ::sysconf(_SC_OPEN_MAX);
        if (en < 0 || en > 65536) en = 65536;
        for (int fd = 3; fd < en; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execve(program, argv, envp);
    bildir(4);
    ::_exit(127);
}

struct CocukGirdisi {
    const SurecAyar* a;
    pid_t ebeveyn;
    int girdi, cikti, hataCikti, hataBorusu;
    const char* program;
    char* const* argv;
    char* const* envp;
};

int cocukGirisi(void* v) {
    const auto& g = *static_cast<const CocukGirdisi*>(v);
    cocuk(*g.a, g.ebeveyn, g.girdi, g.cikti, g.hataCikti, g.hataBorusu, g.program, g.argv, g.envp);
}

// The child shares our memory until its exec, on a stack of its own, and the forking thread
// waits meanwhile: nothing of the host's address space is copied, which made every start of
// a child cost about a millisecond (and more the larger the host).
constexpr std::size_t cocukYigini = 256 * 1024;

pid_t cocukBaslat(CocukGirdisi& g, char* yiginSonu) {
    sigset_t hepsi, eski;
    sigfillset(&hepsi);
    ::pthread_sigmask(SIG_SETMASK, &hepsi, &eski);
    pid_t pid = ::clone(cocukGirisi, yiginSonu, CLONE_VM | CLONE_VFORK | SIGCHLD, &g);
    int e = errno;
    ::pthread_sigmask(SIG_SETMASK, &eski, nullptr);
    errno = e;
    return pid;
}

}  // namespace

Sonuc<std::shared_ptr<Surec>> surecBaslat(const SurecAyar& a) {
    std::error_code ec;
    std::string program = yolMetni(std::filesystem::absolute(yol(a.program), ec));
    if (ec || a.program.empty()) program = a.program;

    std::vector<std::string> argMetin;
    argMetin.push_back(program);
    for (const auto& s : a.argumanlar) argMetin.push_back(s);
    std::vector<char*> argv;
    for (auto& s : argMetin) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> ortMetin = ortamListesi(cocukOrtami(a));
    std::vector<char*> envp;
    for (auto& s : ortMetin) envp.push_back(s.data());
    envp.push_back(nullptr);

    Boru girdi, cikti, hb;
    int bos = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (bos < 0) return hata("süreç başlatılamadı: /dev/null açılamadı: " + errnoMetni(errno));
    struct BosKapat {
        int& fd;
        ~BosKapat() { kapat(fd); }
    } bosKapat{bos};
    if ((a.girdi && !girdi.ac()) || (a.ciktiYakala && !cikti.ac()) || !hb.ac())
        return hata("süreç başlatılamadı: " + errnoMetni(errno));

    auto p = std::make_shared<Paylasilan>();
    int forkHatasi = 0;
    CocukGirdisi g{&a,
                   ::getpid(),
                   a.girdi ? girdi.oku : bos,
                   a.ciktiYakala ? cikti.yaz : bos,
                   a.ciktiYakala && a.hataYakala ? cikti.yaz : bos,
                   hb.yaz,
                   program.c_str(),
                   argv.data(),
                   envp.data()};
    // Left uninitialised: the child touches only the top of it.
    auto yigin = std::make_unique_for_overwrite<char[]>(cocukYigini);
    baslatici().calistir([&] {
        pid_t pid = cocukBaslat(g, yigin.get() + cocukYigini);
        if (pid < 0) forkHatasi = errno;
        p->pid = pid;
    });
    if (p->pid < 0) return hata("süreç başlatılamadı: " + errnoMetni(forkHatasi));
    kapat(hb.yaz);
    kapat(girdi.oku);
    kapat(cikti.yaz);

    int v[2];
    ssize_t n;
    do n = ::read(hb.oku, v, sizeof v);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof v)) {
        int st;
        while (::waitpid(p->pid, &st, 0) < 0 && errno == EINTR) {}
        std::string neden = v[0] == 3 ? "çalışma klasörü " + a.klasor : program;
        return hata("süreç başlatılamadı: " + neden + ": " + errnoMetni(v[1]));
    }

    if (a.ciktiYakala) {
        p->ciktiBitti = false;
        int fd = cikti.oku;
        cikti.oku = -1;
        std::thread([p, fd] {
            char b[65536];
            for (;;) {
                ssize_t r = ::read(fd, b, sizeof b);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                p->ciktiEkle(b, static_cast<std::size_t>(r));
            }
            ::close(fd);
            p->ciktiKapandi();
        }).detach();
    }
    if (a.girdi) {
        int fd = girdi.yaz;
        girdi.yaz = -1;
        // Written on its own thread: a child that writes a lot before reading cannot
        // deadlock against us.
        std::thread([fd, veri = *a.girdi] {
            sigset_t s;
            sigemptyset(&s);
            sigaddset(&s, SIGPIPE);
            // A child that quit early must not take the host down with SIGPIPE; a pending
            // signal of this thread goes away with it.
            pthread_sigmask(SIG_BLOCK, &s, nullptr);
            std::size_t i = 0;
            while (i < veri.size()) {
                ssize_t r = ::write(fd, veri.data() + i, veri.size() - i);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                i += static_cast<std::size_t>(r);
            }
            ::close(fd);
        }).detach();
    }
    std::thread([p] {
        siginfo_t si;
        // Wait without reaping, so sonlandir never signals a reused pid.
        while (::waitid(P_PID, static_cast<id_t>(p->pid), &si, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
        std::unique_lock l(p->m);
        int st = 0;
        while (::waitpid(p->pid, &st, 0) < 0 && errno == EINTR) {}
        p->sonlandi(l, WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1, ciktiArtikSuresi);
    }).detach();
    return std::shared_ptr<Surec>(std::make_shared<PosixSurec>(p));
}

}  // namespace kavlen
