/*
 * Turns a Mach-O bundle or library into a checked plan, then maps that plan into the host process
 * and runs its initializers. The planning half picks the slice for one CPU, walks the load
 * commands, works out the image's extent, and only then reads fixups and exports, because both are
 * held to that extent. The loading half reserves memory, copies the segments, applies the fixups,
 * checks the initializers, sets protections and calls the initializers, in that order. Readers
 * return false and leave their reason in one error string passed down to them. Paths of live
 * images are kept in a multiset guarded by a mutex.
 */
#include "sim/MachOLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// LLVM's, used header-only.
#include <llvm/BinaryFormat/MachO.h>

#include "sim/MachOShims.h"

namespace zsim {

namespace M = llvm::MachO;

namespace {

// A plug-in is a few hundred kilobytes; this bounds what a file that is no
// plug-in can make the host read or reserve.
constexpr std::size_t kMaxFileSize = 64u << 20;
// Held against each segment's size in readSegment and again against the whole extent in readSlice,
// since small segments can still lie far apart.
constexpr std::uint64_t kMaxImageSpan = 256u << 20;
// Apple's loader.h: a section of 32-bit initializer offsets from the
// image, which newer linkers make in place of pointers. LLVM 14's header
// predates it.
constexpr std::uint32_t kInitFuncOffsets = 0x16;
// Opcodes of threaded binds (arm64e), which none of our linkers make.
constexpr std::uint8_t kBindOpcodeThreaded = 0xD0;
// What the simulator calls in a plug-in, as the export trie names it.
constexpr const char* kEntryPoints[] = {"_XPluginStart", "_XPluginStop", "_XPluginEnable", "_XPluginDisable",
                                        "_XPluginReceiveMessage"};

// Chained fixups, as Apple's mach-o/fixup-chains.h lays them out; LLVM 14's
// header names the load command but none of these.
namespace chained {
// Filled by copying bytes straight from the slice, so the order and widths of the fields are the
// format. The offsets in it count from the header's own first byte, not from the start of the
// slice.
struct Header {
    std::uint32_t fixups_version, starts_offset, imports_offset, symbols_offset, imports_count,
        imports_format, symbols_format;
};
// The fields end at byte 22 (4 + 2 + 2 + 8 + 4 + 2), while sizeof is 24 because the 64-bit member
// pads the struct. The array of 16-bit page starts follows at byte 22, so readers must add 22 and
// not sizeof.
struct StartsInSegment {
    std::uint32_t size;
    std::uint16_t page_size, pointer_format;
    std::uint64_t segment_offset;
    std::uint32_t max_valid_pointer;
    std::uint16_t page_count;
};
static_assert(sizeof(Header) == 28 && sizeof(StartsInSegment) == 24, "fixup-chains.h's layout");
constexpr std::uint32_t kImport = 1, kImportAddend = 2, kImportAddend64 = 3;
// Under kPtr64 a rebase's target is an address as the file lays it out; under kPtr64Offset it is a
// distance from the lowest mapped address.
constexpr std::uint16_t kPtr64 = 2, kPtr64Offset = 6;
// Stands in a page's start for a page that has no chain. Zero cannot serve for that, as a chain
// may begin at a page's first byte.
constexpr std::uint16_t kPageStartNone = 0xFFFF;
}  // namespace chained

// Builds the digits from the low end, each put in front of the last. The loop tests after its
// body, so zero still gives one digit, "0x0".
std::string hex(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return "0x" + out;
}

// Universal headers are big-endian whatever the slices hold, so their fields pass through here on
// the little-endian hosts. For instance 0x00000102 becomes 0x02010000.
std::uint32_t swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Swaps the bytes of each half and exchanges the halves, which together reverse all eight bytes.
std::uint64_t swap64(std::uint64_t v)
{
    return (static_cast<std::uint64_t>(swap32(static_cast<std::uint32_t>(v))) << 32) |
           swap32(static_cast<std::uint32_t>(v >> 32));
}

// A range of the file every read is held to.
struct Bytes {
    // Borrowed, not owned: the buffer must outlive this range and every range or stream cut from
    // it.
    const unsigned char* data;
    std::size_t size;

    // Subtracts instead of adding offset and length, whose sum could wrap for numbers taken from a
    // file. With size 100, offset 96 and length 8, the test is 8 <= 4 and fails. An empty range at
    // the very end passes.
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size && length <= size - offset;
    }
    // Copies rather than casts, since file offsets need not be aligned for T. On failure `out` is
    // left untouched; callers that ignore the result have checked the range with has() beforehand.
    template <typename T>
    bool read(std::uint64_t offset, T& out) const
    {
        if (!has(offset, sizeof(T)))
            return false;
        std::memcpy(&out, data + offset, sizeof(T));
        return true;
    }
};

// Reads the opcode streams of dyld's info: ULEB and SLEB numbers and
// NUL-terminated names, never past the stream's end.
struct Stream {
    const unsigned char* p;
    const unsigned char* end;
    // A reference, so a Stream passed by value, or a smaller one cut from it, still reports into
    // the caller's string.
    std::string& error;
    const char* what;

