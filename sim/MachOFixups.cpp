// The fixups a slice asks for: dyld info's rebase and bind opcodes, or the
// chained fixups of macOS 11 and later, each checked against the image
// before it is kept.
#include <algorithm>
#include <vector>

// LLVM's, used header-only.
#include <llvm/BinaryFormat/MachO.h>

#include "macho/Opcodes.h"
#include "sim/MachOReading.h"

namespace zsim::macho_loader {

namespace M = llvm::MachO;
using zlv::macho::Bits;
using zlv::macho::Fault;
using zlv::macho::hex;
using zlv::macho::Opcode;
using zlv::macho::Step;
using zlv::macho::WalkEnd;

namespace {

// Opcodes of threaded binds (arm64e), which none of our linkers make.
constexpr std::uint8_t kBindOpcodeThreaded = 0xD0;

// Chained fixups, as Apple's mach-o/fixup-chains.h lays them out; LLVM 14's
// header names the load command but none of these.
namespace chained {
struct Header {
    std::uint32_t fixups_version, starts_offset, imports_offset, symbols_offset, imports_count,
        imports_format, symbols_format;
};
struct StartsInSegment {
    std::uint32_t size;
    std::uint16_t page_size, pointer_format;
    std::uint64_t segment_offset;
    std::uint32_t max_valid_pointer;
    std::uint16_t page_count;
};
static_assert(sizeof(Header) == 28 && sizeof(StartsInSegment) == 24, "fixup-chains.h's layout");
constexpr std::uint32_t kImport = 1, kImportAddend = 2, kImportAddend64 = 3;
constexpr std::uint16_t kPtr64 = 2, kPtr64Offset = 6;
constexpr std::uint16_t kPageStartNone = 0xFFFF;
}  // namespace chained

std::uint64_t fixupWidth(const MachOPlan& plan, int type)
{
    return type == M::REBASE_TYPE_POINTER && plan.is64 ? 8 : 4;
}

// Checks one fixup and its repeats before it is kept: a file can repeat a
// fixup without end, where a real one has at most one a pointer-sized word
// of the image, so no more are taken than the image has words. `what`
// names the stream in the message.
bool addFixup(MachOPlan& plan, const MachOFixup& fixup, const char* what, Error& error)
{
    const auto fail = [&](const std::string& why) { return error.fail(std::string(what) + ": " + why); };
    if (fixup.type < M::REBASE_TYPE_POINTER || fixup.type > M::REBASE_TYPE_TEXT_PCREL32)
        return fail("unknown fixup type " + std::to_string(fixup.type));
    if (fixup.bind && *plan.symbolName(fixup) == '\0')
        return fail("bind with no symbol");
    if (!fixup.bind && fixup.type == M::REBASE_TYPE_TEXT_PCREL32)
        return fail("unknown rebase type 3");
    if (fixup.count == 0)
        return true;
    const std::uint64_t words = (plan.high - plan.low) / (plan.is64 ? 8 : 4);
    if (fixup.count > words - std::min(words, plan.fixupWords))
        return fail("more fixups than the image has words");
    const std::uint64_t width = fixupWidth(plan, fixup.type);
    const MachOSegment* s = segmentAt(plan, fixup.address, width);
    if (s == nullptr)
        return fail("fixup at " + hex(fixup.address) + " outside every segment");
    if (!(s->prot & M::VM_PROT_READ))
        return fail("fixup at " + hex(fixup.address) + " in segment " + s->name + ", which is not readable");
    // The room after the first for the others, every one inside `s`.
    const std::uint64_t room = s->vmaddr + s->vmsize - width - fixup.address;
    if (fixup.stride != 0 && fixup.count - 1 > room / fixup.stride)
        return fail("fixups from " + hex(fixup.address) + " run past the end of segment " + s->name);
    plan.fixupWords += fixup.count;
    plan.fixups.push_back(fixup);
    return true;
}

// Where segment `index` plus `offset` lies, as the file places it.
bool segmentAddress(const MachOPlan& plan, std::uint64_t index, std::uint64_t offset, std::uint64_t& address,
                    const char* what, Error& error)
{
    if (index >= plan.segments.size())
        return error.fail(std::string(what) + ": segment " + std::to_string(index) + " does not exist");
    address = plan.segments[index].vmaddr + offset;
    return true;
}

// How a walk of stream `what` ended, as the loader reports it.
bool walked(const WalkEnd& end, const char* what, Error& error)
{
    if (end.fault == Fault::unknownOpcode)
        return error.fail(std::string(what) + ": unknown opcode " + hex(end.last.op));
    if (end.fault != Fault::none)
        return error.fail(std::string(what) + ": " + zlv::macho::describe(end.fault));
    return !end.failed;
}

}  // namespace

const MachOSegment* segmentAt(const MachOPlan& plan, std::uint64_t address, std::uint64_t length)
{
    for (const MachOSegment& s : plan.segments)
        if (address >= s.vmaddr && length <= s.vmsize && address - s.vmaddr <= s.vmsize - length)
            return &s;
    return nullptr;
}

bool readRebases(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size, Error& error)
{
    const char* const what = "rebases";
    const std::uint64_t pointer = plan.is64 ? 8 : 4;
    int type = 0;
    std::uint64_t address = 0;
    const auto rebase = [&](std::uint64_t times, std::uint64_t step) {
        MachOFixup f;
        f.address = address;
        f.type = type;
        f.count = times;
        f.stride = step;
        if (!addFixup(plan, f, what, error))
            return Step::fail;
        address += times * step;
        return Step::more;
    };
    const auto visit = [&](const Opcode& o) {
        switch (o.op) {
        case M::REBASE_OPCODE_DONE: return Step::stop;
        case M::REBASE_OPCODE_SET_TYPE_IMM: type = o.imm; break;
        case M::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
            if (!segmentAddress(plan, o.imm, o.a, address, what, error))
                return Step::fail;
            break;
        case M::REBASE_OPCODE_ADD_ADDR_ULEB: address += o.a; break;
        case M::REBASE_OPCODE_ADD_ADDR_IMM_SCALED: address += o.imm * pointer; break;
        case M::REBASE_OPCODE_DO_REBASE_IMM_TIMES: return rebase(o.imm, pointer);
        case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES: return rebase(o.a, pointer);
        case M::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB: return rebase(1, o.a + pointer);
        case M::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB: return rebase(o.a, o.b + pointer);
        }
        return Step::more;
    };
    return walked(zlv::macho::walkRebases(slice, size != 0 ? offset : 0, size, Bits::exact, visit), what,
                  error);
}

// Binds, lazy binds (a DONE ends one entry, not the stream) and weak binds
// share one encoding.
bool readBinds(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size, bool lazy,
               bool weak, const char* what, Error& error)
{
    const std::uint64_t pointer = plan.is64 ? 8 : 4;
    MachOFixup f;
    f.bind = true;
    f.type = M::BIND_TYPE_POINTER;
    const auto bind = [&](std::uint64_t times, std::uint64_t step) {
        f.count = times;
        f.stride = step;
        // A weak bind overrides a definition with another image's;
        // no other image here defines one, so the image's own stays.
        if (!weak && !addFixup(plan, f, what, error))
            return Step::fail;
        f.address += times * step;
        return Step::more;
    };
    const auto visit = [&](const Opcode& o) {
        switch (o.op) {
        case M::BIND_OPCODE_DONE: return lazy ? Step::more : Step::stop;
        case M::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM: f.library = o.imm; break;
        case M::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
            if (o.a > 0xFFFF) {
                error.fail(std::string(what) + ": library ordinal " + std::to_string(o.a) + " too large");
                return Step::fail;
            }
            f.library = static_cast<int>(o.a);
            break;
        case M::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
            f.library = o.imm == 0 ? 0 : static_cast<std::int8_t>(M::BIND_OPCODE_MASK | o.imm);
            break;
        case M::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
            f.symbol = static_cast<std::uint32_t>(plan.names.size());
            plan.names.append(reinterpret_cast<const char*>(o.name), o.nameLength);
            plan.names.push_back('\0');
            f.weakImport = (o.imm & M::BIND_SYMBOL_FLAGS_WEAK_IMPORT) != 0;
            break;
        case M::BIND_OPCODE_SET_TYPE_IMM: f.type = o.imm; break;
        case M::BIND_OPCODE_SET_ADDEND_SLEB: f.addend = o.addend; break;
        case M::BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
            if (!segmentAddress(plan, o.imm, o.a, f.address, what, error))
                return Step::fail;
            break;
        case M::BIND_OPCODE_ADD_ADDR_ULEB: f.address += o.a; break;
        case M::BIND_OPCODE_DO_BIND: return bind(1, pointer);
        case M::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB: return bind(1, o.a + pointer);
        case M::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED: return bind(1, o.imm * pointer + pointer);
        case M::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB: return bind(o.a, o.b + pointer);
        }
        return Step::more;
    };
    const WalkEnd end = zlv::macho::walkBinds(slice, size != 0 ? offset : 0, size, Bits::exact, visit);
    if (end.fault == Fault::unknownOpcode && end.last.op == kBindOpcodeThreaded)
        return error.fail(std::string(what) + ": threaded binds (arm64e) are not supported");
    return walked(end, what, error);
}

namespace {

// A chained bind's import: its library, whether weak, its addend, and
// where its name starts in the plan's names.
struct Import {
    int library;
    bool weak;
    std::int64_t addend;
    std::uint32_t name;
};

bool chainedFail(Error& error, const std::string& why)
{
    return error.fail("chained fixups: " + why);
}

// The header's imports, each checked to name a name inside the symbols.
bool readImports(MachOPlan& plan, const Span& data, const chained::Header& h, std::vector<Import>& imports,
                 Error& error)
{
    std::uint64_t importSize = 0;
    switch (h.imports_format) {
    case chained::kImport: importSize = 4; break;
    case chained::kImportAddend: importSize = 8; break;
    case chained::kImportAddend64: importSize = 16; break;
    default: return chainedFail(error, "unknown import format " + std::to_string(h.imports_format));
    }
    if (!data.has(h.imports_offset, importSize * h.imports_count) || h.symbols_offset > data.size)
        return chainedFail(error, "imports past the end");
    // The names, copied once: an import names its start in them, and ends
    // at a NUL at or after it.
    const std::uint32_t namesAt = static_cast<std::uint32_t>(plan.names.size());
    const unsigned char* symbols = data.data + h.symbols_offset;
    const std::size_t symbolsSize = data.size - h.symbols_offset;
    plan.names.append(reinterpret_cast<const char*>(symbols), symbolsSize);
    plan.names.push_back('\0');
    std::size_t lastNul = symbolsSize;
    for (std::size_t i = symbolsSize; i-- > 0;)
        if (symbols[i] == 0) {
            lastNul = i;
            break;
        }
    imports.reserve(h.imports_count);
    for (std::uint32_t i = 0; i < h.imports_count; ++i) {
        const std::uint64_t at = h.imports_offset + importSize * i;
        std::uint64_t nameOffset = 0;
        Import im{0, false, 0, 0};
        if (h.imports_format == chained::kImportAddend64) {
            std::uint64_t v = 0;
            data.read(at, v);
            data.read(at + 8, im.addend);
            im.library = static_cast<std::int16_t>(v & 0xFFFF);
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
            im.library = static_cast<std::int8_t>(v & 0xFF);
            im.weak = (v >> 8) & 1;
            nameOffset = v >> 9;
        }
        if (nameOffset >= symbolsSize)
            return chainedFail(error, "import " + std::to_string(i) + " named past the end");
        if (lastNul == symbolsSize || nameOffset > lastNul)
            return chainedFail(error, "import " + std::to_string(i) + "'s name runs past the end");
        im.name = namesAt + static_cast<std::uint32_t>(nameOffset);
        imports.push_back(im);
    }
    return true;
}

// What the chains of one segment share as they are read.
struct Chains {
    MachOPlan& plan;
    const Span& slice;
    const std::vector<Import>& imports;
    std::uint64_t count = 0;  // the pointers read so far, in every segment
};

// The chain from `in`, bytes into segment `seg`, pointer by pointer;
// `after` is where the chains read before it end.
bool readChain(Chains& chains, const MachOSegment& seg, std::uint16_t format, std::uint64_t in,
               std::uint64_t& after, Error& error)
{
    const Span& slice = chains.slice;
    for (;;) {
        if (in > seg.filesize || seg.filesize - in < 8 || !slice.has(seg.fileoff + in, 8))
            return chainedFail(error, "chain in segment " + seg.name + " runs past its bytes");
        std::uint64_t v = 0;
        slice.read(seg.fileoff + in, v);
        MachOFixup f;
        f.address = seg.vmaddr + in;
        f.type = M::REBASE_TYPE_POINTER;
        if (v >> 63) {
            const std::uint32_t ordinal = v & 0xFFFFFF;
            if (ordinal >= chains.imports.size())
                return chainedFail(error, "bind to import " + std::to_string(ordinal) + " of " +
                                              std::to_string(chains.imports.size()));
            const Import& im = chains.imports[ordinal];
            f.bind = true;
            f.library = im.library;
            f.weakImport = im.weak;
            f.symbol = im.name;
            f.addend = im.addend + static_cast<std::int64_t>((v >> 24) & 0xFF);
        } else {
            f.chained = true;
            const std::uint64_t target = v & 0xFFFFFFFFFull;
            f.target =
                (format == chained::kPtr64Offset ? chains.plan.low : 0) + target + (((v >> 36) & 0xFF) << 56);
        }
        if (++chains.count > slice.size / 8)
            return chainedFail(error, "more pointers in chains than the file has words");
        if (!addFixup(chains.plan, f, "chained fixups", error))
            return false;
        after = in + 8;
        const std::uint64_t next = (v >> 51) & 0xFFF;
        if (next == 0)
            return true;
        in += next * 4;
    }
}

// The chains of segment `i`, whose starts lie at `starts` in `data`.
bool readSegmentChains(Chains& chains, const Span& data, std::uint64_t starts, std::uint32_t i, Error& error)
{
    chained::StartsInSegment ss;
    if (!data.read(starts, ss) || !data.has(starts + 22, 2ull * ss.page_count))
        return chainedFail(error, "starts of segment " + std::to_string(i) + " past the end");
    if (ss.pointer_format != chained::kPtr64 && ss.pointer_format != chained::kPtr64Offset)
        return chainedFail(error,
                           "pointer format " + std::to_string(ss.pointer_format) + " is not supported");
    if (!chains.plan.is64 || ss.page_size == 0 || ss.page_size % 4 != 0)
        return chainedFail(error, "segment " + std::to_string(i) + " has an impossible page size");
    const MachOSegment& seg = chains.plan.segments[i];
    // Each page's chain starts past the pointers of the chains before
    // it: a pointer is fixed once, and the chains are read in time the
    // segment's bytes bound.
    std::uint64_t after = 0;
    for (std::uint32_t page = 0; page < ss.page_count; ++page) {
        std::uint16_t start = 0;
        data.read(starts + 22 + 2ull * page, start);
        if (start == chained::kPageStartNone)
            continue;
        const std::uint64_t in = static_cast<std::uint64_t>(page) * ss.page_size + start;
        if (in < after)
            return chainedFail(error, "the chain of page " + std::to_string(page) + " of segment " +
                                          seg.name + " starts inside the chain before it");
        if (!readChain(chains, seg, ss.pointer_format, in, after, error))
            return false;
    }
    return true;
}

}  // namespace

bool readChainedFixups(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size,
                       Error& error)
{
    const Span data{slice.data + offset, size};
    chained::Header h;
    if (!data.read(0, h))
        return chainedFail(error, "header cut short");
    if (h.fixups_version != 0)
        return chainedFail(error, "unknown version " + std::to_string(h.fixups_version));
    if (h.symbols_format != 0)
        return chainedFail(error, "compressed symbol names are not supported");
    std::vector<Import> imports;
    if (!readImports(plan, data, h, imports, error))
        return false;
    std::uint32_t segCount = 0;
    if (!data.read(h.starts_offset, segCount) || !data.has(h.starts_offset + 4, 4ull * segCount))
        return chainedFail(error, "segment starts past the end");
    if (segCount > plan.segments.size())
        return chainedFail(error, "starts for " + std::to_string(segCount) + " segments, the file has " +
                                      std::to_string(plan.segments.size()));
    Chains chains{plan, slice, imports};
    for (std::uint32_t i = 0; i < segCount; ++i) {
        std::uint32_t segInfo = 0;
        data.read(h.starts_offset + 4 + 4ull * i, segInfo);
        if (segInfo != 0 &&
            !readSegmentChains(chains, data, static_cast<std::uint64_t>(h.starts_offset) + segInfo, i, error))
            return false;
    }
    return true;
}

}  // namespace zsim::macho_loader
