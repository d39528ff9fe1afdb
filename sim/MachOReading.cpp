// A slice read from a whole file and checked against it, before anything
// is mapped: its header, its load commands and segments, its fixups
// (sim/MachOFixups.cpp), its export trie and entry points.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

// LLVM's, used header-only.
#include <llvm/BinaryFormat/MachO.h>

#include "sim/MachOReading.h"

namespace zsim {

namespace M = llvm::MachO;
using namespace macho_loader;
using zlv::macho::Cursor;
using zlv::macho::Fault;
using zlv::macho::hex;

namespace {

// Apple's loader.h: a section of 32-bit initializer offsets from the
// image, which newer linkers make in place of pointers. LLVM 14's header
// predates it.
constexpr std::uint32_t kInitFuncOffsets = 0x16;
// What the simulator calls in a plug-in, as the export trie names it.
constexpr const char* kEntryPoints[] = {"_XPluginStart", "_XPluginStop", "_XPluginEnable", "_XPluginDisable",
                                        "_XPluginReceiveMessage"};

// Reverses the four bytes: 0xCAFEBABE becomes 0xBEBAFECA.
std::uint32_t swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Swaps the bytes within each half and exchanges the halves, so the low half ends up on top.
std::uint64_t swap64(std::uint64_t v)
{
    return (static_cast<std::uint64_t>(swap32(static_cast<std::uint32_t>(v))) << 32) |
           swap32(static_cast<std::uint32_t>(v >> 32));
}

// The export trie's numbers and names, never past its end; a failure
// names the trie.
struct Stream {
    // The unread part of the trie. exportInfo and walkExports also move its `p` directly, after
    // checking the bounds themselves.
    Cursor in;
    // Shared with the caller, so a Stream made over part of another reports into the same place.
    Error& error;

