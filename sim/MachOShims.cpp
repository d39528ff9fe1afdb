#include "sim/MachOShims.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CoreFoundation/CoreFoundation.h>

// Every value here is Darwin's, from its own headers (sys/fcntl.h,
// sys/errno.h, sys/stat.h). Apple's arm64 `char` is signed where Linux's is
// unsigned, and Apple reserves x18; neither crosses these calls (the
// string functions compare as unsigned char everywhere, and no shim touches
// x18), so only the variadic convention needs handling below.

namespace zsim {

namespace {

namespace darwin {
// The open flags (O_NONBLOCK, O_APPEND, ...).
constexpr int kAccessModes = 0x3;
constexpr int kNonBlock = 0x4;
constexpr int kAppend = 0x8;
constexpr int kNoFollow = 0x100;
constexpr int kCreate = 0x200;
constexpr int kTruncate = 0x400;
constexpr int kExclusive = 0x800;
constexpr int kNoCtty = 0x20000;
constexpr int kDirectory = 0x100000;
constexpr int kCloseOnExec = 0x1000000;

struct timespec {
    long tv_sec;
    long tv_nsec;
};

// struct stat with 64-bit inode numbers: fstat$INODE64 on Intel, fstat on
// arm64. Darwin's i386 aligns 64-bit fields to 4 bytes, as Linux's does.
struct stat64 {
    std::int32_t st_dev;
    std::uint16_t st_mode;
    std::uint16_t st_nlink;
    std::uint64_t st_ino;
    std::uint32_t st_uid;
    std::uint32_t st_gid;
    std::int32_t st_rdev;
    timespec st_atimespec, st_mtimespec, st_ctimespec, st_birthtimespec;
    std::int64_t st_size;
    std::int64_t st_blocks;
    std::int32_t st_blksize;
    std::uint32_t st_flags;
    std::uint32_t st_gen;
    std::int32_t st_lspare;
    std::int64_t st_qspare[2];
};

// The older struct stat, with 32-bit inode numbers: plain fstat on Intel.
struct stat32 {
    std::int32_t st_dev;
    std::uint32_t st_ino;
    std::uint16_t st_mode;
    std::uint16_t st_nlink;
    std::uint32_t st_uid;
    std::uint32_t st_gid;
    std::int32_t st_rdev;
    timespec st_atimespec, st_mtimespec, st_ctimespec;
    std::int64_t st_size;
    std::int64_t st_blocks;
    std::int32_t st_blksize;
    std::uint32_t st_flags;
    std::uint32_t st_gen;
    std::int32_t st_lspare;
    std::int64_t st_qspare[2];
};

#if defined(__LP64__)
static_assert(sizeof(stat64) == 144 && offsetof(stat64, st_size) == 96, "Darwin's 64-bit struct stat");
static_assert(sizeof(stat32) == 120 && offsetof(stat32, st_size) == 72, "Darwin's 64-bit older struct stat");
#else
static_assert(sizeof(stat64) == 108 && offsetof(stat64, st_size) == 60, "Darwin's i386 struct stat");
static_assert(sizeof(stat32) == 96 && offsetof(stat32, st_size) == 48, "Darwin's i386 older struct stat");
#endif
}  // namespace darwin

// errno as the plug-in reads it through __error(): Darwin's numbers.
int gErrno = 0;

void failed()
{
    gErrno = darwinErrno(errno);
}

int* errorShim()
{
    return &gErrno;
}

// The file types and permission bits of st_mode are the same numbers on
// both systems.
template <typename Out>
void fillStat(const struct stat& in, Out& out)
{
    std::memset(&out, 0, sizeof out);
    out.st_dev = static_cast<std::int32_t>(in.st_dev);
    out.st_ino = static_cast<decltype(out.st_ino)>(in.st_ino);
    out.st_mode = static_cast<std::uint16_t>(in.st_mode);
    out.st_nlink = static_cast<std::uint16_t>(in.st_nlink);
    out.st_uid = in.st_uid;
    out.st_gid = in.st_gid;
    out.st_rdev = static_cast<std::int32_t>(in.st_rdev);
    out.st_atimespec = {static_cast<long>(in.st_atim.tv_sec), in.st_atim.tv_nsec};
    out.st_mtimespec = {static_cast<long>(in.st_mtim.tv_sec), in.st_mtim.tv_nsec};
    out.st_ctimespec = {static_cast<long>(in.st_ctim.tv_sec), in.st_ctim.tv_nsec};
    out.st_size = in.st_size;
    out.st_blocks = in.st_blocks;
    out.st_blksize = static_cast<std::int32_t>(in.st_blksize);
}

template <typename Out>
int fstatShim(int fd, Out* out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        failed();
        return -1;
    }
    fillStat(st, *out);
    return 0;
}

int openWith(const char* path, int flags, unsigned mode)
{
    int linuxFlags = 0;
    if (!darwinOpenFlags(flags, linuxFlags)) {
        gErrno = EINVAL;
        return -1;
    }
    const int fd = ::open(path, linuxFlags, mode);
    if (fd < 0)
        failed();
    return fd;
}

#if defined(__aarch64__)
// Apple's arm64 passes every variable argument on the stack, each in an
// 8-byte slot, and none in registers. These shims take the named arguments,
// then the registers up to x7 that such a caller leaves unused, so that
// their own variable arguments begin at the caller's first stack slot; a
// va_list whose register save areas are empty then reads them all from
// there, integers and doubles alike.
va_list& fromStack(va_list& ap)
{
    ap.__gr_offs = 0;
    ap.__vr_offs = 0;
    return ap;
}

int openShim(const char* path, int flags, long, long, long, long, long, long x7, ...)
{
    unsigned mode = 0;
    if (flags & darwin::kCreate) {
        va_list ap;
        va_start(ap, x7);
        mode = va_arg(fromStack(ap), unsigned);
        va_end(ap);
    }
    return openWith(path, flags, mode);
}

int snprintfShim(char* out, std::size_t size, const char* format, long, long, long, long, long x7, ...)
{
    va_list ap;
    va_start(ap, x7);
    const int n = std::vsnprintf(out, size, format, fromStack(ap));
    va_end(ap);
    return n;
}
#else
// Intel Macs pass variable arguments as Linux does.
int openShim(const char* path, int flags, ...)
{
    unsigned mode = 0;
    if (flags & darwin::kCreate) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, unsigned);
        va_end(ap);
    }
    return openWith(path, flags, mode);
}

