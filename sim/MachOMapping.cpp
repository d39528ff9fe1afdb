// A read slice mapped: its segments copied into one reservation, its
// fixups written, its initializers checked and its protections set, then
// its initializers run.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// LLVM's, used header-only.
#include <llvm/BinaryFormat/MachO.h>

#include "sim/MachOReading.h"
#include "sim/MachOShims.h"

namespace zsim {

namespace M = llvm::MachO;
using namespace macho_loader;
using zlv::macho::hex;

namespace {

// A plug-in is a few hundred kilobytes; this bounds what a file that is no
// plug-in can make the host read.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Guards gLoaded, which load, the destructor and loaded may reach from different threads.
std::mutex gLoadedMutex;
// One entry for each mapped image, keyed by the path exactly as the caller spelled it. It is a
// multiset because the same file can be mapped more than once: after two loads and one destruction
// the path is still listed.
std::multiset<std::string> gLoaded;

// Reads a whole regular file, never waiting on what is no file.
bool readFile(const std::string& path, std::vector<unsigned char>& out, std::string& error)
{
    // O_NONBLOCK matters before the file type is known: opening a FIFO for reading would otherwise
    // wait for a writer. O_CLOEXEC keeps the descriptor out of programs the host starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    // The type is taken from the open descriptor, not the path, so it is the type of the very file
    // read below. `st` is looked at only once fstat has filled it.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        error = "not a regular file";
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        error = "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        // The size seen by fstat fixes how much is read; bytes appended to the file later are
        // ignored.
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (ok && got < out.size()) {
            // A read may return fewer bytes than asked for, so each one continues at `got` until
            // the buffer is full.
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file here means the file is now shorter than fstat said. That is a failure,
            // since the rest of the buffer would hold zeros the file never had.
            if (n <= 0) {
                error =
                    n == 0 ? "file shrank while read" : std::string("cannot read: ") + std::strerror(errno);
                ok = false;
            } else
                got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// Translates Mach-O protection bits to mmap's flag by flag. A segment with no bits set gets no
// access at all.
int protection(int vm)
{
    return ((vm & M::VM_PROT_READ) ? PROT_READ : 0) | ((vm & M::VM_PROT_WRITE) ? PROT_WRITE : 0) |
           ((vm & M::VM_PROT_EXECUTE) ? PROT_EXEC : 0);
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because the subtraction would wrap for a string shorter than its
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

enum class Library { Xplm, LibSystem, CoreFoundation, Unknown };

// Frameworks are matched by the end of the install name, so whatever directory or @rpath stands
// before it does not matter. libSystem must match in full.
Library libraryKind(const std::string& installName)
{
    if (endsWith(installName, "/XPLM.framework/XPLM") ||
        endsWith(installName, "/XPLM.framework/Versions/A/XPLM"))
        return Library::Xplm;
    if (installName == "/usr/lib/libSystem.B.dylib" || installName == "/usr/lib/libSystem.dylib")
        return Library::LibSystem;
    if (endsWith(installName, "/CoreFoundation.framework/CoreFoundation") ||
        endsWith(installName, "/CoreFoundation.framework/Versions/A/CoreFoundation"))
        return Library::CoreFoundation;
    return Library::Unknown;
}

// An SDK function, which the programs that load plug-ins export.
void* fromHost(const std::string& symbol, const char* prefix)
{
    // Mach-O puts an underscore before every C name, so "_XPLMDebugString" is looked up as
    // "XPLMDebugString". The prefix test keeps a plug-in from being bound to other functions the
    // host happens to export: "_malloc" gives null here.
    if (symbol.size() < 2 || symbol[0] != '_' || symbol.compare(1, std::strlen(prefix), prefix) != 0)
        return nullptr;
    return dlsym(RTLD_DEFAULT, symbol.c_str() + 1);
}

// Finds the address for one bind. On null, `error` says why, and writeFixups decides whether that
// matters, as a weak import may go without.
void* resolve(const MachOPlan& plan, const MachOFixup& f, std::string& error)
{
    const std::string symbol = plan.symbolName(f);
    void* found = nullptr;
    // A flat lookup names no library, so each provider is tried in turn and the first that knows
    // the name wins.
    if (f.library == M::BIND_SPECIAL_DYLIB_FLAT_LOOKUP) {
        found = fromHost(symbol, "XPLM");
        if (found == nullptr)
            found = libSystemShim(symbol);
        if (found == nullptr)
            found = coreFoundationShim(symbol);
        if (found == nullptr)
            error = "no library here provides " + symbol + " (flat lookup)";
        return found;
    }
    // Ordinals that name a library start at 1. The flat lookup, itself a negative ordinal, has
    // been dealt with above, so what is left here is the image itself, the main program or another
    // special value.
    if (f.library <= 0) {
        error = "binds " + symbol + " to itself or the main program (ordinal " + std::to_string(f.library) +
                "), which a plug-in has no reason to";
        return nullptr;
    }
    // Ordinal 1 is element 0. The index needs no upper check because readFixups refused every bind
    // whose ordinal exceeds the number of libraries.
    const std::string& library = plan.libraries[static_cast<std::size_t>(f.library - 1)];
    switch (libraryKind(library)) {
    case Library::Xplm: found = fromHost(symbol, "XPLM"); break;
    case Library::LibSystem: found = libSystemShim(symbol); break;
    case Library::CoreFoundation: found = coreFoundationShim(symbol); break;
    case Library::Unknown:
        error = "imports " + symbol + " from " + library + ", a library the simulator does not provide";
        return nullptr;
    }
    if (found == nullptr)
        error = "imports " + symbol + " from " + library + ", which provides no such name here";
    return found;
}

// Writes one fixup at `at`: a chained rebase's target or an opcode
// rebase's slide, or a bind's import (`target`, null for a weak import
// nothing provides).
void applyFixup(const MachOPlan& plan, const MachOFixup& f, unsigned char* at, std::uint64_t slide,
                void* target)
{
    // A chained rebase's target replaces the whole word, since what the file holds there is a link
    // of the chain and not a plain address.
    if (f.chained) {
        const std::uint64_t v = f.target + slide;
        std::memcpy(at, &v, 8);
        return;
    }
    if (!f.bind) {
        // Only a pointer rebase in a 64-bit image is eight bytes wide; the rest adjust a 32-bit
        // word, with the slide cut to its low half. The memcpy calls allow for words that are not
        // aligned.
        if (f.type == M::REBASE_TYPE_POINTER && plan.is64) {
            std::uint64_t v;
            std::memcpy(&v, at, 8);
            v += slide;
            std::memcpy(at, &v, 8);
        } else {
            std::uint32_t v;
            std::memcpy(&v, at, 4);
            v += static_cast<std::uint32_t>(slide);
            std::memcpy(at, &v, 4);
        }
        return;
    }
    std::uint64_t value = reinterpret_cast<std::uintptr_t>(target) + static_cast<std::uint64_t>(f.addend);
    // A missing weak import becomes a plain 0, without its addend. With an addend of 8 the word
    // would otherwise hold 8, and the plug-in's test for null would take the import as present.
    if (target == nullptr)
        value = 0;
    if (f.type == M::BIND_TYPE_POINTER && plan.is64) {
        std::memcpy(at, &value, 8);
    } else {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        // A PC-relative word counts from the end of its own four bytes. Written at 0x1000 for a
        // target of 0x3000, it holds 0x3000 - 0x1004 = 0x1FFC.
        if (f.type == M::BIND_TYPE_TEXT_PCREL32)
            v -= static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at) + 4);
        std::memcpy(at, &v, 4);
    }
}

// Every fixup written into the image at `b`, which the file places at `low`.
bool writeFixups(const MachOPlan& plan, unsigned char* b, std::uint64_t low, std::uint64_t slide,
                 std::string& error)
{
    for (const MachOFixup& f : plan.fixups) {
        void* target = nullptr;
        // The import is looked up once per record, however often the record repeats. The reason
        // for a failure goes to `why` first, so a weak import that is missing leaves the caller's
        // `error` alone.
        if (f.bind) {
            std::string why;
            target = resolve(plan, f, why);
            if (target == nullptr && !f.weakImport) {
                error = printable(why);
                return false;
            }
        }
        // A record at 0x4010 with count 3 and stride 16 writes at 0x4010, 0x4020 and 0x4030.
        // Nothing is bounds-checked here: the addresses must already lie inside the image.
        for (std::uint64_t i = 0; i < f.count; ++i)
            applyFixup(plan, f, b + (f.address + i * f.stride - low), slide, target);
    }
    return true;
}

// The initializers, read while every segment is still readable, each one
// checked to lie in the image's code before any is run.
bool readInitializers(const MachOPlan& plan, const unsigned char* b, std::uint64_t low, std::uint64_t slide,
                      std::vector<std::uintptr_t>& initializers, std::string& error)
{
    for (const MachOPlan::Initializers& init : plan.initializers) {
        const unsigned char* at = b + (init.address - low);
        // Offsets are four bytes even in a 64-bit image; pointers have the image's own width.
        // readEntries has made sure the size is a whole number of these.
        const std::uint64_t width = init.offsets ? 4 : plan.is64 ? 8 : 4;
        for (std::uint64_t i = 0; i < init.size / width; ++i) {
            std::uint64_t address = 0;
            if (init.offsets) {
                std::uint32_t offset;
                std::memcpy(&offset, at + i * 4, 4);
                address = low + offset;
            } else {
                std::uintptr_t fn = 0;
                std::memcpy(&fn, at + i * sizeof fn, sizeof fn);
                // writeFixups has already slid this pointer, so the slide is taken off again to
                // compare it with the code ranges, which are in the file's addresses.
                address = static_cast<std::uint64_t>(fn) - slide;
            }
            if (!inCode(plan, address)) {
                error = "initializer " + std::to_string(i) + " at " + hex(address) +
                        " lies outside the image's code";
                return false;
            }
            // Kept as an address in the mapped image, ready to be called.
            initializers.push_back(reinterpret_cast<std::uintptr_t>(b) +
                                   static_cast<std::uintptr_t>(address - low));
        }
    }
    return true;
}

// Each segment's own protections, in place of the image's read and write.
bool protectSegments(const MachOPlan& plan, unsigned char* b, std::uint64_t low, std::size_t span,
                     std::size_t page, std::string& error)
{
    for (const MachOSegment& s : plan.segments) {
        // An empty segment maps nothing, and readSegment does not check its address, so it must
        // not be used to find a place in the image.
        if (s.vmsize == 0)
            continue;
        const std::size_t from = static_cast<std::size_t>(s.vmaddr - low);
        // Rounded up to whole pages: with 4096-byte pages, a vmsize of 0x1001 gives 0x2000. The
        // minimum in the call below keeps the rounded length inside the reservation.
        const std::size_t length = static_cast<std::size_t>((s.vmsize + page - 1) / page * page);
        if (mprotect(b + from, std::min(length, span - from), protection(s.prot)) != 0) {
            error = "cannot protect segment " + printable(s.name) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

// Reads and checks the file before mapping anything. Once `base_` is set, an early return lets the
// image's destructor unmap the memory and drop the path from gLoaded.
std::unique_ptr<MachOImage> MachOImage::load(const std::string& path, std::string& error)
{
    std::vector<unsigned char> file;
    if (!readFile(path, file, error))
        return nullptr;
    std::unique_ptr<MachOImage> image(new MachOImage());
    MachOPlan& plan = image->plan_;
    if (!readMachO(file.data(), file.size(), machOHostCpu(), plan, error))
        return nullptr;
    // The same slice again, to copy segments from.
    Span slice;
    Error ignored;
    // Cannot fail, as readMachO has just picked a slice from the same bytes for the same CPU.
    pickSlice(Span{file.data(), file.size()}, machOHostCpu(), slice, ignored);

    const std::uint64_t low = plan.low, high = plan.high;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // For example, an extent of 0x5200 bytes with 4096-byte pages reserves 0x6000.
    const std::size_t span = static_cast<std::size_t>((high - low + page - 1) / page * page);
    // One reservation for all segments keeps them as far apart as the file places them, which code
    // that refers to another segment relative to itself depends on.
    void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        error = std::string("cannot reserve the image: ") + std::strerror(errno);
        return nullptr;
    }
    image->base_ = static_cast<unsigned char*>(base);
    image->span_ = span;
    image->low_ = low;
    image->path_ = path;
    {
        // The path must be listed before anything below can fail, because the destructor of an
        // image with a base expects to find it. The lock is released again before any of the
        // plug-in's initializers run.
        std::lock_guard<std::mutex> lock(gLoadedMutex);
        gLoaded.insert(path);
    }
    unsigned char* const b = image->base_;
    // Writable while the fixups go in; each segment's own protections after.
    if (mprotect(b, span, PROT_READ | PROT_WRITE) != 0) {
        error = std::string("cannot map the image: ") + std::strerror(errno);
        return nullptr;
    }
    // Only `filesize` bytes are copied. The rest of a segment, up to its vmsize, stays zero as
    // anonymous memory starts out, which is what zero-filled data relies on.
    for (const MachOSegment& s : plan.segments)
        if (s.vmsize != 0)
            std::memcpy(b + (s.vmaddr - low), slice.data + s.fileoff, static_cast<std::size_t>(s.filesize));

    // Added to an address from the file, this gives the address in memory. If the lowest segment
    // is at 0x1000, a pointer to 0x1234 becomes b + 0x234. Unsigned wrapping keeps this right even
    // when the image lands below `low`.
    const std::uint64_t slide = reinterpret_cast<std::uintptr_t>(b) - low;
    std::vector<std::uintptr_t> initializers;
    // The order matters: initializer pointers are only meaningful once rebased, they must be read
    // while the image is still readable, and fixups need it writable, so the protections come
    // last.
    if (!writeFixups(plan, b, low, slide, error) ||
        !readInitializers(plan, b, low, slide, initializers, error) ||
        !protectSegments(plan, b, low, span, page, error))
        return nullptr;
    // Run only after every initializer has been checked and the code made executable, in the order
    // the file lists them.
    for (std::uintptr_t fn : initializers)
        reinterpret_cast<void (*)()>(fn)();
    return image;
}

MachOImage::~MachOImage()
{
    // No base means load gave up before the reservation, so there is neither a mapping nor an
    // entry in gLoaded to remove.
    if (base_ == nullptr)
        return;
    // Nothing of the plug-in runs here: its terminators would run after
    // XPluginStop, which the simulator never lets a plug-in do.
    munmap(base_, span_);
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    // Erasing through an iterator removes a single entry. Erasing by value would also drop those
    // of other images loaded from the same path.
    gLoaded.erase(gLoaded.find(path_));
}

// Adds the underscore that C names carry in the export trie. The address is good only as long as
// this image exists.
void* MachOImage::symbol(const std::string& name) const
{
    std::uint64_t offset = 0;
    if (!machOExport(plan_, "_" + name, offset))
        return nullptr;
    // Export offsets count from the start of the lowest segment, which is where `base_` points.
    return base_ + offset;
}

// Already true while load is still running the plug-in's initializers, since the path is listed
// before them.
bool MachOImage::loaded(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    return gLoaded.count(path) != 0;
}

}  // namespace zsim