    bool fail(const std::string& why) { return error.fail("export trie: " + why); }
    bool uleb(std::uint64_t& out)
    {
        const Fault fault = in.uleb(out);
        return fault == Fault::none || fail(zlv::macho::describe(fault));
    }
    bool label(const unsigned char*& start, std::size_t& length)
    {
        const Fault fault = in.name(start, length);
        return fault == Fault::none || fail(zlv::macho::describe(fault));
    }
};

// A node's terminal information: a regular export's offset from the image.
bool exportInfo(Stream& s, const std::string& name, std::uint64_t& address, bool& terminal)
{
    // The length in bytes of the terminal information, which comes first in every node.
    std::uint64_t size = 0;
    if (!s.uleb(size))
        return false;
    // Zero length marks a node that only branches. `address` is then left as the caller set it,
    // and the stream already stands at the child count.
    terminal = size != 0;
    if (!terminal)
        return true;
    // Compared with the bytes left before any pointer is formed from it, so a huge size cannot
    // wrap past the end.
    if (size > static_cast<std::uint64_t>(s.in.end - s.in.p))
        return s.fail("export info past its end");
    // A stream of its own, ending where the information ends, so a number that runs on cannot take
    // bytes from the child list.
    Stream info{{s.in.p, s.in.p + size}, s.error};
    std::uint64_t flags = 0;
    if (!info.uleb(flags))
        return false;
    // These two kinds store something other than a single address after the flags, so reading on
    // would take the wrong number for an offset.
    if (flags & (M::EXPORT_SYMBOL_FLAGS_REEXPORT | M::EXPORT_SYMBOL_FLAGS_STUB_AND_RESOLVER))
        return s.fail(name + " is re-exported or resolved, which a plug-in's entry points never are");
    if ((flags & M::EXPORT_SYMBOL_FLAGS_KIND_MASK) != M::EXPORT_SYMBOL_FLAGS_KIND_REGULAR)
        return s.fail(name + " is not a regular export");
    if (!info.uleb(address))
        return false;
    // Moves on by the declared size, not to where the numbers ended, so extra bytes in the
    // information are skipped and the stream stands at the child count.
    s.in.p += size;
    return true;
}

// Walks the whole trie depth first, each node once: the name of the node
// in hand is one buffer, cut back to its parent's and lengthened by the
// edge's label, so the walk's time and memory are linear in the trie's size.
// `visit` sees each export's name and offset.
template <typename Visit>
bool walkExports(const std::string& trie, Error& error, Visit visit)
{
    const auto* t = reinterpret_cast<const unsigned char*>(trie.data());
    const std::size_t size = trie.size();
    // An edge still to be followed: the child's offset, how much of the name buffer belongs to its
    // parent, and the label to append. The label points into the trie and is not copied.
    struct Pending {
        std::uint64_t offset;
        std::size_t prefix;
        const unsigned char* label;
        std::size_t length;
    };
    // One flag for each byte offset at which a node could start, which limits the walk to as many
    // nodes as the trie has bytes.
    std::vector<bool> reached(size, false);
    // The root sits at offset 0 and has an empty name.
    std::vector<Pending> pending{{0, 0, nullptr, 0}};
    if (size != 0)
        reached[0] = true;
    std::string name;
    while (!pending.empty()) {
        const Pending node = pending.back();
        pending.pop_back();
        // The first `prefix` characters are still the parent's name, because only the parent's
        // other subtrees have been walked since this edge was pushed. After "_XPluginStop",
        // cutting to 8 and appending "Start" gives "_XPluginStart".
        name.resize(node.prefix);
        name.append(reinterpret_cast<const char*>(node.label), node.length);
        // An empty trie fails here at its root. readEntries does not walk one, and machOExports
        // simply returns an empty map.
        if (node.offset >= size)
            return error.fail("export trie: node at " + hex(node.offset) + " past its end");
        Stream s{{t + node.offset, t + size}, error};
        std::uint64_t address = 0;
        bool terminal = false;
        if (!exportInfo(s, name, address, terminal))
            return false;
        // A `visit` that returns false ends the walk, and it is then up to `visit` to have set the
        // error.
        if (terminal && !visit(name, address))
            return false;
        if (s.in.atEnd())
            return s.fail("node at " + hex(node.offset) + " has no child count");
        // The child count is a single byte, so a node has at most 255 edges.
        const unsigned children = *s.in.p++;
        for (unsigned i = 0; i < children; ++i) {
            const unsigned char* label = nullptr;
            std::size_t length = 0;
            std::uint64_t child = 0;
            if (!s.label(label, length) || !s.uleb(child))
                return false;
            // An empty label would give the child the same name as its parent. machOExport relies
            // on labels with some length to make progress through a name.
            if (length == 0)
                return s.fail("empty edge");
            if (child >= size)
                return error.fail("export trie: node at " + hex(child) + " past its end");
            // Offsets are marked when pushed, not when visited, so two edges to one node are
            // caught even while the first still waits. This also rules out loops, on which
            // machOExport would never finish.
            if (reached[child])
                return error.fail("export trie: node at " + hex(child) + " reached twice");
            reached[child] = true;
            // `name` holds this node's full name here, so its length is the prefix all the
            // children share.
            pending.push_back({child, name.size(), label, length});
        }
    }
    return true;
}

bool readExports(MachOPlan& plan, const unsigned char* trie, std::size_t size, Error& error)
{
    // The plan keeps its own copy because exports are looked up long after the file's buffer is
    // gone.
    plan.exportTrie.assign(reinterpret_cast<const char*>(trie), size);
    return walkExports(plan.exportTrie, error, [&](const std::string& name, std::uint64_t address) {
        // Exports are offsets from the lowest segment. Comparing with the extent first keeps
        // `plan.low + address` from wrapping; segmentAt then refuses an offset that falls in a gap
        // between segments.
        if (address > plan.high - plan.low || segmentAt(plan, plan.low + address, 1) == nullptr)
            return error.fail("export " + name + " lies outside every segment");
        return true;
    });
}

template <typename Segment, typename Section>
bool readSegment(const Span& slice, std::uint64_t at, std::uint32_t cmdsize, MachOPlan& plan, Error& error)
{
    // Both layouts, 32-bit and 64-bit, are read here under the same field names and widened to 64
    // bits in MachOSegment.
    Segment seg;
    // The command must be long enough for the fixed part, which also keeps `cmdsize - sizeof seg`
    // below from wrapping.
    if (cmdsize < sizeof seg || !slice.read(at, seg))
        return error.fail("segment command at " + hex(at) + " cut short");
    MachOSegment s;
    s.name = zlv::macho::name16(seg.segname);
    s.vmaddr = seg.vmaddr;
    s.vmsize = seg.vmsize;
    s.fileoff = seg.fileoff;
    s.filesize = seg.filesize;
    // The initial protections are the ones applied; the command's maximum protections are not
    // used.
    s.prot = static_cast<int>(seg.initprot);
    // A segment that maps nothing is numbered all the same, as the Mac's
    // loader numbers every segment command.
    if (!slice.has(s.fileoff, s.filesize))
        return error.fail("segment " + s.name + " lies past the end of the file");
    // With filesize no larger than vmsize, load's copy stays inside the segment. The last test
    // keeps vmaddr + vmsize from wrapping, which the overlap check and readExtent count on.
    if (s.filesize > s.vmsize ||
        (s.vmsize != 0 && (s.vmaddr % 4096 != 0 || s.vmsize > kMaxImageSpan ||
                           s.vmaddr > std::numeric_limits<std::uint64_t>::max() - s.vmsize)))
        return error.fail("segment " + s.name + " has an impossible size or place");
    if (s.prot & ~(M::VM_PROT_READ | M::VM_PROT_WRITE | M::VM_PROT_EXECUTE))
        return error.fail("segment " + s.name + " has unknown protections");
    // Ranges leave out their end, so segments at 0x1000-0x3000 and 0x3000-0x4000 touch without
    // overlapping. Empty segments overlap nothing.
    for (const MachOSegment& other : plan.segments)
        if (s.vmsize != 0 && other.vmsize != 0 && s.vmaddr < other.vmaddr + other.vmsize &&
            other.vmaddr < s.vmaddr + s.vmsize)
            return error.fail("segments " + other.name + " and " + s.name + " overlap");
    // Multiplied in 64 bits, so a large section count cannot wrap to a small size and pass.
    if (static_cast<std::uint64_t>(seg.nsects) * sizeof(Section) > cmdsize - sizeof seg)
        return error.fail("segment " + s.name + " lists sections past its command");
    for (std::uint32_t i = 0; i < seg.nsects; ++i) {
        Section sect;
        // The result needs no check: the test above keeps the section inside its command, and
        // readCommands has kept the command inside the slice.
        slice.read(at + sizeof seg + i * sizeof(Section), sect);
        // Written with subtractions so that no sum can wrap. In a segment at 0x1000 of size
        // 0x1000, a section at 0x1800 of size 0x900 fails, as 0x800 is more than 0x1000 - 0x900 =
        // 0x700.
        const bool inside =
            sect.addr >= s.vmaddr && sect.size <= s.vmsize && sect.addr - s.vmaddr <= s.vmsize - sect.size;
        // A section of instructions that reaches outside its segment is not an error, but it is
        // not listed either, so no initializer or entry point can be accepted on its account.
        if ((s.prot & M::VM_PROT_EXECUTE) && inside &&
            (sect.flags & (M::S_ATTR_PURE_INSTRUCTIONS | M::S_ATTR_SOME_INSTRUCTIONS)))
            plan.code.push_back({sect.addr, sect.size});
        // The type is only part of the flags word, which also holds the attribute bits tested
        // above.
        const std::uint32_t type = sect.flags & M::SECTION_TYPE;
        if (type != M::S_MOD_INIT_FUNC_POINTERS && type != kInitFuncOffsets)
            continue;
        // Initializers are held to a stricter rule than code, because readInitializers reads them
        // from the mapped image without checking bounds again.
        if (!inside)
            return error.fail("initializers outside segment " + s.name);
        if (!(s.prot & M::VM_PROT_READ))
            return error.fail("initializers in segment " + s.name + ", which is not readable");
        plan.initializers.push_back({sect.addr, sect.size, type == kInitFuncOffsets});
    }
    plan.segments.push_back(s);
    return true;
}

// What the load commands say besides the segments and libraries.
struct Commands {
    // Tells a file without dyld info from one whose tables are all empty; readFixups refuses the
    // first unless it has chained fixups.
    bool hasInfo = false;
    M::dyld_info_command info{};
    // A `cmd` of 0 means that the file has no such command.
    M::linkedit_data_command chainedFixups{0, 0, 0, 0}, exportsTrie{0, 0, 0, 0};
};

// The slice's header, checked for this CPU and a loadable file type.
bool readHeader(const Span& slice, std::uint32_t cpu, MachOPlan& plan, M::mach_header& header,
                std::uint64_t& headerSize, Error& error)
{
    std::uint32_t magic = 0;
    // The magic is compared in the host's byte order, so a slice in the other order is refused
    // here.
    if (!slice.read(0, magic) || (magic != M::MH_MAGIC && magic != M::MH_MAGIC_64))
        return error.fail("the slice has no Mach-O header");
    plan.is64 = magic == M::MH_MAGIC_64;
    headerSize = plan.is64 ? sizeof(M::mach_header_64) : sizeof(M::mach_header);
    // The 64-bit header is the 32-bit one with a reserved word added, so the common part is enough
    // for both. The full size is still checked, because the load commands start right after it.
    if (!slice.read(0, header) || !slice.has(0, headerSize))
        return error.fail("the slice's header is cut short");
    plan.cpu = header.cputype;
    // pickSlice hands over a thin file without looking at its CPU, so this is where one for
    // another CPU is refused. For a universal file it confirms what the table of slices claimed.
    if (header.cputype != cpu)
        return error.fail("no slice for this host's CPU (Mach-O CPU type " + hex(cpu) +
                          "): the file is for " + hex(header.cputype));
    if (header.filetype != M::MH_BUNDLE && header.filetype != M::MH_DYLIB)
        return error.fail("file type " + std::to_string(header.filetype) +
                          " is neither a bundle nor a library");
    // Once this holds, readCommands only has to keep each command inside the command area.
    if (!slice.has(headerSize, header.sizeofcmds))
        return error.fail("load commands run past the end of the file");
    return true;
}

// Load command `i`, at `at` and checked to lie inside the load commands.
bool readCommand(const Span& slice, std::uint64_t at, const M::load_command& lc, std::uint32_t i,
                 MachOPlan& plan, Commands& commands, Error& error)
{
    switch (lc.cmd) {
    case M::LC_SEGMENT_64:
        // The file's header decides the width of every segment command, since the fixups and
        // initializers are later read at that one width.
        if (!plan.is64 ||
            !readSegment<M::segment_command_64, M::section_64>(slice, at, lc.cmdsize, plan, error))
            return error.fail("a 64-bit segment in a 32-bit file");
        return true;
    case M::LC_SEGMENT:
        if (plan.is64 || !readSegment<M::segment_command, M::section>(slice, at, lc.cmdsize, plan, error))
            return error.fail("a 32-bit segment in a 64-bit file");
        return true;
    case M::LC_DYLD_INFO:
    case M::LC_DYLD_INFO_ONLY:
        if (lc.cmdsize < sizeof commands.info || !slice.read(at, commands.info))
            return error.fail("dyld info command cut short");
        commands.hasInfo = true;
        return true;
    case M::LC_LOAD_DYLIB:
    case M::LC_LOAD_WEAK_DYLIB:
    case M::LC_REEXPORT_DYLIB:
    case M::LC_LAZY_LOAD_DYLIB:
    case M::LC_LOAD_UPWARD_DYLIB: {
        // The name is given as an offset from the start of the command. It must lie past the fixed
        // fields and before the command's end. All five kinds of command add one entry, so
        // ordinals follow the order of the commands in the file.
        M::dylib_command d;
        if (lc.cmdsize < sizeof d || !slice.read(at, d) || d.dylib.name < sizeof d ||
            d.dylib.name >= lc.cmdsize)
            return error.fail("library command " + std::to_string(i) + " names no library inside it");
        const char* name = reinterpret_cast<const char*>(slice.data + at + d.dylib.name);
        // Takes the name up to its NUL or, if it has none, up to the end of the command.
        plan.libraries.emplace_back(name, strnlen(name, lc.cmdsize - d.dylib.name));
        return true;
    }
    case M::LC_DYLD_CHAINED_FIXUPS:
    case M::LC_DYLD_EXPORTS_TRIE: {
        M::linkedit_data_command d;
        // The data's range is checked here, before readFixups passes it on.
        if (lc.cmdsize < sizeof d || !slice.read(at, d) || !slice.has(d.dataoff, d.datasize))
            return error.fail(
                std::string(lc.cmd == M::LC_DYLD_CHAINED_FIXUPS ? "chained fixups" : "export trie") +
                " lie past the end of the file");
        (lc.cmd == M::LC_DYLD_CHAINED_FIXUPS ? commands.chainedFixups : commands.exportsTrie) = d;
        return true;
    }
    default:
        // Anything dyld must understand to load the file, and we do not.
        if (lc.cmd & M::LC_REQ_DYLD)
            return error.fail("load command " + hex(lc.cmd) +
                              " is one the loader must know, and it does not");
        // A command that is not marked as required is passed over whole, whatever it holds.
        return true;
    }
}

bool readCommands(const Span& slice, const M::mach_header& header, std::uint64_t headerSize, MachOPlan& plan,
                  Commands& commands, Error& error)
{
    // Offset of the next command. It never passes `end`, so `end - at` below cannot wrap.
    std::uint64_t at = headerSize;
    const std::uint64_t end = headerSize + header.sizeofcmds;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        M::load_command lc;
        // Room for the fixed part is checked before it is read, and its own size before it is
        // used. As cmdsize is at least the 8 bytes of that part, every round advances, and an
        // inflated `ncmds` fails once the command area is used up.
        if (end - at < sizeof lc || !slice.read(at, lc) || lc.cmdsize < sizeof lc || lc.cmdsize > end - at ||
            lc.cmdsize % 4 != 0)
            return error.fail("load command " + std::to_string(i) + " at " + hex(at) +
                              " lies outside the load commands");
        if (!readCommand(slice, at, lc, i, plan, commands, error))
            return false;
        at += lc.cmdsize;
    }
    return true;
}

// The image's extent, checked before anything the segments bound is
// read: the fixups are held to its words.
bool readExtent(MachOPlan& plan, Error& error)
{
    // Needed because `low` starts at 0, which would win every minimum; the first segment that maps
    // something sets it outright.
    bool mapped = false;
    for (const MachOSegment& s : plan.segments) {
        if (s.vmsize == 0)
            continue;
        plan.low = mapped ? std::min(plan.low, s.vmaddr) : s.vmaddr;
        // The sum cannot wrap, as readSegment refused any segment for which it would.
        plan.high = std::max(plan.high, s.vmaddr + s.vmsize);
        mapped = true;
    }
    if (!mapped)
        return error.fail("no segments");
    // The limit on each segment does not bound the gaps between them: two small segments far apart
    // would still ask for a huge reservation.
    if (plan.high - plan.low > kMaxImageSpan)
        return error.fail("segments spread over more than " + std::to_string(kMaxImageSpan >> 20) + " MiB");
    return true;
}

// The fixups, from the chained fixups or dyld info's streams, and the
// export trie's place; `info` is left holding the tables read.
bool readFixups(const Span& slice, const Commands& commands, MachOPlan& plan, M::dyld_info_command& info,
                Error& error)
{
    // Chained fixups and dyld info can appear together, as the latter may carry only an export
    // trie, but just one of them may supply the rebases and binds.
    if (commands.chainedFixups.cmd != 0) {
        if (commands.hasInfo &&
            (commands.info.rebase_size | commands.info.bind_size | commands.info.lazy_bind_size) != 0)
            return error.fail("both chained fixups and dyld info's opcodes");
        if (!readChainedFixups(plan, slice, commands.chainedFixups.dataoff, commands.chainedFixups.datasize,
                               error))
            return false;
    } else if (!commands.hasInfo) {
        return error.fail("no dyld info (LC_DYLD_INFO_ONLY) and no chained fixups");
    }
    // Without dyld info every table has size 0, so the readers below find nothing to do.
    info = commands.hasInfo ? commands.info : M::dyld_info_command{};
    // A separate export trie command takes the place of whatever trie dyld info names.
    if (commands.exportsTrie.cmd != 0) {
        info.export_off = commands.exportsTrie.dataoff;
        info.export_size = commands.exportsTrie.datasize;
    }
    struct Table {
        std::uint32_t offset, size;
        const char* name;
    };
    // All the tables are checked before any is read. One of size 0 is skipped, as its offset then
    // means nothing.
    for (const Table& t :
         {Table{info.rebase_off, info.rebase_size, "rebases"}, Table{info.bind_off, info.bind_size, "binds"},
          Table{info.weak_bind_off, info.weak_bind_size, "weak binds"},
          Table{info.lazy_bind_off, info.lazy_bind_size, "lazy binds"},
          Table{info.export_off, info.export_size, "export trie"}})
        if (t.size != 0 && !slice.has(t.offset, t.size))
            return error.fail(std::string(t.name) + " at " + hex(t.offset) + " lie past the end of the file");
    if (!readRebases(plan, slice, info.rebase_off, info.rebase_size, error) ||
        !readBinds(plan, slice, info.bind_off, info.bind_size, false, false, "binds", error) ||
        !readBinds(plan, slice, info.weak_bind_off, info.weak_bind_size, false, true, "weak binds", error) ||
        !readBinds(plan, slice, info.lazy_bind_off, info.lazy_bind_size, true, false, "lazy binds", error))
        return false;
    // Lets resolve index the libraries without checking. The count is cast to int because the
    // special ordinals are negative: compared as unsigned, a flat lookup's -2 would look like an
    // enormous ordinal. Such values pass here and are judged by resolve.
    for (const MachOFixup& f : plan.fixups)
        if (f.bind && f.library > static_cast<int>(plan.libraries.size()))
            return error.fail(std::string("binds ") + plan.symbolName(f) + " to library " +
                              std::to_string(f.library) + ", which the file does not load");
    return true;
}

// The export trie, the entry points in the image's code, the initializers
// whole words.
bool readEntries(const Span& slice, const M::dyld_info_command& info, MachOPlan& plan, Error& error)
{
    // The trie has to be checked first, as the lookups just below walk it without guarding against
    // loops.
    if (info.export_size != 0 && !readExports(plan, slice.data + info.export_off, info.export_size, error))
        return false;
    // A missing entry point is no error here; one that is present must lead to code, because it
    // will be called.
    for (const char* entry : kEntryPoints) {
        std::uint64_t offset = 0;
        if (machOExport(plan, entry, offset) && !inCode(plan, plan.low + offset))
            return error.fail(std::string("entry point ") + entry + " at " + hex(offset) +
                              " lies outside the image's code");
    }
    // readInitializers divides the size by the same width, and would silently drop a partial word
    // at the end.
    for (const MachOPlan::Initializers& init : plan.initializers)
        if (init.size % (init.offsets ? 4 : plan.is64 ? 8 : 4) != 0)
            return error.fail("initializers at " + hex(init.address) + " are not whole words");
    return true;
}

// Runs the steps in the order they depend on each other: the header gives the width for the
// commands, the commands give the segments, these the extent, and fixups and exports are held to
// all of it. The first failure stops the chain and leaves the plan partly filled.
bool readSlice(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan, Error& error)
{
    // Cleared first, since the steps append to the plan's lists and would otherwise add to those
    // of an earlier read.
    plan = MachOPlan{};
    Span slice;
    M::mach_header header;
    std::uint64_t headerSize = 0;
    Commands commands;
    M::dyld_info_command info{};
    return pickSlice(Span{data, size}, cpu, slice, error) &&
           readHeader(slice, cpu, plan, header, headerSize, error) &&
           readCommands(slice, header, headerSize, plan, commands, error) && readExtent(plan, error) &&
           readFixups(slice, commands, plan, info, error) && readEntries(slice, info, plan, error);
}

}  // namespace