    // Keeps the first message and drops later ones, so the reason nearest the fault survives as
    // callers unwind. It returns false so that a caller can fail and report in one statement.
    bool fail(const std::string& why)
    {
        if (error.empty())
            error = std::string(what) + ": " + why;
        return false;
    }
    // Seven bits a byte, lowest first, with the top bit saying that more follow: 0x80 0x02 gives 0
    // + (2 << 7) = 256. The tenth byte lands at shift 63, where one bit of room is left, so any
    // higher bit in it is refused, as is an eleventh byte.
    bool uleb(std::uint64_t& out)
    {
        out = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (p == end)
                return fail("number runs past the end");
            const unsigned char byte = *p++;
            if (shift >= 64 || (shift == 63 && (byte & 0x7E) != 0))
                return fail("number too large");
            out |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
    }
    bool sleb(std::int64_t& out)
    {
        std::uint64_t value = 0;
        unsigned shift = 0;
        unsigned char byte = 0;
        do {
            if (p == end)
                return fail("number runs past the end");
            if (shift >= 64)
                return fail("number too large");
            byte = *p++;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            shift += 7;
        } while (byte & 0x80);
        // Bit 6 of the last byte is the sign, spread over the bits not yet filled: the single byte
        // 0x7F gives 0x7F with every bit from 7 up set, which is -1. After ten bytes the shift is
        // 70 and nothing is left to fill; shifting by that much would be undefined.
        if (shift < 64 && (byte & 0x40))
            value |= ~std::uint64_t{0} << shift;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    // A name, its bytes left where they are.
    bool label(const unsigned char*& start, std::size_t& length)
    {
        // The NUL has to lie inside the stream. The cursor ends just past it, where the export
        // trie keeps the child's offset. An empty name is no failure here; its length is zero and
        // the caller decides.
        const unsigned char* nul = std::find(p, end, 0);
        if (nul == end)
            return fail("name runs past the end");
        start = p;
        length = static_cast<std::size_t>(nul - p);
        p = nul + 1;
        return true;
    }
    // A name, copied once to the end of `names`; `at` is where it starts.
    bool name(std::string& names, std::uint32_t& at)
    {
        const unsigned char* start = nullptr;
        std::size_t length = 0;
        if (!label(start, length))
            return false;
        // An offset and not a pointer, because `names` may move its storage as later names are
        // added.
        at = static_cast<std::uint32_t>(names.size());
        names.append(reinterpret_cast<const char*>(start), length);
        names.push_back('\0');
        return true;
    }
};

bool pickSlice(const Bytes& file, std::uint32_t cpu, Bytes& slice, std::string& error)
{
    std::uint32_t magic = 0;
    if (!file.read(0, magic)) {
        error = "file too short for a Mach-O header";
        return false;
    }
    // A thin file is taken whole without looking at its CPU, so readSlice has to compare the
    // header's CPU type itself.
    if (magic == M::MH_MAGIC || magic == M::MH_MAGIC_64) {
        slice = file;
        return true;
    }
    const bool fat64 = magic == swap32(M::FAT_MAGIC_64);
    if (magic != swap32(M::FAT_MAGIC) && !fat64) {
        error = "not a Mach-O file (magic " + hex(magic) + ")";
        return false;
    }
    M::fat_header header;
    file.read(0, header);
    const std::uint32_t count = swap32(header.nfat_arch);
    const std::uint64_t entry = fat64 ? sizeof(M::fat_arch_64) : sizeof(M::fat_arch);
    // One check covers the whole table, which is why the reads in the loop below ignore their
    // results. `entry` is 64 bits wide, so its product with a 32-bit count cannot overflow.
    if (!file.has(sizeof header, entry * count)) {
        error = "universal header lists " + std::to_string(count) + " slices past the end of the file";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = sizeof header + entry * i;
        std::uint32_t type = 0;
        std::uint64_t offset = 0, size = 0;
        if (fat64) {
            M::fat_arch_64 a;
            file.read(at, a);
            type = swap32(a.cputype);
            offset = swap64(a.offset);
            size = swap64(a.size);
        } else {
            M::fat_arch a;
            file.read(at, a);
            type = swap32(a.cputype);
            offset = swap32(a.offset);
            size = swap32(a.size);
        }
        if (type != cpu)
            continue;
        if (!file.has(offset, size)) {
            error = "slice " + std::to_string(i) + " at " + hex(offset) + " runs past the end of the file";
            return false;
        }
        // The first entry for the CPU wins. Offsets inside a Mach-O image count from its slice, so
        // everything later works on this narrower range and cannot reach a neighbouring slice.
        slice = Bytes{file.data + offset, static_cast<std::size_t>(size)};
        return true;
    }
    error = "no slice for this host's CPU (Mach-O CPU type " + hex(cpu) + ")";
    return false;
}

// The segment holding [address, address + length), or null.
const MachOSegment* segmentAt(const MachOPlan& plan, std::uint64_t address, std::uint64_t length)
{
    // The subtraction comes after address >= vmaddr, so it cannot wrap. For a segment at 0x1000 of
    // size 0x1000 and a length of 8, address 0x1FF8 fits and 0x1FF9 does not. Readers refuse
    // overlapping segments, so at most one can hold a non-empty range.
    for (const MachOSegment& s : plan.segments)
        if (address >= s.vmaddr && length <= s.vmsize && address - s.vmaddr <= s.vmsize - length)
            return &s;
    return nullptr;
}

// Only the pointer type follows the image's word size; the two text types patch 32-bit fields even
// in a 64-bit image.
std::uint64_t fixupWidth(const MachOPlan& plan, int type)
{
    return type == M::REBASE_TYPE_POINTER && plan.is64 ? 8 : 4;
}

// Checks one fixup and its repeats before it is kept: a file can repeat a
// fixup without end, where a real one has at most one a pointer-sized word
// of the image, so no more are taken than the image has words.
bool addFixup(MachOPlan& plan, Stream& in, const MachOFixup& fixup)
{
    // Types run from 1 to 3. readRebases starts with type 0, so a rebase that comes before any
    // type has been set is refused here.
    if (fixup.type < M::REBASE_TYPE_POINTER || fixup.type > M::REBASE_TYPE_TEXT_PCREL32)
        return in.fail("unknown fixup type " + std::to_string(fixup.type));
    if (fixup.bind && *plan.symbolName(fixup) == '\0')
        return in.fail("bind with no symbol");
    if (!fixup.bind && fixup.type == M::REBASE_TYPE_TEXT_PCREL32)
        return in.fail("unknown rebase type 3");
    if (fixup.count == 0)
        return true;
    // `fixupWords` adds up the repeats kept so far, and min() stops the subtraction from wrapping.
    // A 64-bit image spanning 0x4000 bytes has 2048 words; with 2040 taken, a run of 8 is kept and
    // one of 9 refused.
    const std::uint64_t words = (plan.high - plan.low) / (plan.is64 ? 8 : 4);
    if (fixup.count > words - std::min(words, plan.fixupWords))
        return in.fail("more fixups than the image has words");
    const std::uint64_t width = fixupWidth(plan, fixup.type);
    const MachOSegment* s = segmentAt(plan, fixup.address, width);
    if (s == nullptr)
        return in.fail("fixup at " + hex(fixup.address) + " outside every segment");
    if (!(s->prot & M::VM_PROT_READ))
        return in.fail("fixup at " + hex(fixup.address) + " in segment " + s->name +
                       ", which is not readable");
    // The room after the first for the others, every one inside `s`.
    const std::uint64_t room = s->vmaddr + s->vmsize - width - fixup.address;
    // Divides rather than multiplying count by stride, which could overflow. With 24 bytes of room
    // and a stride of 8, count - 1 may be 3, so four fixups fit. A stride of zero stays on the
    // first address, already known to fit.
    if (fixup.stride != 0 && fixup.count - 1 > room / fixup.stride)
        return in.fail("fixups from " + hex(fixup.address) + " run past the end of segment " + s->name);
    plan.fixupWords += fixup.count;
    plan.fixups.push_back(fixup);
    return true;
}

// Where segment `index` plus `offset` lies, as the file places it.
bool segmentAddress(const MachOPlan& plan, Stream& in, std::uint64_t index, std::uint64_t offset,
                    std::uint64_t& address)
{
    // The index counts every segment command, including those that map nothing. The address formed
    // below is not checked here; addFixup holds it to a segment once a fixup is made there.
    if (index >= plan.segments.size())
        return in.fail("segment " + std::to_string(index) + " does not exist");
    address = plan.segments[index].vmaddr + offset;
    return true;
}

// Runs the opcodes as a small state machine: type and address carry over from one opcode to the
// next, and only the DO_REBASE opcodes yield fixups. A run becomes one MachOFixup with a count and
// a stride, so a long run takes no more memory than a single rebase.
bool readRebases(MachOPlan& plan, Stream in)
{
    const std::uint64_t pointer = plan.is64 ? 8 : 4;
    int type = 0;
    std::uint64_t address = 0, a = 0, b = 0;
    while (in.p != in.end) {
        // Each byte carries the opcode in its high four bits and a small operand in the low four:
        // 0x11 is opcode 0x10, set type, with operand 1, a pointer.
        const std::uint8_t op = *in.p & M::REBASE_OPCODE_MASK;
        const std::uint8_t imm = *in.p & M::REBASE_IMMEDIATE_MASK;
        ++in.p;
        auto rebase = [&](std::uint64_t times, std::uint64_t step) {
            MachOFixup f;
            f.address = address;
            f.type = type;
            f.count = times;
            f.stride = step;
            if (!addFixup(plan, in, f))
                return false;
            // Leaves the address one step past the last fixup, where the next opcode goes on. This
            // must follow addFixup, which needs the run's first address.
            address += times * step;
            return true;
        };
        switch (op) {
        // Ends the stream even if bytes remain, so padding after it is not read as opcodes.
        case M::REBASE_OPCODE_DONE: return true;
        case M::REBASE_OPCODE_SET_TYPE_IMM: type = imm; break;
        case M::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
            if (!in.uleb(a) || !segmentAddress(plan, in, imm, a, address))
                return false;
            break;
        case M::REBASE_OPCODE_ADD_ADDR_ULEB:
            if (!in.uleb(a))
                return false;
            address += a;
            break;
        case M::REBASE_OPCODE_ADD_ADDR_IMM_SCALED: address += imm * pointer; break;
        case M::REBASE_OPCODE_DO_REBASE_IMM_TIMES:
            if (!rebase(imm, pointer))
                return false;
            break;
        case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES:
            if (!in.uleb(a) || !rebase(a, pointer))
                return false;
            break;
        case M::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB:
            if (!in.uleb(a) || !rebase(1, a + pointer))
                return false;
            break;
        // The skip is added to the pointer's own width. With a = 3 and b = 8 in a 64-bit image, a
        // run from 0x1000 touches 0x1000, 0x1010 and 0x1020 and leaves the address at 0x1030.
        case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB:
            if (!in.uleb(a) || !in.uleb(b) || !rebase(a, b + pointer))
                return false;
            break;
        default: return in.fail("unknown opcode " + hex(op));
        }
    }
    return true;
}

// Binds, lazy binds (a DONE ends one entry, not the stream) and weak binds
// share one encoding.
bool readBinds(MachOPlan& plan, Stream in, bool lazy, bool weak)
{
    const std::uint64_t pointer = plan.is64 ? 8 : 4;
    // One fixup serves as the state of the whole stream. Library, symbol, addend and type stay
    // until an opcode changes them, so several binds can follow one symbol. Unlike rebases, binds
    // begin with the pointer type already set.
    MachOFixup f;
    f.bind = true;
    f.type = M::BIND_TYPE_POINTER;
    std::uint64_t a = 0, b = 0;
    std::int64_t s = 0;
    while (in.p != in.end) {
        const std::uint8_t op = *in.p & M::BIND_OPCODE_MASK;
        const std::uint8_t imm = *in.p & M::BIND_IMMEDIATE_MASK;
        ++in.p;
        auto bind = [&](std::uint64_t times, std::uint64_t step) {
            f.count = times;
            f.stride = step;
            // A weak bind overrides a definition with another image's;
            // no other image here defines one, so the image's own stays.
            if (!weak && !addFixup(plan, in, f))
                return false;
            // Moves on for weak binds too, though none are kept. Their opcodes are still decoded
            // in full, so a malformed weak stream still fails the file.
            f.address += times * step;
            return true;
        };
        switch (op) {
        case M::BIND_OPCODE_DONE:
            if (!lazy)
                return true;
            break;
        case M::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM: f.library = imm; break;
        case M::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
            if (!in.uleb(a))
                return false;
            // Bounded before the cast to int, which could otherwise turn a huge ordinal into a
            // negative one, and negative ordinals have meanings of their own. Whether the library
            // exists is checked in readSlice.
            if (a > 0xFFFF)
                return in.fail("library ordinal " + std::to_string(a) + " too large");
            f.library = static_cast<int>(a);
            break;
        case M::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
            // Special ordinals are small negative numbers stored in four bits. Filling the high
            // bits restores the sign: 0xE becomes 0xFE, which is -2, the flat lookup that resolve
            // handles.
            f.library = imm == 0 ? 0 : static_cast<std::int8_t>(M::BIND_OPCODE_MASK | imm);
            break;
        case M::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
            // Copied once per opcode and shared by every bind that follows through its offset. An
            // empty name passes here and is refused by addFixup when a bind uses it.
            if (!in.name(plan.names, f.symbol))
                return false;
            f.weakImport = (imm & M::BIND_SYMBOL_FLAGS_WEAK_IMPORT) != 0;
            break;
        case M::BIND_OPCODE_SET_TYPE_IMM: f.type = imm; break;
        case M::BIND_OPCODE_SET_ADDEND_SLEB:
            if (!in.sleb(s))
                return false;
            f.addend = s;
            break;
        case M::BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
            if (!in.uleb(a) || !segmentAddress(plan, in, imm, a, f.address))
                return false;
            break;
        case M::BIND_OPCODE_ADD_ADDR_ULEB:
            if (!in.uleb(a))
                return false;
            f.address += a;
            break;
        case M::BIND_OPCODE_DO_BIND:
            if (!bind(1, pointer))
                return false;
            break;
        case M::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB:
            if (!in.uleb(a) || !bind(1, a + pointer))
                return false;
            break;
        // The operand counts pointers to skip after the one bound: 2 in a 64-bit image gives a
        // step of 2 * 8 + 8 = 24 bytes.
        case M::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED:
            if (!bind(1, imm * pointer + pointer))
                return false;
            break;
        case M::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB:
            if (!in.uleb(a) || !in.uleb(b) || !bind(a, b + pointer))
                return false;
            break;
        case kBindOpcodeThreaded: return in.fail("threaded binds (arm64e) are not supported");
        default: return in.fail("unknown opcode " + hex(op));
        }
    }
    return true;
}

// Every chain of every page of every segment, each pointer a rebase or a
// bind; the 64-bit pointer formats that macOS 11 and later use.
bool readChainedFixups(MachOPlan& plan, const Bytes& slice, std::uint32_t offset, std::uint32_t size,
                       std::string& error)
{
    auto fail = [&](const std::string& why) {
        error = "chained fixups: " + why;
        return false;
    };
    // The caller has checked this range against the slice. The header, imports, symbols and starts
    // are read through `data`, while the chained pointers lie in the segments and are read through
    // `slice`.
    const Bytes data{slice.data + offset, size};
    chained::Header h;
    if (!data.read(0, h))
        return fail("header cut short");
    if (h.fixups_version != 0)
        return fail("unknown version " + std::to_string(h.fixups_version));
    if (h.symbols_format != 0)
        return fail("compressed symbol names are not supported");
    std::uint64_t importSize = 0;
    switch (h.imports_format) {
    case chained::kImport: importSize = 4; break;
    case chained::kImportAddend: importSize = 8; break;
    case chained::kImportAddend64: importSize = 16; break;
    default: return fail("unknown import format " + std::to_string(h.imports_format));
    }
    // Covers every read of the import table below, whose results are therefore ignored. Holding
    // symbols_offset to the size also keeps the subtraction that gives symbolsSize from wrapping.
    if (!data.has(h.imports_offset, importSize * h.imports_count) || h.symbols_offset > size)
        return fail("imports past the end");
    struct Import {
        int library;
        bool weak;
        std::int64_t addend;
        std::uint32_t name;  // in plan.names
    };
    // The names, copied once: an import names its start in them, and ends
    // at a NUL at or after it.
    const std::uint32_t namesAt = static_cast<std::uint32_t>(plan.names.size());
    const unsigned char* symbols = data.data + h.symbols_offset;
    const std::size_t symbolsSize = size - h.symbols_offset;
    plan.names.append(reinterpret_cast<const char*>(symbols), symbolsSize);
    plan.names.push_back('\0');
    // A name is terminated exactly when it starts at or before the last NUL, so one search
    // backwards serves every import. If the six bytes are NUL, "_a", NUL, "_b", the last NUL is at
    // 3: a name at 1 is accepted and one at 4 refused. Staying at symbolsSize means there is no
    // NUL at all.
    std::size_t lastNul = symbolsSize;
    for (std::size_t i = symbolsSize; i-- > 0;)
        if (symbols[i] == 0) {
            lastNul = i;
            break;
        }
    std::vector<Import> imports;
    imports.reserve(h.imports_count);
    for (std::uint32_t i = 0; i < h.imports_count; ++i) {
        const std::uint64_t at = h.imports_offset + importSize * i;
        std::uint64_t libraryBits = 0, nameOffset = 0;
        Import im{0, false, 0, 0};
        // The wide format packs the library in bits 0 to 15, the weak flag in bit 16 and the
        // name's offset in the upper 32 bits, with a 64-bit addend after them.
        if (h.imports_format == chained::kImportAddend64) {
            std::uint64_t v = 0;
            data.read(at, v);
            data.read(at + 8, im.addend);
            libraryBits = v & 0xFFFF;
            im.library = static_cast<std::int16_t>(libraryBits);
            im.weak = (v >> 16) & 1;
            nameOffset = v >> 32;
        } else {
            std::uint32_t v = 0;
            data.read(at, v);
            if (h.imports_format == chained::kImportAddend) {
                std::int32_t addend = 0;
                data.read(at + 4, addend);
                im.addend = addend;
            }
            // Bits 0 to 7 are the library, bit 8 the weak flag and the rest the name's offset:
            // 0xA01 is library 1, not weak, name at 5. The signed cast makes 0xFE the special
            // ordinal -2, the same value the opcode streams produce.
            im.library = static_cast<std::int8_t>(v & 0xFF);
            im.weak = (v >> 8) & 1;
            nameOffset = v >> 9;
        }
        if (nameOffset >= symbolsSize)
            return fail("import " + std::to_string(i) + " named past the end");
        if (lastNul == symbolsSize || nameOffset > lastNul)
            return fail("import " + std::to_string(i) + "'s name runs past the end");
        im.name = namesAt + static_cast<std::uint32_t>(nameOffset);
        imports.push_back(im);
    }
    std::uint32_t segCount = 0;
    if (!data.read(h.starts_offset, segCount) || !data.has(h.starts_offset + 4, 4ull * segCount))
        return fail("segment starts past the end");
    // Fewer starts than segments is allowed; the segments left over have no chains. More would
    // index past plan.segments below.
    if (segCount > plan.segments.size())
        return fail("starts for " + std::to_string(segCount) + " segments, the file has " +
                    std::to_string(plan.segments.size()));
    std::string streamError;
    // addFixup reports through a Stream, so this one has no bytes and only carries the message.
    // Its label must stay the same text as the prefix cut off where addFixup fails below, or the
    // message would be cut in the wrong place.
    Stream dummy{nullptr, nullptr, streamError, "chained fixups"};
    std::uint64_t chainedCount = 0;
    for (std::uint32_t i = 0; i < segCount; ++i) {
        std::uint32_t segInfo = 0;
        data.read(h.starts_offset + 4 + 4ull * i, segInfo);
        // Zero marks a segment without chains. It cannot be a real place, since the segment count
        // itself lies there.
        if (segInfo == 0)
            continue;
        const std::uint64_t starts = static_cast<std::uint64_t>(h.starts_offset) + segInfo;
        chained::StartsInSegment ss;
        if (!data.read(starts, ss) || !data.has(starts + 22, 2ull * ss.page_count))
            return fail("starts of segment " + std::to_string(i) + " past the end");
        if (ss.pointer_format != chained::kPtr64 && ss.pointer_format != chained::kPtr64Offset)
            return fail("pointer format " + std::to_string(ss.pointer_format) + " is not supported");
        if (!plan.is64 || ss.page_size == 0 || ss.page_size % 4 != 0)
            return fail("segment " + std::to_string(i) + " has an impossible page size");
        const MachOSegment& seg = plan.segments[i];
        // Each page's chain starts past the pointers of the chains before
        // it: a pointer is fixed once, and the chains are read in time the
        // segment's bytes bound.
        std::uint64_t after = 0;
        for (std::uint32_t page = 0; page < ss.page_count; ++page) {
            std::uint16_t start = 0;
            data.read(starts + 22 + 2ull * page, start);
            if (start == chained::kPageStartNone)
                continue;
            // Bytes into the segment, not into the file: page 2 with pages of 0x4000 and a start
            // of 0x10 gives 0x8010.
            std::uint64_t in = static_cast<std::uint64_t>(page) * ss.page_size + start;
            if (in < after)
                return fail("the chain of page " + std::to_string(page) + " of segment " + seg.name +
                            " starts inside the chain before it");
            for (;;) {
                // Held to the segment's bytes in the file and not to its size in memory, as the
                // zero-filled tail has no stored pointers to follow. The subtraction relies on the
                // comparison before it.
                if (in > seg.filesize || seg.filesize - in < 8 || !slice.has(seg.fileoff + in, 8))
                    return fail("chain in segment " + seg.name + " runs past its bytes");
                std::uint64_t v = 0;
                slice.read(seg.fileoff + in, v);
                MachOFixup f;
                f.address = seg.vmaddr + in;
                f.type = M::REBASE_TYPE_POINTER;
                // The top bit tells a bind from a rebase. A bind has its import's index in bits 0
                // to 23 and an addend in bits 24 to 31; a rebase has its target in bits 0 to 35
                // and the pointer's top byte in bits 36 to 43. Both keep the distance to the next
                // pointer in bits 51 to 62.
                if (v >> 63) {
                    const std::uint32_t ordinal = v & 0xFFFFFF;
                    if (ordinal >= imports.size())
                        return fail("bind to import " + std::to_string(ordinal) + " of " +
                                    std::to_string(imports.size()));
                    const Import& im = imports[ordinal];
                    f.bind = true;
                    f.library = im.library;
                    f.weakImport = im.weak;
                    f.symbol = im.name;
                    // The pointer's own addend is eight bits and unsigned, and comes on top of the
                    // import's.
                    f.addend = im.addend + static_cast<std::int64_t>((v >> 24) & 0xFF);
                } else {
                    f.chained = true;
                    const std::uint64_t target = v & 0xFFFFFFFFFull;
                    // Both formats end up as an address in the file's layout, so applyFixup can
                    // add the same slide to either. An offset of 0x4010 in an image whose lowest
                    // address is 0x1000 becomes 0x5010.
                    f.target = (ss.pointer_format == chained::kPtr64Offset ? plan.low : 0) + target +
                               (((v >> 36) & 0xFF) << 56);
                }
                // Counted over all segments, so the total work is bounded by the slice's size
                // however the starts are arranged.
                if (++chainedCount > slice.size / 8)
                    return fail("more pointers in chains than the file has words");
                if (!addFixup(plan, dummy, f))
                    return fail(streamError.substr(std::strlen("chained fixups: ")));
                // Tells the next page's chain where it may begin. A chain can cross into later
                // pages, and starting inside it would fix the same pointer twice.
                after = in + 8;
                // The distance is in units of four bytes, so 3 means 12 bytes on, and zero ends
                // the chain. A nonzero distance moves forward, so a chain cannot loop.
                const std::uint64_t next = (v >> 51) & 0xFFF;
                if (next == 0)
                    break;
                in += next * 4;
            }
        }
    }
    return true;
}

// Tests against the instruction sections that readSegment gathered, not whole executable segments,
// so constants stored beside code do not count. Entry points and initializers are both held to
// this.
bool inCode(const MachOPlan& plan, std::uint64_t address)
{
    for (const MachOPlan::Code& c : plan.code)
        if (address >= c.address && address - c.address < c.size)
            return true;
    return false;
}

// A node's terminal information: a regular export's offset from the image.
bool exportInfo(Stream& in, const std::string& name, std::uint64_t& address, bool& terminal)
{
    std::uint64_t size = 0;
    if (!in.uleb(size))
        return false;
    // A size of zero means the node only leads to others. `address` is then left as it was, and
    // the cursor stands on the child count.
    terminal = size != 0;
    if (!terminal)
        return true;
    if (size > static_cast<std::uint64_t>(in.end - in.p))
        return in.fail("export info past its end");
    // A stream cut to the declared size, so the flags and the address cannot be read out of the
    // child list that follows.
    Stream info{in.p, in.p + size, in.error, in.what};
    std::uint64_t flags = 0;
    if (!info.uleb(flags))
        return false;
    if (flags & (M::EXPORT_SYMBOL_FLAGS_REEXPORT | M::EXPORT_SYMBOL_FLAGS_STUB_AND_RESOLVER))
        return in.fail(name + " is re-exported or resolved, which a plug-in's entry points never are");
    if ((flags & M::EXPORT_SYMBOL_FLAGS_KIND_MASK) != M::EXPORT_SYMBOL_FLAGS_KIND_REGULAR)
        return in.fail(name + " is not a regular export");
    if (!info.uleb(address))
        return false;
    // Skips by the declared size and not by what was decoded, so the cursor reaches the child
    // count even if the information has bytes left over.
    in.p += size;
    return true;
}

// Walks the whole trie depth first, each node once: the name of the node
// in hand is one buffer, cut back to its parent's and lengthened by the
// edge's label, so the walk's time and memory are linear in the trie's size.
// `visit` sees each export's name and offset.
template <typename Visit>
bool walkExports(const std::string& trie, std::string& error, Visit visit)
{
    const auto* t = reinterpret_cast<const unsigned char*>(trie.data());
    const std::size_t size = trie.size();
    // A node still to visit: its offset, how much of the current name belongs to its parent, and
    // its edge's label, which points into the trie and is not copied until the node is taken up.
    struct Pending {
        std::uint64_t offset;
        std::size_t prefix;
        const unsigned char* label;
        std::size_t length;
    };
    // One flag for each byte of the trie, set when a node is queued. Refusing a second arrival
    // rules out loops, which would otherwise keep the walk going for ever, and shared subtrees,
    // which could multiply its work.
    std::vector<bool> reached(size, false);
    std::vector<Pending> pending{{0, 0, nullptr, 0}};
    if (size != 0)
        reached[0] = true;
    std::string name;
    while (!pending.empty()) {
        const Pending node = pending.back();
        pending.pop_back();
        // Works because the last child queued is finished, with its whole subtree, before its
        // sibling is taken, so the parent's part is still intact. Under "_XPlugin" with edges
        // "Start" and "Stop", Stop is visited first; the name is then cut to 8 characters and
        // "Start" appended.
        name.resize(node.prefix);
        name.append(reinterpret_cast<const char*>(node.label), node.length);
        if (node.offset >= size)
            return (error = "export trie: node at " + hex(node.offset) + " past its end"), false;
        Stream in{t + node.offset, t + size, error, "export trie"};
        std::uint64_t address = 0;
        bool terminal = false;
        if (!exportInfo(in, name, address, terminal))
            return false;
        if (terminal && !visit(name, address))
            return false;
        if (in.p == in.end)
            return in.fail("node at " + hex(node.offset) + " has no child count");
        const unsigned children = *in.p++;
        for (unsigned i = 0; i < children; ++i) {
            const unsigned char* label = nullptr;
            std::size_t length = 0;
            std::uint64_t child = 0;
            if (!in.label(label, length) || !in.uleb(child))
                return false;
            // Each edge must add at least one character. machOExport likewise never follows an
            // empty one.
            if (length == 0)
                return in.fail("empty edge");
            if (child >= size)
                return (error = "export trie: node at " + hex(child) + " past its end"), false;
            if (reached[child])
                return (error = "export trie: node at " + hex(child) + " reached twice"), false;
            reached[child] = true;
            pending.push_back({child, name.size(), label, length});
        }
    }
    return true;
}

bool readExports(MachOPlan& plan, const unsigned char* trie, std::size_t size, std::string& error)
{
    // The plan keeps its own copy, so exports can be looked up after the file's buffer is gone.
    // The whole trie is then walked once, which is what lets machOExport follow it without
    // repeating these checks. The offset is compared with the extent before it is added to `low`,
    // so that sum cannot wrap.
    plan.exportTrie.assign(reinterpret_cast<const char*>(trie), size);
    return walkExports(plan.exportTrie, error, [&](const std::string& name, std::uint64_t address) {
        if (address > plan.high - plan.low || segmentAt(plan, plan.low + address, 1) == nullptr)
            return (error = "export " + name + " lies outside every segment"), false;
        return true;
    });
}

template <typename Segment, typename Section>
bool readSegment(const Bytes& slice, std::uint64_t at, std::uint32_t cmdsize, MachOPlan& plan,
                 std::string& error)
{
    // One body serves both word sizes: the narrower fields widen into MachOSegment, and the rest
    // of the planning never sees the difference. The section headers follow the segment command
    // directly, inside cmdsize.
    Segment seg;
    if (cmdsize < sizeof seg || !slice.read(at, seg))
        return (error = "segment command at " + hex(at) + " cut short"), false;
    MachOSegment s;
    // The name field is 16 bytes and has no NUL when the name fills it, hence the bounded length.
    s.name.assign(seg.segname, strnlen(seg.segname, sizeof seg.segname));
    s.vmaddr = seg.vmaddr;
    s.vmsize = seg.vmsize;
    s.fileoff = seg.fileoff;
    s.filesize = seg.filesize;
    s.prot = static_cast<int>(seg.initprot);
    // A segment that maps nothing is numbered all the same, as the Mac's
    // loader numbers every segment command.
    if (!slice.has(s.fileoff, s.filesize))
        return (error = "segment " + s.name + " lies past the end of the file"), false;
    // Later steps lean on these limits: load copies filesize bytes into room for vmsize, and sums
    // of address and size are formed without checking for wrap. Empty segments are excused from
    // the limits on place, since nothing is put there.
    if (s.filesize > s.vmsize ||
        (s.vmsize != 0 && (s.vmaddr % 4096 != 0 || s.vmsize > kMaxImageSpan ||
                           s.vmaddr > std::numeric_limits<std::uint64_t>::max() - s.vmsize)))
        return (error = "segment " + s.name + " has an impossible size or place"), false;
    if (s.prot & ~(M::VM_PROT_READ | M::VM_PROT_WRITE | M::VM_PROT_EXECUTE))
        return (error = "segment " + s.name + " has unknown protections"), false;
    // Half-open ranges, so a segment ending at 0x2000 and one beginning there do not overlap.
    // Empty segments hold no address and are passed over.
    for (const MachOSegment& other : plan.segments)
        if (s.vmsize != 0 && other.vmsize != 0 && s.vmaddr < other.vmaddr + other.vmsize &&
            other.vmaddr < s.vmaddr + s.vmsize)
            return (error = "segments " + other.name + " and " + s.name + " overlap"), false;
    // Widened to 64 bits before multiplying, as a large section count would overflow 32. This also
    // keeps every section read below inside the command.
    if (static_cast<std::uint64_t>(seg.nsects) * sizeof(Section) > cmdsize - sizeof seg)
        return (error = "segment " + s.name + " lists sections past its command"), false;
    for (std::uint32_t i = 0; i < seg.nsects; ++i) {
        Section sect;
        slice.read(at + sizeof seg + i * sizeof(Section), sect);
        const bool inside =
            sect.addr >= s.vmaddr && sect.size <= s.vmsize && sect.addr - s.vmaddr <= s.vmsize - sect.size;
        // Both conditions are needed: the segment must be mapped executable, and the section must
        // be marked as holding instructions. A section reaching outside its segment is left out
        // instead of failing the file, unless it holds initializers.
        if ((s.prot & M::VM_PROT_EXECUTE) && inside &&
            (sect.flags & (M::S_ATTR_PURE_INSTRUCTIONS | M::S_ATTR_SOME_INSTRUCTIONS)))
            plan.code.push_back({sect.addr, sect.size});
        const std::uint32_t type = sect.flags & M::SECTION_TYPE;
        if (type != M::S_MOD_INIT_FUNC_POINTERS && type != kInitFuncOffsets)
            continue;
        if (!inside)
            return (error = "initializers outside segment " + s.name), false;
        if (!(s.prot & M::VM_PROT_READ))
            return (error = "initializers in segment " + s.name + ", which is not readable"), false;
        // The last field records which form the section has: 32-bit offsets from the image, or
        // pointers that the fixups must slide first. load decodes the two differently.
        plan.initializers.push_back({sect.addr, sect.size, type == kInitFuncOffsets});
    }
    // Added last, so the overlap test above did not compare the segment with itself. The order is
    // that of the commands, and fixups refer to segments by their place in it.
    plan.segments.push_back(s);
    return true;
}

}  // namespace

// Looks at the first four bytes only and says nothing about the CPU or whether the rest is sound;
// readMachO settles that. Shorter input is simply not Mach-O.
bool isMachO(const unsigned char* head, std::size_t size)
{
    if (size < 4)
        return false;
    std::uint32_t magic;
    std::memcpy(&magic, head, 4);
    return magic == M::MH_MAGIC || magic == M::MH_MAGIC_64 || magic == swap32(M::FAT_MAGIC) ||
           magic == swap32(M::FAT_MAGIC_64);
}

// Goes by what the host was built for and not by the processor: the slice runs inside this
// process, so a 32-bit build needs the i386 slice even on a 64-bit machine.
std::uint32_t machOHostCpu()
{
#if defined(__x86_64__)
    return M::CPU_TYPE_X86_64;
#elif defined(__i386__)
    return M::CPU_TYPE_I386;
#elif defined(__aarch64__)
    return M::CPU_TYPE_ARM64;
#else
    return 0;
#endif
}

namespace {

// Names from the file (segments, libraries, symbols) go into the one line
// a refusal is; a byte that would break or hide that line is shown as \xNN.
std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable. A newline comes out
        // as \x0a.
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

bool readSlice(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan,
               std::string& error);

}  // namespace

bool readMachO(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan,
               std::string& error)
{
    // Cleared first because Stream::fail keeps whatever message is already there, so old text
    // would hide the new reason. Every refusal leaves through this one function, which makes it
    // the place to clean the text.
    error.clear();
    const bool ok = readSlice(data, size, cpu, plan, error);
    if (!ok && error.empty())
        error = "unreadable";
    error = printable(error);
    return ok;
}

namespace {

bool readSlice(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan,
               std::string& error)
{
    // Starts from an empty plan, so nothing of an earlier file remains. After a failure the plan
    // may be partly filled and must not be used.
    plan = MachOPlan{};
    Bytes slice{nullptr, 0};
    if (!pickSlice(Bytes{data, size}, cpu, slice, error))
        return false;
    std::uint32_t magic = 0;
    if (!slice.read(0, magic) || (magic != M::MH_MAGIC && magic != M::MH_MAGIC_64)) {
        error = "the slice has no Mach-O header";
        return false;
    }
    plan.is64 = magic == M::MH_MAGIC_64;
    M::mach_header header;
    const std::uint64_t headerSize = plan.is64 ? sizeof(M::mach_header_64) : sizeof(M::mach_header);
    // The 32-bit header is read for both kinds, since the 64-bit one begins with the same fields
    // and only adds a word at the end. The load commands start after the full size of whichever
    // header it is.
    if (!slice.read(0, header) || !slice.has(0, headerSize)) {
        error = "the slice's header is cut short";
        return false;
    }
    plan.cpu = header.cputype;
    if (header.cputype != cpu) {
        error = "no slice for this host's CPU (Mach-O CPU type " + hex(cpu) + "): the file is for " +
                hex(header.cputype);
        return false;
    }
    if (header.filetype != M::MH_BUNDLE && header.filetype != M::MH_DYLIB) {
        error = "file type " + std::to_string(header.filetype) + " is neither a bundle nor a library";
        return false;
    }
    if (!slice.has(headerSize, header.sizeofcmds)) {
        error = "load commands run past the end of the file";
        return false;
    }

    // Null until a dyld info command is seen, and otherwise pointing at infoStorage. That tells a
    // file without the command from one whose tables are empty.
    const M::dyld_info_command* info = nullptr;
    M::dyld_info_command infoStorage;
    M::linkedit_data_command chainedFixups{0, 0, 0, 0}, exportsTrie{0, 0, 0, 0};
    std::uint64_t at = headerSize;
    const std::uint64_t end = headerSize + header.sizeofcmds;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        M::load_command lc;
        // Every command has to fit in what is left of sizeofcmds, so `end - at` never wraps, and a
        // size of at least a bare header keeps the walk moving. A command that reaches past the
        // end fails the file even if its type would be ignored.
        if (end - at < sizeof lc || !slice.read(at, lc) || lc.cmdsize < sizeof lc || lc.cmdsize > end - at ||
            lc.cmdsize % 4 != 0) {
            error =
                "load command " + std::to_string(i) + " at " + hex(at) + " lies outside the load commands";
            return false;
        }
        switch (lc.cmd) {
        case M::LC_SEGMENT_64:
            // readSegment leaves its own message when it fails. An empty one therefore means the
            // width test stopped the call, and the message about mixed sizes is filled in.
            if (!plan.is64 ||
                !readSegment<M::segment_command_64, M::section_64>(slice, at, lc.cmdsize, plan, error))
                return error.empty() ? (error = "a 64-bit segment in a 32-bit file", false) : false;
            break;
        case M::LC_SEGMENT:
            if (plan.is64 || !readSegment<M::segment_command, M::section>(slice, at, lc.cmdsize, plan, error))
                return error.empty() ? (error = "a 32-bit segment in a 64-bit file", false) : false;
            break;
        case M::LC_DYLD_INFO:
        case M::LC_DYLD_INFO_ONLY:
            if (lc.cmdsize < sizeof infoStorage || !slice.read(at, infoStorage)) {
                error = "dyld info command cut short";
                return false;
            }
            info = &infoStorage;
            break;
        case M::LC_LOAD_DYLIB:
        case M::LC_LOAD_WEAK_DYLIB:
        case M::LC_REEXPORT_DYLIB:
        case M::LC_LAZY_LOAD_DYLIB:
        case M::LC_LOAD_UPWARD_DYLIB: {
            M::dylib_command d;
            if (lc.cmdsize < sizeof d || !slice.read(at, d) || d.dylib.name < sizeof d ||
                d.dylib.name >= lc.cmdsize) {
                error = "library command " + std::to_string(i) + " names no library inside it";
                return false;
            }
            const char* name = reinterpret_cast<const char*>(slice.data + at + d.dylib.name);
            // The length is bounded by the command's end, so a name without a NUL stops there. The
            // order matters: binds name libraries by ordinal from 1, so ordinal 1 is the first
            // entry here.
            plan.libraries.emplace_back(name, strnlen(name, lc.cmdsize - d.dylib.name));
            break;
        }
        case M::LC_DYLD_CHAINED_FIXUPS:
        case M::LC_DYLD_EXPORTS_TRIE: {
            M::linkedit_data_command d;
            // Checked while the command is in hand, because readChainedFixups forms its range from
            // these numbers without checking them again.
            if (lc.cmdsize < sizeof d || !slice.read(at, d) || !slice.has(d.dataoff, d.datasize)) {
                error = std::string(lc.cmd == M::LC_DYLD_CHAINED_FIXUPS ? "chained fixups" : "export trie") +
                        " lie past the end of the file";
                return false;
            }
            (lc.cmd == M::LC_DYLD_CHAINED_FIXUPS ? chainedFixups : exportsTrie) = d;
            break;
        }
        default:
            // Anything dyld must understand to load the file, and we do not.
            if (lc.cmd & M::LC_REQ_DYLD) {
                error = "load command " + hex(lc.cmd) + " is one the loader must know, and it does not";
                return false;
            }
            break;
        }
        at += lc.cmdsize;
    }
    // The image's extent, checked before anything the segments bound is
    // read: the fixups are held to its words.
    bool mapped = false;
    for (const MachOSegment& s : plan.segments) {
        if (s.vmsize == 0)
            continue;
        // The first mapped segment sets `low` outright; later ones can only lower it. Segments at
        // 0x0 to 0x4000 and 0x8000 to 0xC000 give an extent of 0xC000, the gap included.
        plan.low = mapped ? std::min(plan.low, s.vmaddr) : s.vmaddr;
        plan.high = std::max(plan.high, s.vmaddr + s.vmsize);
        mapped = true;
    }
    if (!mapped) {
        error = "no segments";
        return false;
    }
    if (plan.high - plan.low > kMaxImageSpan) {
        error = "segments spread over more than " + std::to_string(kMaxImageSpan >> 20) + " MiB";
        return false;
    }
    if (chainedFixups.cmd != 0) {
        // Dyld info beside chained fixups is accepted as long as its rebase, bind and lazy bind
        // streams are empty, for it may still carry the export trie.
        if (info != nullptr && (info->rebase_size | info->bind_size | info->lazy_bind_size) != 0) {
            error = "both chained fixups and dyld info's opcodes";
            return false;
        }
        if (!readChainedFixups(plan, slice, chainedFixups.dataoff, chainedFixups.datasize, error))
            return false;
    } else if (info == nullptr) {
        error = "no dyld info (LC_DYLD_INFO_ONLY) and no chained fixups";
        return false;
    }
    // A file with chained fixups alone gets zeroed info, so the range checks and opcode readers
    // below run as usual and find empty streams.
    if (info == nullptr) {
        infoStorage = M::dyld_info_command{};
        info = &infoStorage;
    }
    // A separate export trie command takes precedence over the range in dyld info. Only those two
    // fields change, and the opcode ranges stay.
    if (exportsTrie.cmd != 0) {
        infoStorage = *info;
        infoStorage.export_off = exportsTrie.dataoff;
        infoStorage.export_size = exportsTrie.datasize;
        info = &infoStorage;
    }
    struct Table {
        std::uint32_t offset, size;
        const char* name;
    };
    for (const Table& t : {Table{info->rebase_off, info->rebase_size, "rebases"},
                           Table{info->bind_off, info->bind_size, "binds"},
                           Table{info->weak_bind_off, info->weak_bind_size, "weak binds"},
                           Table{info->lazy_bind_off, info->lazy_bind_size, "lazy binds"},
                           Table{info->export_off, info->export_size, "export trie"}})
        if (t.size != 0 && !slice.has(t.offset, t.size)) {
            error = std::string(t.name) + " at " + hex(t.offset) + " lie past the end of the file";
            return false;
        }
    auto stream = [&](std::uint32_t offset, std::uint32_t length, const char* what) {
        // An empty table's offset was not checked above and may be anything, so its stream is
        // placed at the slice's start to avoid forming a pointer outside the file.
        const unsigned char* p = slice.data + (length != 0 ? offset : 0);
        return Stream{p, p + length, error, what};
    };
    // The fixups are kept in this order, and load applies them in it. Lazy binds are kept like
    // ordinary ones, so they are resolved at load and not on first call.
    if (!readRebases(plan, stream(info->rebase_off, info->rebase_size, "rebases")) ||
        !readBinds(plan, stream(info->bind_off, info->bind_size, "binds"), false, false) ||
        !readBinds(plan, stream(info->weak_bind_off, info->weak_bind_size, "weak binds"), false, true) ||
        !readBinds(plan, stream(info->lazy_bind_off, info->lazy_bind_size, "lazy binds"), true, false))
        return false;
    // resolve indexes plan.libraries with the ordinal less one and relies on this check. With two
    // libraries, ordinals 1 and 2 pass; zero and negative ones pass too, and resolve deals with
    // them.
    for (const MachOFixup& f : plan.fixups)
        if (f.bind && f.library > static_cast<int>(plan.libraries.size())) {
            error = std::string("binds ") + plan.symbolName(f) + " to library " + std::to_string(f.library) +
                    ", which the file does not load";
            return false;
        }
    if (info->export_size != 0 && !readExports(plan, slice.data + info->export_off, info->export_size, error))
        return false;
    // A missing entry point is not refused here; only one that exists has to lie in code, as the
    // simulator will call it.
    for (const char* entry : kEntryPoints) {
        std::uint64_t offset = 0;
        if (machOExport(plan, entry, offset) && !inCode(plan, plan.low + offset)) {
            error =
                std::string("entry point ") + entry + " at " + hex(offset) + " lies outside the image's code";
            return false;
        }
    }
    // Entries are 4 bytes for offsets and a pointer's width otherwise, so load can divide the size
    // without a remainder: 24 bytes of 64-bit pointers are three initializers.
    for (const MachOPlan::Initializers& init : plan.initializers)
        if (init.size % (init.offsets ? 4 : plan.is64 ? 8 : 4) != 0) {
            error = "initializers at " + hex(init.address) + " are not whole words";
            return false;
        }
    return true;
}

}  // namespace

