#include "tools/Cleanup.h"

#include "sim/Host.h"

#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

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

void onSignal(int signal)
{
    const int folder = open(gTemporaryFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        removeEntries(folder, gPrefix);
        close(folder);
    }
    // Ended by the signal, as it would have been.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
    // A signal the process was started ignoring (a job in the background)
    // stays ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (std::signal(signal, onSignal) == SIG_IGN)
            std::signal(signal, SIG_IGN);
}

}  // namespace zsim

#else

namespace zsim {

void removeTemporaryRootsOnSignals() {}

}  // namespace zsim

#endif