int snprintfShim(char* out, std::size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(out, size, format, ap);
    va_end(ap);
    return n;
}
#endif

ssize_t readShim(int fd, void* into, std::size_t size)
{
    const ssize_t n = ::read(fd, into, size);
    if (n < 0)
        failed();
    return n;
}

int closeShim(int fd)
{
    const int r = ::close(fd);
    if (r != 0)
        failed();
    return r;
}

void bzeroShim(void* p, std::size_t n)
{
    std::memset(p, 0, n);
}

// A data import: the plug-in's code compares its frames' canaries with
// what this holds.
std::uintptr_t gStackGuard = static_cast<std::uintptr_t>(0x5a656c76616e6500ull);

[[noreturn]] void stackCheckFailShim()
{
    std::fputs("zelvane-sim: the plug-in overwrote its stack guard\n", stderr);
    std::abort();
}

// Binds every lazy pointer at load, so the plug-in's stubs never ask dyld
// for one.
[[noreturn]] void stubBinderShim()
{
    std::fputs("zelvane-sim: the plug-in asked dyld_stub_binder for a symbol the loader had bound\n", stderr);
    std::abort();
}

#if defined(__i386__)
// A 64-bit division on i386 is a call into the compiler's runtime, which
// Darwin's libSystem carries; the plug-in's number reader divides so.
unsigned long long udivdi3Shim(unsigned long long dividend, unsigned long long divisor)
{
    return dividend / divisor;
}
#endif

struct Shim {
    const char* name;
    void* address;
};

template <typename F>
void* fn(F* f)
{
    return reinterpret_cast<void*>(f);
}