namespace macho_loader {

// Finds the part of the file for `cpu`. The slice is a view into the file's bytes, not a copy, so
// it lasts only as long as they do.
bool pickSlice(const Span& file, std::uint32_t cpu, Span& slice, Error& error)
{
    std::uint32_t magic = 0;
    if (!file.read(0, magic))
        return error.fail("file too short for a Mach-O header");
    // A thin file is its own single slice. Its CPU is not compared here; readHeader does that.
    if (magic == M::MH_MAGIC || magic == M::MH_MAGIC_64) {
        slice = file;
        return true;
    }
    // Universal headers are big-endian, while the CPUs machOHostCpu knows are run little-endian,
    // so the magic shows up swapped and every field below is swapped before use.
    const bool fat64 = magic == swap32(M::FAT_MAGIC_64);
    if (magic != swap32(M::FAT_MAGIC) && !fat64)
        return error.fail("not a Mach-O file (magic " + hex(magic) + ")");
    M::fat_header header;
    file.read(0, header);
    const std::uint32_t count = swap32(header.nfat_arch);
    const std::uint64_t entry = fat64 ? sizeof(M::fat_arch_64) : sizeof(M::fat_arch);
    // `entry` is 64 bits wide, so even the largest possible count cannot make the product wrap.
    // This check covers all the table reads in the loop.
    if (!file.has(sizeof header, entry * count))
        return error.fail("universal header lists " + std::to_string(count) +
                          " slices past the end of the file");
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
        // The first entry of the right CPU type is taken; the subtype is not looked at.
        if (type != cpu)
            continue;
        // Only the chosen slice is checked, so a bad entry for some other CPU does not stop the
        // load.
        if (!file.has(offset, size))
            return error.fail("slice " + std::to_string(i) + " at " + hex(offset) +
                              " runs past the end of the file");
        // From here on, offsets count from the start of the slice, as those in its load commands
        // do.
        slice = Span{file.data + offset, static_cast<std::size_t>(size)};
        return true;
    }
    return error.fail("no slice for this host's CPU (Mach-O CPU type " + hex(cpu) + ")");
}

