/* The stat calls for a program linked against glibc before 2.33, whose
 * libc.so has no stat, lstat, fstat or fstatat of its own, only __xstat and
 * its kin behind them. Zig's stand-ins for those (its target
 * x86_64-linux-gnu.2.17) return -1 on a failure but leave errno at 0, so
 * that std::filesystem takes a missing file for one that exists; these go
 * straight to glibc's, which set errno. Linked only into such a build. */
#include <sys/stat.h>

/* The layout of struct stat the call is asked for: x86_64's one. */
enum { kStatVersion = 1 };

extern int __xstat(int version, const char* path, struct stat* status);
extern int __lxstat(int version, const char* path, struct stat* status);
extern int __fxstat(int version, int file, struct stat* status);
extern int __fxstatat(int version, int folder, const char* path, struct stat* status, int flags);

int stat(const char* path, struct stat* status)
{
    return __xstat(kStatVersion, path, status);
}

int lstat(const char* path, struct stat* status)
{
    return __lxstat(kStatVersion, path, status);
}

int fstat(int file, struct stat* status)
{
    return __fxstat(kStatVersion, file, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags)
{
    return __fxstatat(kStatVersion, folder, path, status, flags);
}
