#include "tools/session/Cleanup.h"

#include "sim/Host.h"

#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <filesystem>
#include <string>

// glibc's getdents64 came in 2.30; musl (Emscripten's C library) has it
// as getdents.
#if defined(__GLIBC_PREREQ)
#if !__GLIBC_PREREQ(2, 30)
#define ZLV_GETDENTS_SYSCALL 1
#include <sys/syscall.h>
#endif
#endif

namespace zsim {

namespace {

// The C library's getdents64, which the tools shipped for glibc 2.17 lack
// (it came in 2.30): there the system call itself, as safe in a handler.
ssize_t readEntries(int folder, char* buffer, std::size_t size)
{
#if defined(ZLV_GETDENTS_SYSCALL)
    return syscall(SYS_getdents64, folder, buffer, size);
#elif defined(__EMSCRIPTEN__)
    return getdents(folder, reinterpret_cast<struct dirent*>(buffer), size);
#else
    return getdents64(folder, buffer, size);
#endif
}

// Made before any signal can come: a handler may not allocate.
char gTemporaryFolder[4096];
char gPrefix[64];

void removeEntries(int folder, const char* prefix);

// Everything a handler calls here is async-signal-safe: no stream, no heap.
void removeTree(int folder, const char* name)
{
    struct stat status;
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            removeEntries(inner, nullptr);
            close(inner);
        }
        unlinkat(folder, name, AT_REMOVEDIR);
    } else {
        unlinkat(folder, name, 0);
    }
}

// The entries of the open folder (only those whose names start with
// `prefix`, when given), read afresh until a pass removes none, as removing
// while reading may skip some.
void removeEntries(int folder, const char* prefix)
{
    const std::size_t length = prefix != nullptr ? std::strlen(prefix) : 0;
    for (int pass = 0; pass < 64; ++pass) {
        bool removed = false;
        lseek(folder, 0, SEEK_SET);
        alignas(8) char buffer[4096];
        for (;;) {
            const ssize_t got = readEntries(folder, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (prefix != nullptr && std::strncmp(name, prefix, length) != 0)
                    continue;
                removeTree(folder, name);
                removed = true;
            }
        }
        if (!removed)
            return;
    }
}

// Every signal that ends a process and can be caught: those sent to end
// it, and those of a crash or an abort.
const int kEndingSignals[] = {SIGHUP,
                              SIGINT,
                              SIGQUIT,
                              SIGILL,
                              SIGTRAP,
                              SIGABRT,
                              SIGBUS,
                              SIGFPE,
                              SIGUSR1,
                              SIGSEGV,
                              SIGUSR2,
                              SIGALRM,
                              SIGTERM,
                              SIGXCPU,
                              SIGXFSZ,
                              SIGVTALRM,
                              SIGPROF,
                              SIGPOLL,
                              SIGSYS
#if defined(SIGSTKFLT)
                              ,
                              SIGSTKFLT
#endif
#if defined(SIGPWR)
                              ,
                              SIGPWR
#endif
};
constexpr int kSignalCount = 65;
struct sigaction gBefore[kSignalCount];
#if !defined(__EMSCRIPTEN__)
// A crash of a stack overflow still has a stack to clean up on.
alignas(16) char gSignalStack[64 * 1024];
#endif

void onSignal(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    const int folder = open(gTemporaryFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        removeEntries(folder, gPrefix);
        close(folder);
    }
    // Ended by the signal, as it would have been: by what was there before
    // (the default, or a sanitizer's report of a crash). A crash returns
    // to its fault, which comes again to that handler; the same signal
    // sent (kill, si_code 0 or less) is sent again.
    sigaction(signal, &gBefore[signal], nullptr);
    errno = saved;
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    if (!fault || info == nullptr || info->si_code <= 0)
        raise(signal);
}

}  // namespace

void removeTemporaryRootsOnSignals()
{
    std::error_code ec;
    const std::string folder = std::filesystem::temp_directory_path(ec).string();
    const std::string prefix = temporaryRootPrefix();
    if (ec || folder.size() >= sizeof gTemporaryFolder || prefix.size() >= sizeof gPrefix)
        return;
    std::memcpy(gTemporaryFolder, folder.c_str(), folder.size() + 1);
    std::memcpy(gPrefix, prefix.c_str(), prefix.size() + 1);
#if !defined(__EMSCRIPTEN__)
    // WebAssembly has no stack to switch to, nor a crash to catch on one:
    // a fault there ends the module, not the process.
    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    sigaltstack(&stack, nullptr);
#endif
    for (int signal : kEndingSignals) {
        if (signal >= kSignalCount || sigaction(signal, nullptr, &gBefore[signal]) != 0)
            continue;
        // A signal the process was started ignoring (a job in the
        // background) stays ignored, and one that something else handles
        // (a profiler's timer) is left to it; a crash's comes here first
        // even so, and then goes on to what handled it (a sanitizer's
        // report).
        const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
        const bool handled =
            (gBefore[signal].sa_flags & SA_SIGINFO) != 0 || gBefore[signal].sa_handler != SIG_DFL;
        if (gBefore[signal].sa_handler == SIG_IGN || (handled && !crash))
            continue;
        struct sigaction on {};
        on.sa_sigaction = onSignal;
        on.sa_flags = SA_ONSTACK | SA_SIGINFO;
        sigemptyset(&on.sa_mask);
        sigaction(signal, &on, nullptr);
    }
    // A closed output (zelvane-sim ... | head -1) is a write that fails,
    // which ends the run with status 73 and its root removed, not a signal
    // that ends it with the root left.
    std::signal(SIGPIPE, SIG_IGN);
}

void removeStaleTemporaryRoots()
{
    std::error_code ec;
    const std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec)
        return;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    const std::string head = "zelvane-sim-";
    DIR* list = fdopendir(dup(dir));
    std::vector<std::string> stale;
    while (list != nullptr) {
        const struct dirent* entry = readdir(list);
        if (entry == nullptr)
            break;
        // zelvane-sim-PID-N: a root of the tools' own, of process PID.
        const std::string name = entry->d_name;
        if (name.compare(0, head.size(), head) != 0)
            continue;
        const std::size_t dash = name.find('-', head.size());
        if (dash == std::string::npos || dash == head.size() || dash + 1 == name.size() ||
            name.find_first_not_of("0123456789", head.size()) != dash ||
            name.find_first_not_of("0123456789", dash + 1) != std::string::npos || dash - head.size() > 9)
            continue;
        const long pid = std::strtol(name.c_str() + head.size(), nullptr, 10);
        struct stat status;
        // Only a folder of this user's, of a process that is gone.
        if (pid <= 0 || pid == getpid() || fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != getuid())
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    if (list != nullptr)
        closedir(list);
    for (const std::string& name : stale)
        removeTree(dir, name.c_str());
    close(dir);
}

}  // namespace zsim

#else

namespace zsim {

void removeTemporaryRootsOnSignals() {}
void removeStaleTemporaryRoots() {}

}  // namespace zsim

#endif