// `address` is in the file's terms, before any slide. A range at 0x1000 of size 0x200 holds 0x11FF
// but not 0x1200, and an empty one holds nothing.
bool inCode(const MachOPlan& plan, std::uint64_t address)
{
    for (const MachOPlan::Code& c : plan.code)
        if (address >= c.address && address - c.address < c.size)
            return true;
    return false;
}

// Makes text that may quote names from the file fit on one line: a newline becomes \x0a. Bytes
// from 0x80 up pass through, so UTF-8 stays readable.
std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned, since a plain char may be negative, which would fail the test against 0x20
    // and index outside `digits`.
    for (unsigned char c : text) {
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

}  // namespace macho_loader

// Looks at the magic alone. The universal magic also begins Java class files, so true does not
// mean that readMachO will accept the file.
bool isMachO(const unsigned char* head, std::size_t size)
{
    if (size < 4)
        return false;
    std::uint32_t magic;
    std::memcpy(&magic, head, 4);
    return magic == M::MH_MAGIC || magic == M::MH_MAGIC_64 || magic == swap32(M::FAT_MAGIC) ||
           magic == swap32(M::FAT_MAGIC_64);
}

std::uint32_t machOHostCpu()
{
#if defined(__x86_64__)
    return M::CPU_TYPE_X86_64;
#elif defined(__i386__)
    return M::CPU_TYPE_I386;
#elif defined(__aarch64__)
    return M::CPU_TYPE_ARM64;
#else
    // No CPU type is known for this host, so files for the CPUs above are refused with the usual
    // message about a missing slice.
    return 0;
#endif
}

