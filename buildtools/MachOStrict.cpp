/*
 * Checks a 32-bit Mach-O image held in memory and returns the faults found as lines of text,
 * changing nothing in it. A first pass over the load commands copies segments, sections and table
 * locations into a Checker and gives up at the first command that cannot be read. The later passes
 * work from those copies and collect their findings without stopping at one. Their order matters:
 * the segment pass finds the segments that the layout and table checks measure against, and the
 * text relocation pass decodes the rebase stream into addresses that the stub check then looks up.
 */
#include "buildtools/MachOStrict.h"

#include "macho/Opcodes.h"

#include <llvm/BinaryFormat/MachO.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace zlv::strict {

namespace MachO = llvm::MachO;

namespace {

using zlv::macho::hex;
using zlv::macho::name16;

// Copies the bytes out because a structure may start at an offset its type is not aligned for.
// There is no bounds check here: the caller must have made sure that offset + sizeof(T) lies
// within bytes. Fields come out in the host's byte order.
template <typename T>
T Read(const Bytes& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

struct Segment {
    MachO::segment_command command;
    std::vector<MachO::section> sections;
    std::string name;
};

// A piece of the file: [offset, offset + size).
struct Range {
    // Both fields are 64 bits wide although the file holds 32-bit values, so end() cannot wrap:
    // offset 0xfffff000 with size 0x2000 ends at 0x100001000, not at 0x1000.
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t end() const { return offset + size; }
};

// Ranges that merely touch do not overlap: [0x1000, 0x2000) and [0x2000, 0x3000) pass. An empty
// range overlaps nothing, wherever its offset points.
bool Overlap(const Range& a, const Range& b)
{
    return a.size != 0 && b.size != 0 && a.offset < b.end() && b.offset < a.end();
}

const std::uint32_t kRwx = MachO::VM_PROT_READ | MachO::VM_PROT_WRITE | MachO::VM_PROT_EXECUTE;

// The addresses a rebase stream rebases, walked as the loader walks it;
// false when it cannot be walked.
bool Rebases(const Bytes& image, Range stream, const std::vector<Segment>& segments,
             std::vector<std::uint64_t>& addresses)
{
    using zlv::macho::Step;
    std::uint64_t address = 0;
    // Records a run of addresses and leaves address one step past the last of them, where the next
    // opcode goes on. Three times with step 4 from 0x1000 records 0x1000, 0x1004 and 0x1008 and
    // leaves 0x100c.
    const auto rebase = [&](std::uint64_t times, std::uint64_t step) {
        // No image has more rebases than words; a stream that says so is bad.
        if (times > image.size() / 4 - addresses.size()) {
            // The subtraction in the test cannot go below zero, since each accepted run keeps the
            // count within image.size() / 4. A 4096-byte image allows 1024 addresses in all, which
            // also bounds the memory that a huge repeat count could claim.
            return Step::fail;
        }
        for (std::uint64_t i = 0; i < times; ++i, address += step) {
            addresses.push_back(address);
        }
        return Step::more;
    };
    const auto visit = [&](const zlv::macho::Opcode& op) {
        switch (op.op) {
        case MachO::REBASE_OPCODE_DONE: return Step::stop;
        case MachO::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
            // The immediate indexes the segments in load command order, the order in which
            // readCommand appended them.
            if (op.imm >= segments.size()) {
                return Step::fail;
            }
            address = segments[op.imm].command.vmaddr + op.a;
            break;
        case MachO::REBASE_OPCODE_ADD_ADDR_ULEB: address += op.a; break;
        case MachO::REBASE_OPCODE_ADD_ADDR_IMM_SCALED: address += op.imm * 4u; break;
        case MachO::REBASE_OPCODE_DO_REBASE_IMM_TIMES: return rebase(op.imm, 4);
        case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES: return rebase(op.a, 4);
        // The 4 is the word just rebased, which the operand does not include: operand 8 at 0x1000
        // records 0x1000 and leaves 0x100c.
        case MachO::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB: return rebase(1, op.a + 4);
        // The second operand is the gap between words, so the step is the gap plus the word: two
        // times with a gap of 4 from 0x1000 records 0x1000 and 0x1008 and leaves 0x1010.
        case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB: return rebase(op.a, op.b + 4);
        default: break;  // the type, which every address here shares
        }
        return Step::more;
    };
    return zlv::macho::walkRebases(zlv::macho::Span{image.data(), image.size()}, stream.offset, stream.size,
                                   zlv::macho::Bits::dropped, visit)
        .ok();
}

// The checks over one image, in the order their lines are printed.
class Checker {
public:
    explicit Checker(const Bytes& image) : image(image) {}

    // One line for each finding, in the order the checks ran. It stays empty when readCommands
    // fails, as the reason then goes into fatal.
    std::vector<std::string> faults;
    // Why the image could not be read at all, when it could not.
    std::string fatal;

    // Fills the private fields from the load commands; it must succeed before any of the checks is
    // called. On false, fatal holds the reason.
    bool readCommands()
    {
        // Read does not check bounds, so the length has to be tested before the header is copied.
        if (image.size() < sizeof(MachO::mach_header)) {
            return stop("not a 32-bit Mach-O file: too short for its header");
        }
        header = Read<MachO::mach_header>(image, 0);
        // 64-bit files, universal files and files in the other byte order start with different
        // magic numbers and are refused here.
        if (header.magic != MachO::MH_MAGIC) {
            return stop("not a 32-bit Mach-O file");
        }
        commandsEnd = sizeof header + std::uint64_t(header.sizeofcmds);
        if (commandsEnd > image.size()) {
            return stop("its load commands run past the end of the file");
        }
        std::uint64_t at = sizeof header;
        for (std::uint32_t i = 0; i < header.ncmds; ++i) {
            // The subtraction cannot wrap: at starts no higher than commandsEnd, and it grows by a
            // cmdsize already checked against the bytes left.
            if (commandsEnd - at < sizeof(MachO::load_command)) {
                return stop("load command " + std::to_string(i) + " runs past the others' end");
            }
            const auto command = Read<MachO::load_command>(image, at);
            // The lower bound also keeps the walk moving, since a cmdsize of 0 would read the same
            // command again. With 40 bytes left, a cmdsize of 44 is refused and one of 40 is the
            // last that fits.
            if (command.cmdsize < sizeof command || command.cmdsize % 4 != 0 ||
                command.cmdsize > commandsEnd - at) {
                return stop("load command " + std::to_string(i) + " has a bad size");
            }
            if (!readCommand(command, at)) {
                return false;
            }
            at += command.cmdsize;
        }
        return true;
    }

    // Besides reporting, this sets text, linkedit and linkedits, so it has to run before
    // checkTextAndLinkedit, checkInfoStreams and checkSymbolTables.
    void checkSegments()
    {
        // Each segment.
        for (const Segment& segment : segments) {
            const MachO::segment_command& c = segment.command;
            const std::string& name = segment.name;
            if (c.filesize > c.vmsize) {
                dyld("segment " + name + " has a filesize greater than its vmsize");
            }
            if ((c.initprot & ~kRwx) != 0 || (c.maxprot & ~kRwx) != 0) {
                dyld("segment " + name + " has protections other than read, write and execute");
            }
            if (c.initprot == 0 && (c.filesize != 0 || c.vmsize != 0)) {
                dyld("segment " + name + " has no access but holds file or memory");
            }
            if (c.initprot != 0 && (c.initprot & MachO::VM_PROT_READ) == 0) {
                dyld("segment " + name + " is mapped but not readable");
            }
            if ((c.initprot & MachO::VM_PROT_EXECUTE) != 0 && c.vmsize != c.filesize) {
                dyld("executable segment " + name + " has a vmsize other than its filesize");
            }
            if (std::uint64_t(c.fileoff) + c.filesize > image.size()) {
                dyld("segment " + name + " maps bytes past the end of the file");
            }
            for (const MachO::section& s : segment.sections) {
                const std::string where = name16(s.segname) + "," + name16(s.sectname);
                // Zero-fill sections take up memory but no bytes of the file, so their file offset
                // is not looked at below.
                const bool zeroFill = (s.flags & MachO::SECTION_TYPE) == MachO::S_ZEROFILL ||
                                      (s.flags & MachO::SECTION_TYPE) == MachO::S_GB_ZEROFILL;
                // A section may end exactly where its segment does: in a segment of 0x1000 bytes
                // at 0x1000, a section at 0x1f00 may hold 0x100 bytes but not 0x104.
                const bool inMemory = s.addr >= c.vmaddr &&
                                      std::uint64_t(s.addr) + s.size <= std::uint64_t(c.vmaddr) + c.vmsize;
                const bool inFile = zeroFill || s.size == 0 ||
                                    (s.offset >= c.fileoff && std::uint64_t(s.offset) + s.size <=
                                                                  std::uint64_t(c.fileoff) + c.filesize);
                if (!inMemory || !inFile) {
                    dyld("section " + where + " lies outside its segment " + name);
                }
            }
            // The segment is recognised by what it maps, not by its name. Should two qualify, the
            // later one is kept, and checkTextAndLinkedit reports the pair as overlapping in the
            // file.
            if (c.fileoff == 0 && c.filesize != 0) {
                text = &segment;
            }
            if (name == "__LINKEDIT") {
                ++linkedits;
                linkedit = &segment;
            }
        }
    }

    // The segment that maps the file's start, __LINKEDIT, and their overlaps.
    void checkTextAndLinkedit()
    {
        if (text == nullptr) {
            dyld("no segment maps the start of the file");
        } else {
            // This segment starts at file offset 0, so its filesize can be compared directly with
            // commandsEnd, which is an offset in the file.
            if (text->command.filesize < commandsEnd) {
                dyld("segment " + text->name +
                     ", which maps the start of the file, does not map all load commands");
            }
            if ((text->command.initprot & MachO::VM_PROT_READ) == 0) {
                dyld("segment " + text->name + ", which maps the start of the file, is not readable");
            }
            if ((text->command.initprot & MachO::VM_PROT_WRITE) != 0) {
                dyld("segment " + text->name + " maps the start of the file but is writable");
            }
        }
        if (linkedits != 1) {
            dyld(std::to_string(linkedits) + " __LINKEDIT segments, not one");
        }
        // With no such segment the count above has already been reported, and there is nothing
        // more to compare. With several, the last one is examined.
        if (linkedit != nullptr) {
            if (linkedit->command.initprot != MachO::VM_PROT_READ) {
                dyld("__LINKEDIT is not read-only");
            }
            if (linkedit->command.fileoff == 0) {
                dyld("__LINKEDIT has file offset 0");
            }
            // Memory and file order both count. The comparison is strict, so a segment without
            // file bytes may share the file offset of __LINKEDIT. One offender is enough, hence
            // the break.
            for (const Segment& segment : segments) {
                if (&segment != linkedit && (segment.command.vmaddr > linkedit->command.vmaddr ||
                                             segment.command.fileoff > linkedit->command.fileoff)) {
                    dyld("__LINKEDIT is not the last segment (" + segment.name + " follows it)");
                    break;
                }
            }
        }
        // Starting b after a compares each pair once and never a segment with itself. A segment
        // that reserves memory but has no file bytes can clash in memory only, because Overlap
        // ignores empty ranges.
        for (std::size_t a = 0; a < segments.size(); ++a) {
            for (std::size_t b = a + 1; b < segments.size(); ++b) {
                const auto& x = segments[a].command;
                const auto& y = segments[b].command;
                if (Overlap({x.vmaddr, x.vmsize}, {y.vmaddr, y.vmsize})) {
                    dyld("segments " + segments[a].name + " and " + segments[b].name + " overlap in memory");
                }
                if (Overlap({x.fileoff, x.filesize}, {y.fileoff, y.filesize})) {
                    dyld("segments " + segments[a].name + " and " + segments[b].name +
                         " overlap in the file");
                }
            }
        }
    }

    void checkInfoStreams()
    {
        // The dyld info streams, in the loader's order, in __LINKEDIT.
        if (info) {
            struct Stream {
                const char* name;
                Range range;
            };
            // The order of this array is the order the streams are required to have in the file;
            // the loop below depends on it.
            const Stream streams[] = {{"rebase", {info->rebase_off, info->rebase_size}},
                                      {"bind", {info->bind_off, info->bind_size}},
                                      {"weak bind", {info->weak_bind_off, info->weak_bind_size}},
                                      {"lazy bind", {info->lazy_bind_off, info->lazy_bind_size}},
                                      {"export", {info->export_off, info->export_size}}};
            // The last stream that was not empty. Empty ones are passed over, so their offsets,
            // often 0, neither fail a check nor become the reference for the next stream.
            const Stream* before = nullptr;
            for (const Stream& stream : streams) {
                if (stream.range.size == 0) {
                    continue;
                }
                if (!inLinkedit(stream.range)) {
                    dyld(std::string("the ") + stream.name + " info lies outside __LINKEDIT");
                }
                // Streams may touch or leave a gap: after a rebase stream of 0x10 bytes at 0x3000,
                // the bind stream may start at 0x3010 or later, but not at 0x300c.
                if (before != nullptr && stream.range.offset < before->range.end()) {
                    dyld(std::string("the ") + stream.name + " info does not start after the " +
                         before->name + " info");
                }
                before = &stream;
            }
        }
    }

    void checkSymbolTables()
    {
        // The symbol table, its strings and the indirect symbols.
        if (symtab) {
            // The table size is computed in 64 bits, so a huge nsyms cannot wrap to a small size
            // that would pass. One entry is 12 bytes, so 100 symbols take 1200.
            const Range symbols{symtab->symoff, std::uint64_t(symtab->nsyms) * sizeof(MachO::nlist)};
            const Range strings{symtab->stroff, symtab->strsize};
            if (symbols.size != 0 && !inLinkedit(symbols)) {
                dyld("the symbol table lies outside __LINKEDIT");
            }
            if (strings.size != 0 && !inLinkedit(strings)) {
                dyld("the string table lies outside __LINKEDIT");
            }
            if (Overlap(symbols, strings)) {
                dyld("the symbol table and the string table overlap");
            }
            if (dysymtab) {
                const Range indirect{dysymtab->indirectsymoff, std::uint64_t(dysymtab->nindirectsyms) * 4};
                if (indirect.size != 0 && !inLinkedit(indirect)) {
                    dyld("the indirect symbol table lies outside __LINKEDIT");
                }
                if (Overlap(indirect, symbols) || Overlap(indirect, strings)) {
                    dyld("the indirect symbol table overlaps the symbol or string table");
                }
                struct Count {
                    const char* name;
                    std::uint64_t first, count;
                };
                // Each group is a run of indexes into the symbol table and may end exactly at its
                // end: with 10 symbols, a group of 3 starting at 7 fits and one of 4 does not.
                for (const Count& c : {Count{"local", dysymtab->ilocalsym, dysymtab->nlocalsym},
                                       Count{"external", dysymtab->iextdefsym, dysymtab->nextdefsym},
                                       Count{"undefined", dysymtab->iundefsym, dysymtab->nundefsym}}) {
                    if (c.first + c.count > symtab->nsyms) {
                        dyld(std::string("the ") + c.name + " symbols run past the symbol count");
                    }
                }
            }
        } else if (dysymtab) {
            dyld("an LC_DYSYMTAB without an LC_SYMTAB");
        }
    }

    // Fills rebased, which checkLinkerWrites needs afterwards. A stream that runs past the end of
    // the file is not walked at all; either checkInfoStreams finds it outside __LINKEDIT, or
    // checkSegments finds __LINKEDIT itself running past the end.
    void checkTextRelocations()
    {
        // Text relocations: rebases inside an executable segment, taken only in
        // a section the loader is told of by S_ATTR_LOC_RELOC.
        if (info && info->rebase_size != 0 &&
            std::uint64_t(info->rebase_off) + info->rebase_size <= image.size() &&
            !Rebases(image, {info->rebase_off, info->rebase_size}, segments, rebased)) {
            // Addresses decoded before the failure stay in rebased, so the checks that follow
            // still work on that part.
            dyld("the rebase info cannot be read");
        }
        // One line a section: where its first unmarked text relocation is, and
        // how many it has.
        std::vector<std::pair<std::string, std::pair<std::uint64_t, std::size_t>>> unmarked;
        for (std::uint64_t address : rebased) {
            for (const Segment& segment : segments) {
                const MachO::segment_command& c = segment.command;
                // Comparing with vmaddr first keeps the subtraction from wrapping. Addresses in
                // segments that are not executable, such as ordinary data pointers, need no mark
                // and are passed over.
                if (address < c.vmaddr || address - c.vmaddr >= c.vmsize ||
                    (c.initprot & MachO::VM_PROT_EXECUTE) == 0) {
                    continue;
                }
                const auto holder = std::find_if(
                    segment.sections.begin(), segment.sections.end(),
                    [&](const MachO::section& s) { return address >= s.addr && address - s.addr < s.size; });
                // An address in the segment but in none of its sections has no section flag to
                // permit it, so it is counted under the segment's name.
                if (holder == segment.sections.end() || (holder->flags & MachO::S_ATTR_LOC_RELOC) == 0) {
                    const std::string where = holder == segment.sections.end()
                                                  ? segment.name
                                                  : name16(holder->segname) + "," + name16(holder->sectname);
                    // Grouping by name keeps the output short: unmarked rebases at 0x1002, 0x1008
                    // and 0x100e in one section give a single line with the count 3 and the
                    // address 0x1002. "First" means first in the stream, which need not be the
                    // lowest address.
                    const auto known = std::find_if(unmarked.begin(), unmarked.end(),
                                                    [&](const auto& entry) { return entry.first == where; });
                    if (known == unmarked.end()) {
                        unmarked.push_back({where, {address, 1}});
                    } else {
                        ++known->second.second;
                    }
                }
            }
        }
        for (const auto& [where, first] : unmarked) {
            dyld(std::to_string(first.second) + " text relocations in " + where + " (the first at " +
                 hex(first.first) + "), which does not carry S_ATTR_LOC_RELOC");
        }
    }

    // Must follow checkTextRelocations: with rebased still empty, each absolute stub would be
    // reported.
    void checkLinkerWrites()
    {
        // What Apple's linker writes into every file: an identity, libSystem
        // by name, and a rebase for each absolute operand of an i386 stub
        // ("jmp *ADDR"), without which the stub jumps through an unslid address.
        if (!uuid) {
            link("no LC_UUID");
        }
        if (!libSystem) {
            link("no LC_LOAD_DYLIB of /usr/lib/libSystem.B.dylib");
        }
        std::size_t unrebased = 0;
        std::uint64_t first = 0;
        for (const Segment& segment : segments) {
            for (const MachO::section& s : segment.sections) {
                // For a section of symbol stubs, reserved2 is the size of one stub. Six bytes fit
                // the absolute jump: ff 25 and a 4-byte address. Stubs of other sizes are skipped,
                // as are sections whose bytes run past the end of the file, which the indexing
                // below could not read.
                if ((s.flags & MachO::SECTION_TYPE) != MachO::S_SYMBOL_STUBS || s.reserved2 != 6 ||
                    std::uint64_t(s.offset) + s.size > image.size()) {
                    continue;
                }
                // Bytes left over at the end that do not make a whole stub are ignored: a size of
                // 20 gives stubs at 0, 6 and 12.
                for (std::uint32_t stub = 0; stub + 6 <= s.size; stub += 6) {
                    // The address follows the two opcode bytes, and that word is what a rebase
                    // must name: for the second stub of a section at 0x1000, which starts at
                    // 0x1006, the operand is at 0x1008.
                    const std::uint64_t operand = std::uint64_t(s.addr) + stub + 2;
                    // The increment comes last in the condition, so it runs only for a stub that
                    // failed the lookup. It counts them all, while the body runs just for the
                    // first.
                    if (image[s.offset + stub] == 0xff && image[s.offset + stub + 1] == 0x25 &&
                        std::find(rebased.begin(), rebased.end(), operand) == rebased.end() &&
                        unrebased++ == 0) {
                        first = s.addr + stub;
                    }
                }
            }
        }
        if (unrebased != 0) {
            link(std::to_string(unrebased) +
                 " stubs jump through an absolute address that is not rebased (the first at " + hex(first) +
                 ")");
        }
    }

private:
    // A reference, not a copy: the image must outlive the Checker.
    const Bytes& image;
    MachO::mach_header header{};
    std::uint64_t commandsEnd = 0;
    std::vector<Segment> segments;
    // An empty optional means that the command was absent. If a command occurs twice, the later
    // one replaces the earlier.
    std::optional<MachO::dyld_info_command> info;
    std::optional<MachO::symtab_command> symtab;
    std::optional<MachO::dysymtab_command> dysymtab;
    bool uuid = false, libSystem = false;
    // Both this and linkedit point into segments, so nothing may be added to that vector once
    // checkSegments has run.
    const Segment* text = nullptr;
    const Segment* linkedit = nullptr;
    int linkedits = 0;
    std::vector<std::uint64_t> rebased;

    void dyld(const std::string& what) { faults.push_back("dyld: " + what); }
    void link(const std::string& what) { faults.push_back("link: " + what); }
    // Returns false so that a reader can record the reason and give up in one statement.
    bool stop(const std::string& why)
    {
        fatal = why;
        return false;
    }
    // False for any range when there is no __LINKEDIT. Callers leave out empty ranges first,
    // because an absent table with offset 0 would otherwise be reported as lying outside.
    bool inLinkedit(const Range& r) const
    {
        return linkedit != nullptr && r.offset >= linkedit->command.fileoff &&
               r.end() <= std::uint64_t(linkedit->command.fileoff) + linkedit->command.filesize;
    }

    // Load command `command`, at `at`, its size checked.
    bool readCommand(const MachO::load_command& command, std::uint64_t at)
    {
        // readCommands has only made sure that the command holds its 8-byte common header and ends
        // within the load commands, so each case must check for its own larger structure before
        // reading it.
        const auto fits = [&](std::size_t size) { return command.cmdsize >= size; };
        switch (command.cmd) {
        case MachO::LC_SEGMENT: {
            if (!fits(sizeof(MachO::segment_command))) {
                return stop("a segment command too short");
            }
            Segment segment{Read<MachO::segment_command>(image, at), {}, {}};
            segment.name = name16(segment.command.segname);
            // The size test above keeps the subtraction from wrapping. A segment command is 56
            // bytes and a section 68, so two sections need a cmdsize of at least 192.
            if (std::uint64_t(segment.command.nsects) * sizeof(MachO::section) >
                command.cmdsize - sizeof(MachO::segment_command)) {
                return stop("segment " + segment.name + " lists more sections than its command holds");
            }
            for (std::uint32_t s = 0; s < segment.command.nsects; ++s) {
                segment.sections.push_back(Read<MachO::section>(image, at + sizeof(MachO::segment_command) +
                                                                           s * sizeof(MachO::section)));
            }
            segments.push_back(segment);
            break;
        }
        case MachO::LC_DYLD_INFO:
        case MachO::LC_DYLD_INFO_ONLY:
            if (!fits(sizeof(MachO::dyld_info_command))) {
                return stop("a short LC_DYLD_INFO");
            }
            info = Read<MachO::dyld_info_command>(image, at);
            break;
        case MachO::LC_SYMTAB:
            if (!fits(sizeof(MachO::symtab_command))) {
                return stop("a short LC_SYMTAB");
            }
            symtab = Read<MachO::symtab_command>(image, at);
            break;
        case MachO::LC_DYSYMTAB:
            if (!fits(sizeof(MachO::dysymtab_command))) {
                return stop("a short LC_DYSYMTAB");
            }
            dysymtab = Read<MachO::dysymtab_command>(image, at);
            break;
        case MachO::LC_UUID: uuid = true; break;
        case MachO::LC_LOAD_DYLIB: {
            if (!fits(sizeof(MachO::dylib_command))) {
                return stop("a short LC_LOAD_DYLIB");
            }
            const auto dylib = Read<MachO::dylib_command>(image, at);
            // The name is given as an offset from the start of the command; it has to lie after
            // the fixed fields and before the command's end.
            if (dylib.dylib.name < sizeof dylib || dylib.dylib.name >= command.cmdsize) {
                return stop("an LC_LOAD_DYLIB whose name lies outside it");
            }
            const char* name = reinterpret_cast<const char*>(image.data() + at + dylib.dylib.name);
            // The length is capped at the end of the command, so a name without a terminating zero
            // is not read beyond it. The |= keeps an earlier match when further libraries follow.
            libSystem |= std::string(name, strnlen(name, command.cmdsize - dylib.dylib.name)) ==
                         "/usr/lib/libSystem.B.dylib";
            break;
        }
        default: break;
        }
        return true;
    }
};

}  // namespace

// An empty result means that none of the checks found a fault. An image whose commands cannot be
// read gives one line, without the dyld or link prefix, and no check is run on the partly filled
// fields.
std::vector<std::string> Faults(const Bytes& image)
{
    Checker checker(image);
    if (!checker.readCommands()) {
        return {checker.fatal};
    }
    checker.checkSegments();
    checker.checkTextAndLinkedit();
    checker.checkInfoStreams();
    checker.checkSymbolTables();
    checker.checkTextRelocations();
    checker.checkLinkerWrites();
    return checker.faults;
}

}  // namespace zlv::strict