const Shim kShims[] = {
    {"dyld_stub_binder", fn(stubBinderShim)},
    {"___error", fn(errorShim)},
    {"___stack_chk_guard", &gStackGuard},
    {"___stack_chk_fail", fn(stackCheckFailShim)},
    {"___bzero", fn(bzeroShim)},
    {"_bzero", fn(bzeroShim)},
    {"_memcpy", fn(static_cast<void* (*)(void*, const void*, std::size_t)>(std::memcpy))},
    {"_memmove", fn(static_cast<void* (*)(void*, const void*, std::size_t)>(std::memmove))},
    {"_memset", fn(static_cast<void* (*)(void*, int, std::size_t)>(std::memset))},
    {"_memchr", fn(static_cast<const void* (*)(const void*, int, std::size_t)>(std::memchr))},
    {"_strlen", fn(static_cast<std::size_t (*)(const char*)>(std::strlen))},
    {"_strcmp", fn(static_cast<int (*)(const char*, const char*)>(std::strcmp))},
    {"_strncmp", fn(static_cast<int (*)(const char*, const char*, std::size_t)>(std::strncmp))},
    {"_atoi", fn(static_cast<int (*)(const char*)>(std::atoi))},
    {"_snprintf", fn(snprintfShim)},
    {"_open", fn(openShim)},
    {"_read", fn(readShim)},
    {"_close", fn(closeShim)},
#if defined(__aarch64__)
    // arm64 has only the 64-bit inode numbers, under the plain name.
    {"_fstat", fn(fstatShim<darwin::stat64>)},
#else
    {"_fstat", fn(fstatShim<darwin::stat32>)},
    {"_fstat$INODE64", fn(fstatShim<darwin::stat64>)},
#endif
#if defined(__i386__)
    // The 32-bit file's POSIX-conforming names; they differ from the plain
    // ones only in thread cancellation, which one thread never meets.
    {"_open$UNIX2003", fn(openShim)},
    {"_read$UNIX2003", fn(readShim)},
    {"_close$UNIX2003", fn(closeShim)},
    {"___udivdi3", fn(udivdi3Shim)},
#endif
};

// The 32-bit file's Core Foundation calls, each its stand-in's own; they
// take and give the same C types on both systems.
const Shim kCoreFoundation[] = {
    {"_CFStringCreateWithCString", fn(CFStringCreateWithCString)},
    {"_CFURLCreateWithFileSystemPath", fn(CFURLCreateWithFileSystemPath)},
    {"_CFURLCopyFileSystemPath", fn(CFURLCopyFileSystemPath)},
    {"_CFStringGetCString", fn(CFStringGetCString)},
    {"_CFRelease", fn(CFRelease)},
};

}  // namespace

void* coreFoundationShim(const std::string& machOName)
{
    for (const Shim& s : kCoreFoundation)
        if (machOName == s.name)
            return s.address;
    return nullptr;
}

void* libSystemShim(const std::string& machOName)
{
    for (const Shim& s : kShims)
        if (machOName == s.name)
            return s.address;
    return nullptr;
}

bool darwinOpenFlags(int flags, int& out)
{
    struct Flag {
        int darwin, linuxFlag;
    };
    static const Flag kFlags[] = {
        {darwin::kNonBlock, O_NONBLOCK}, {darwin::kAppend, O_APPEND},       {darwin::kNoFollow, O_NOFOLLOW},
        {darwin::kCreate, O_CREAT},      {darwin::kTruncate, O_TRUNC},      {darwin::kExclusive, O_EXCL},
        {darwin::kNoCtty, O_NOCTTY},     {darwin::kDirectory, O_DIRECTORY}, {darwin::kCloseOnExec, O_CLOEXEC},
    };
    // The access modes are the same numbers on both.
    out = flags & darwin::kAccessModes;
    int left = flags & ~darwin::kAccessModes;
    for (const Flag& f : kFlags)
        if (left & f.darwin) {
            out |= f.linuxFlag;
            left &= ~f.darwin;
        }
    return left == 0;
}

int darwinErrno(int e)
{
    // 1 to 34 are the same numbers on both, but for 11.
    struct Errno {
        int linuxErrno, darwinErrno;
    };
    static const Errno kErrnos[] = {
        {EAGAIN, 35},    {EDEADLK, 11},   {ENAMETOOLONG, 63}, {ENOLCK, 77},  {ENOSYS, 78},
        {ENOTEMPTY, 66}, {ELOOP, 62},     {EOVERFLOW, 84},    {ENOTSUP, 45}, {EDQUOT, 69},
        {ESTALE, 70},    {ETIMEDOUT, 60}, {EILSEQ, 92},
    };
    for (const Errno& m : kErrnos)
        if (m.linuxErrno == e)
            return m.darwinErrno;
    if (e >= 1 && e <= 34)
        return e;
    return EIO;  // nothing the plug-in's calls give, and a failure all the same
}

}  // namespace zsim