bool machOExport(const MachOPlan& plan, const std::string& name, std::uint64_t& offset)
{
    // The trie was checked whole when read: every node inside it, none
    // reached twice, so this walk ends within as many steps as it has nodes.
    const auto* t = reinterpret_cast<const unsigned char*>(plan.exportTrie.data());
    const std::size_t size = plan.exportTrie.size();
    std::string ignored;
    // Counts the characters of `name` matched on the way down. Looking up "_XPluginStart" over
    // edges "_XPlugin" and "Start" takes it from 0 to 8 to 13, and the node reached then must be
    // an export. An empty trie never enters the loop and finds nothing.
    std::size_t matched = 0;
    std::uint64_t node = 0;
    while (node < size) {
        Stream in{t + node, t + size, ignored, "export trie"};
        std::uint64_t address = 0;
        bool terminal = false;
        if (!exportInfo(in, name, address, terminal))
            return false;
        // `offset` is written even when the node is no export, so it has meaning only if true is
        // returned.
        if (matched == name.size()) {
            offset = address;
            return terminal;
        }
        if (in.p == in.end)
            return false;
        const unsigned children = *in.p++;
        bool found = false;
        for (unsigned i = 0; i < children && !found; ++i) {
            const unsigned char* label = nullptr;
            std::size_t length = 0;
            std::uint64_t child = 0;
            if (!in.label(label, length) || !in.uleb(child))
                return false;
            // The length is compared before memcmp, which would otherwise read past the name. The
            // first edge that fits is taken and there is no going back to try another.
            if (length != 0 && length <= name.size() - matched &&
                std::memcmp(name.data() + matched, label, length) == 0) {
                matched += length;
                node = child;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return false;
}

std::map<std::string, std::uint64_t> machOExports(const MachOPlan& plan)
{
    // The result of the walk is ignored: a trie in a plan has already passed the same walk, and an
    // empty one leaves the map empty.
    std::map<std::string, std::uint64_t> out;
    std::string ignored;
    walkExports(plan.exportTrie, ignored, [&](const std::string& name, std::uint64_t address) {
        out[name] = address;
        return true;
    });
    return out;
}

// --- mapping --------------------------------------------------------------

namespace {

std::mutex gLoadedMutex;
// A multiset, because one path may be loaded more than once; each image adds one entry and removes
// one, so the path counts as loaded until the last of them is gone.
std::multiset<std::string> gLoaded;

// Reads a whole regular file, never waiting on what is no file.
bool readFile(const std::string& path, std::vector<unsigned char>& out, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asks about the open descriptor and not the path, so the file checked is the one read even if
    // the path is replaced meanwhile. O_NONBLOCK above lets the open return on a pipe with no
    // writer, which is then refused here.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        error = "not a regular file";
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        error = "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        // read may return less than asked for, so it goes on until the size fstat gave is reached,
        // and tries again after a signal. An end before that size is an error; bytes appended
        // since are left unread.
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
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

// Translates bit by bit, so a segment with no protections becomes PROT_NONE.
int protection(int vm)
{
    return ((vm & M::VM_PROT_READ) ? PROT_READ : 0) | ((vm & M::VM_PROT_WRITE) ? PROT_WRITE : 0) |
           ((vm & M::VM_PROT_EXECUTE) ? PROT_EXEC : 0);
}

// The sizes are compared first, since the subtraction would wrap for a string shorter than the
// tail.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

enum class Library { Xplm, LibSystem, CoreFoundation, Unknown };

// Frameworks are matched by the end of the path, as the part before it depends on where they are
// installed; the system library is matched by its full name. Any other name is Unknown, which
// resolve turns into a failure.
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
    // Mach-O puts an underscore before C names and dlsym does not want it, so "_XPLMDebugString"
    // is looked up as "XPLMDebugString". The prefix test keeps other symbols of the host process
    // from being found this way.
    if (symbol.size() < 2 || symbol[0] != '_' || symbol.compare(1, std::strlen(prefix), prefix) != 0)
        return nullptr;
    return dlsym(RTLD_DEFAULT, symbol.c_str() + 1);
}

void* resolve(const MachOPlan& plan, const MachOFixup& f, std::string& error)
{
    const std::string symbol = plan.symbolName(f);
    void* found = nullptr;
    // A flat lookup names no library, so each provider is asked in turn: the host's SDK functions,
    // then the system shims, then CoreFoundation's. Otherwise only the library the ordinal names
    // is asked, even if another has the symbol. Every null result comes with a message, which load
    // drops for weak imports.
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
    if (f.library <= 0) {
        error = "binds " + symbol + " to itself or the main program (ordinal " + std::to_string(f.library) +
                "), which a plug-in has no reason to";
        return nullptr;
    }
    // Ordinals start at 1. The test above rules out zero and below, and readSlice has ruled out
    // those past the list.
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
    // The eight stored bytes hold the chain's packed fields and not an address, so they are
    // replaced outright. The opcode rebases below find a plain address in place and add the slide
    // to it.
    if (f.chained) {
        const std::uint64_t v = f.target + slide;
        std::memcpy(at, &v, 8);
        return;
    }
    if (!f.bind) {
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
    // The addend is dropped as well, so code that tests a weak import against null sees a true
    // null and not a small offset.
    if (target == nullptr)
        value = 0;
    if (f.type == M::BIND_TYPE_POINTER && plan.is64) {
        std::memcpy(at, &value, 8);
    } else {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        // The field is relative to the byte after its own four: for a field at 0x4000 and a target
        // of 0x5000 it becomes 0x5000 - 0x4004 = 0xFFC.
        if (f.type == M::BIND_TYPE_TEXT_PCREL32)
            v -= static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at) + 4);
        std::memcpy(at, &v, 4);
    }
}

}  // namespace

std::unique_ptr<MachOImage> MachOImage::load(const std::string& path, std::string& error)
{
    std::vector<unsigned char> file;
    if (!readFile(path, file, error))
        return nullptr;
    // Made before anything is mapped, so any later return releases what has been done through the
    // destructor. The plan is read straight into the image, which needs it afterwards for
    // symbol().
    std::unique_ptr<MachOImage> image(new MachOImage());
    MachOPlan& plan = image->plan_;
    if (!readMachO(file.data(), file.size(), machOHostCpu(), plan, error))
        return nullptr;
    // The same slice again, to copy segments from.
    Bytes slice{nullptr, 0};
    // The result is not tested: readMachO has just made the same choice from the same bytes and
    // CPU.
    pickSlice(Bytes{file.data(), file.size()}, machOHostCpu(), slice, error);

    const std::uint64_t low = plan.low, high = plan.high;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages an extent of 0x5001 becomes 0x6000.
    const std::size_t span = static_cast<std::size_t>((high - low + page - 1) / page * page);
    // One reservation for the whole extent keeps the segments at the distances the file gives
    // them, which code that addresses data relative to itself depends on.
    void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        error = std::string("cannot reserve the image: ") + std::strerror(errno);
        return nullptr;
    }
    // From here the destructor will unmap the image and erase its path from gLoaded. The path must
    // therefore be entered before anything below can return, or the destructor would erase an
    // entry that is not there.
    image->base_ = static_cast<unsigned char*>(base);
    image->span_ = span;
    image->low_ = low;
    image->path_ = path;
    {
        std::lock_guard<std::mutex> lock(gLoadedMutex);
        gLoaded.insert(path);
    }
    unsigned char* const b = image->base_;
    // Writable while the fixups go in; each segment's own protections after.
    if (mprotect(b, span, PROT_READ | PROT_WRITE) != 0) {
        error = std::string("cannot map the image: ") + std::strerror(errno);
        return nullptr;
    }
    // Only the bytes from the file are copied; the rest of each segment stays zero, as fresh
    // anonymous memory is. A segment of 0x3000 with 0x1000 bytes in the file keeps 0x2000 zero
    // bytes.
    for (const MachOSegment& s : plan.segments)
        if (s.vmsize != 0)
            std::memcpy(b + (s.vmaddr - low), slice.data + s.fileoff, static_cast<std::size_t>(s.filesize));

    // The distance from the file's addresses to the real ones. It may wrap when the image lands
    // below `low`, and unsigned additions wrap back to the right address.
    const std::uint64_t slide = reinterpret_cast<std::uintptr_t>(b) - low;
    for (const MachOFixup& f : plan.fixups) {
        void* target = nullptr;
        if (f.bind) {
            std::string why;
            // Looked up once for a run and written to each of its places. A null result is
            // accepted only for a weak import, which then gets zero.
            target = resolve(plan, f, why);
            if (target == nullptr && !f.weakImport) {
                error = printable(why);
                return nullptr;
            }
        }
        for (std::uint64_t i = 0; i < f.count; ++i)
            applyFixup(plan, f, b + (f.address + i * f.stride - low), slide, target);
    }
    // The initializers, read while every segment is still readable, each
    // one checked to lie in the image's code before any is run.
    std::vector<std::uintptr_t> initializers;
    // Has to come after the fixups: pointer entries already hold final addresses, so the slide is
    // taken off again to test them in the file's layout. With a slide of 0x10000000, 0x10003F00 is
    // tested as 0x3F00. Offset entries are not rebased and count from `low`.
    for (const MachOPlan::Initializers& init : plan.initializers) {
        const unsigned char* at = b + (init.address - low);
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
                address = static_cast<std::uint64_t>(fn) - slide;
            }
            if (!inCode(plan, address)) {
                error = "initializer " + std::to_string(i) + " at " + hex(address) +
                        " lies outside the image's code";
                return nullptr;
            }
            initializers.push_back(reinterpret_cast<std::uintptr_t>(b) +
                                   static_cast<std::uintptr_t>(address - low));
        }
    }
    for (const MachOSegment& s : plan.segments) {
        if (s.vmsize == 0)
            continue;
        const std::size_t from = static_cast<std::size_t>(s.vmaddr - low);
        const std::size_t length = static_cast<std::size_t>((s.vmsize + page - 1) / page * page);
        // Rounding the last segment up to whole pages is cut at the end of the reservation, so the
        // call never touches memory that belongs to something else.
        if (mprotect(b + from, std::min(length, span - from), protection(s.prot)) != 0) {
            error = "cannot protect segment " + printable(s.name) + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    // Runs in the order the sections were listed, with every fixup and protection in place.
    // gLoadedMutex is not held here, so an initializer that leads back to loaded() does not
    // deadlock.
    for (std::uintptr_t fn : initializers)
        reinterpret_cast<void (*)()>(fn)();
    return image;
}

MachOImage::~MachOImage()
{
    // A load that failed before its reservation succeeded has nothing mapped and no path entered.
    if (base_ == nullptr)
        return;
    // Nothing of the plug-in runs here: its terminators would run after
    // XPluginStop, which the simulator never lets a plug-in do.
    munmap(base_, span_);
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    // Erases through an iterator to remove a single entry; erasing by value would also drop the
    // entries of other images loaded from the same path.
    gLoaded.erase(gLoaded.find(path_));
}

void* MachOImage::symbol(const std::string& name) const
{
    std::uint64_t offset = 0;
    // Takes the plain C name and adds the underscore the trie uses. The offset counts from `low`,
    // which lies at base_, so the sum is the real address, valid only while this image exists.
    if (!machOExport(plan_, "_" + name, offset))
        return nullptr;
    return base_ + offset;
}

bool MachOImage::loaded(const std::string& path)
{
    // Compares the strings exactly as they were given to load, so two spellings of one file's path
    // are different entries.
    std::lock_guard<std::mutex> lock(gLoadedMutex);
    return gLoaded.count(path) != 0;
}

}  // namespace zsim