bool readMachO(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan,
               std::string& error)
{
    Error e;
    const bool ok = readSlice(data, size, cpu, plan, e);
    // Makes sure that a failure never comes back with an empty message.
    if (!ok && e.what.empty())
        e.what = "unreadable";
    // Set on success as well, replacing what the caller had there. It is made printable because
    // segment, library and symbol names in it come straight from the file.
    error = printable(e.what);
    return ok;
}

// Follows the one path that spells `name`. `offset` means something only when the result is true,
// as a node that merely branches may also set it.
bool machOExport(const MachOPlan& plan, const std::string& name, std::uint64_t& offset)
{
    // The trie was checked whole when read: every node inside it, none
    // reached twice, so this walk ends within as many steps as it has nodes.
    const auto* t = reinterpret_cast<const unsigned char*>(plan.exportTrie.data());
    const std::size_t size = plan.exportTrie.size();
    Error ignored;
    // How many characters of `name` the edges so far have spelled. "_XPluginStart" might be
    // reached by "_XPlugin" (8) and then "Start" (13, the whole name).
    std::size_t matched = 0;
    std::uint64_t node = 0;
    while (node < size) {
        Stream s{{t + node, t + size}, ignored};
        std::uint64_t address = 0;
        bool terminal = false;
        if (!exportInfo(s, name, address, terminal))
            return false;
        // Tested before the children, since the name may end at a node that has further edges. If
        // that node exports nothing, the name is only a prefix of others and the answer is false.
        if (matched == name.size()) {
            offset = address;
            return terminal;
        }
        if (s.in.atEnd())
            return false;
        const unsigned children = *s.in.p++;
        bool found = false;
        for (unsigned i = 0; i < children && !found; ++i) {
            const unsigned char* label = nullptr;
            std::size_t length = 0;
            std::uint64_t child = 0;
            // The child's offset is read even for an edge that does not match, because the next
            // label starts right after it.
            if (!s.label(label, length) || !s.uleb(child))
                return false;
            // `matched` never exceeds the name's length, so the subtraction cannot wrap, and a
            // label longer than what is left is ruled out before memcmp reads it.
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

// Builds every name in full, which the lookup of a single export avoids.
std::map<std::string, std::uint64_t> machOExports(const MachOPlan& plan)
{
    std::map<std::string, std::uint64_t> out;
    Error ignored;
    // The result can be ignored: a trie in a plan that was read successfully has passed this same
    // walk, and an empty one leaves the map empty.
    walkExports(plan.exportTrie, ignored, [&](const std::string& name, std::uint64_t address) {
        // Should two nodes spell the same name, the one visited last stays.
        out[name] = address;
        return true;
    });
    return out;
}

}  // namespace zsim
