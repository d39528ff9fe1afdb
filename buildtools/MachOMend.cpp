/*
 * Rewrites a 32-bit Intel Mach-O bundle so that its undefined names are looked up in the right
 * library and the absolute addresses in its stubs are rebased at load. MendImage runs a Mender,
 * whose first steps parse and check the image into members and whose later steps build new load
 * commands and a new __LINKEDIT from them. Edits go into copies, and a swap at the very end
 * replaces the caller's image, so a failure leaves it unchanged. The steps depend on their order,
 * and the order of the two added libraries must match the ordinals written into binds and symbols.
 */
#include "buildtools/MachOMend.h"

#include "macho/Opcodes.h"

#include <llvm/BinaryFormat/MachO.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace zlv::mend {

namespace MachO = llvm::MachO;

namespace {

using zlv::macho::Bits;
using zlv::macho::Fault;
using zlv::macho::hex;
using zlv::macho::name16;
using zlv::macho::Opcode;
using zlv::macho::Span;
using zlv::macho::Step;
using zlv::macho::WalkEnd;

// Offset and size are 64 bits wide, so a sum of 32-bit file fields that was widened first, such as
// a section's offset plus 5, reaches the check without wrapping.
bool InRange(const Bytes& bytes, std::uint64_t offset, std::uint64_t size)
{
    return zlv::macho::inRange(bytes.size(), offset, size);
}

template <typename T>
T Read(const Bytes& bytes, std::size_t offset)
{
    // Copied out rather than read through a cast pointer, because a structure in the file need not
    // be aligned for its type. Nothing is checked here: the caller must know that the whole of T
    // lies within the bytes.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <typename T>
void Write(Bytes& bytes, std::size_t offset, const T& value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void AppendUleb(Bytes& out, std::uint64_t value)
{
    // Seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes ac
    // 02. The test stands at the end so that 0 still gives one byte.
    do {
        std::uint8_t b = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            b |= 0x80;
        }
        out.push_back(b);
    } while (value != 0);
}

// A segment's place in Mender's list is also its number in rebase opcodes, as both count segments
// in load command order. The command index leads back to the bytes that are to be written.
struct Segment {
    std::size_t commandIndex;  // which load command it is
    MachO::segment_command command;
};

// Sections of all segments share one flat list in file order. A section's place within its own
// segment therefore has to be counted, as markText does.
struct Section {
    std::size_t segmentIndex;
    MachO::section header;
};

}  // namespace

// Decides by prefix alone: _XPLMGetDataf is looked up flat, _CFRelease and
// ___CFConstantStringClassReference belong to Core Foundation, and whatever matches no prefix,
// such as _malloc, falls to libSystem. Binds and symbol table entries both ask here, which keeps
// the two in agreement.
Library LibraryOf(const std::string& symbol)
{
    const auto startsWith = [&](const char* prefix) { return symbol.rfind(prefix, 0) == 0; };
    if (startsWith("_XPLM")) {
        return Library::Flat;
    }
    if (startsWith("_CF") || startsWith("_kCF") || startsWith("___CF")) {
        return Library::CoreFoundation;
    }
    return Library::LibSystem;
}

void AssignBindOrdinals(Bytes& bytes, std::size_t offset, std::size_t size, BindCounts& counts,
                        Failure& failure)
{
    if (!InRange(bytes, offset, size)) {
        failure.what = "bind opcodes at " + hex(offset) + " run past the end of the file";
        return;
    }
    // Each "this image" opcode, and the library of the names bound under it.
    struct Ordinal {
        std::size_t at;
        std::optional<Library> library;
    };
    // The places to patch are gathered during the walk and written after it, so a fault late in
    // the stream cannot leave the first half patched.
    std::vector<Ordinal> thisImage;
    bool underThisImage = false;
    std::string symbol;
    BindCounts found;
    const auto visit = [&](const Opcode& op) {
        bool binds = false;
        switch (op.op) {
        case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM:
        // An ordinal that already names a library is left as it stands, and the binds under it are
        // not counted.
        case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB: underThisImage = false; break;
        case MachO::BIND_OPCODE_DO_BIND:
        case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED:
        case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB:
        case MachO::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB: binds = true; break;
        case MachO::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
            // Immediate 0 is the special ordinal for the image itself. Other special values, flat
            // lookup among them, are left alone.
            underThisImage = op.imm == 0;
            if (underThisImage) {
                thisImage.push_back(Ordinal{op.at, std::nullopt});
            }
            break;
        case MachO::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
            // The name stays in force until the next one is set, so several binds may follow a
            // single symbol opcode.
            symbol.assign(reinterpret_cast<const char*>(op.name), op.nameLength);
            break;
        default: break;  // DONE ends one lazy bind; more may follow
        }
        if (binds && underThisImage) {
            // One ordinal opcode serves every bind until the next ordinal opcode, so all names
            // under it must come from one library. If _malloc and then _CFRelease are bound under
            // the same opcode, no single byte could suit both, and the walk fails. The counts go
            // up once for each bind opcode, even for one that binds many slots.
            const Library library = LibraryOf(symbol);
            std::optional<Library>& under = thisImage.back().library;
            if (under && *under != library) {
                failure.what = "bind of " + symbol + " at " + hex(op.at) +
                               " shares its library ordinal with a name of another library";
                return Step::fail;
            }
            under = library;
            ++(library == Library::Flat        ? found.flat
               : library == Library::LibSystem ? found.libSystem
                                               : found.coreFoundation);
        }
        return Step::more;
    };
    const WalkEnd end =
        zlv::macho::walkBinds(Span{bytes.data(), bytes.size()}, offset, size, Bits::dropped, visit);
    if (end.fault == Fault::unknownOpcode) {
        failure.what = "bind opcode " + hex(end.last.byte) + " at " + hex(end.last.at) +
                       " is not one this linker writes";
    } else if (end.fault != Fault::none) {
        failure.what =
            "bind opcode " + hex(end.last.byte) + " at " + hex(end.last.at) + " has a truncated operand";
    }
    // Also reached when the visitor stopped the walk itself, in which case it has already set the
    // message.
    if (!end.ok()) {
        return;
    }
    // The opcode sits in the high four bits and the ordinal in the low four: flat lookup gives 3e,
    // libSystem 11 and Core Foundation 12. An ordinal under which nothing was bound has no library
    // and becomes flat. The numbers 1 and 2 count the library commands in the order orderCommands
    // writes them.
    for (const Ordinal& ordinal : thisImage) {
        switch (ordinal.library.value_or(Library::Flat)) {
        case Library::Flat:
            bytes[ordinal.at] = MachO::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM |
                                (MachO::BIND_SPECIAL_DYLIB_FLAT_LOOKUP & MachO::BIND_IMMEDIATE_MASK);
            break;
        case Library::LibSystem: bytes[ordinal.at] = MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM | 1; break;
        case Library::CoreFoundation: bytes[ordinal.at] = MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM | 2; break;
        }
    }
    counts.flat += found.flat;
    counts.libSystem += found.libSystem;
    counts.coreFoundation += found.coreFoundation;
}

// Finds where the opcodes in use end, so that more can be added there, and whether any of them
// already rebases text. Unknown or cut-off opcodes are failures, since the end could not be
// trusted after them.
bool ReadRebaseStream(const Bytes& bytes, std::size_t offset, std::size_t size, RebaseStreamInfo& info,
                      Failure& failure)
{
    if (!InRange(bytes, offset, size)) {
        failure.what = "rebase opcodes at " + hex(offset) + " run past the end of the file";
        return false;
    }
    info = RebaseStreamInfo{};
    bool done = false;
    const auto visit = [&](const Opcode& op) {
        if (op.op == MachO::REBASE_OPCODE_DONE) {
            // The length leaves out the DONE opcode itself: with DONE nine bytes in, it is 9. New
            // opcodes placed after a DONE would not be carried out by the loader.
            info.length = op.at - offset;
            done = true;
            return Step::stop;
        }
        if (op.op == MachO::REBASE_OPCODE_SET_TYPE_IMM && op.imm == MachO::REBASE_TYPE_TEXT_ABSOLUTE32) {
            info.rebasesText = true;
        }
        return Step::more;
    };
    const WalkEnd end =
        zlv::macho::walkRebases(Span{bytes.data(), bytes.size()}, offset, size, Bits::dropped, visit);
    if (end.fault == Fault::unknownOpcode) {
        failure.what = "rebase opcode " + hex(end.last.byte) + " at " + hex(end.last.at) + " is unknown";
        return false;
    }
    if (end.fault != Fault::none) {
        failure.what =
            "rebase opcode " + hex(end.last.byte) + " at " + hex(end.last.at) + " has a truncated operand";
        return false;
    }
    // A stream may run to its full size without a DONE; then all of it is kept.
    if (!done) {
        info.length = size;
    }
    return true;
}

// For segment 0 and the one offset 0x1f02 this gives 12 20 82 3e 51: the type, the segment with
// its offset in ULEB form, and one rebase. The caller adds the closing DONE. Since the type stays
// set for what follows, these opcodes must come after the existing ones, which rely on their own
// type.
Bytes TextRebaseOpcodes(std::uint8_t segmentIndex, const std::vector<std::uint32_t>& offsets)
{
    Bytes out;
    out.push_back(MachO::REBASE_OPCODE_SET_TYPE_IMM | MachO::REBASE_TYPE_TEXT_ABSOLUTE32);
    for (std::uint32_t offset : offsets) {
        // The segment number has just four bits here, which is why findSegments turns down a
        // __TEXT index above 15.
        out.push_back(MachO::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB | (segmentIndex & 0x0f));
        AppendUleb(out, offset);
        out.push_back(MachO::REBASE_OPCODE_DO_REBASE_IMM_TIMES | 1);
    }
    return out;
}

// Mac OS X 10.6's SDK: libSystem 125, Core Foundation 550, each
// compatible back to the version the 10.0-era link recorded.
const Dylib kLibSystem{"/usr/lib/libSystem.B.dylib", 125u << 16, 1u << 16};
// Versions pack the major number into the upper 16 bits, so 550 << 16 reads as 550.0.0. This
// library must stay the second one written, because its ordinal is 2.
const Dylib kCoreFoundation{"/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation",
                            550u << 16, 150u << 16};

namespace {

// One load command, its bytes as they will be written.
struct Command {
    std::uint32_t cmd;
    Bytes bytes;
};

// Get and Set treat the front of a command's bytes as the structure T. The commands they are used
// on had their size checked in readCommand or were made large enough here; what follows the
// structure, such as a library's path, is untouched.
template <typename T>
T Get(const Command& command)
{
    return Read<T>(command.bytes, 0);
}

template <typename T>
void Set(Command& command, const T& value)
{
    Write(command.bytes, 0, value);
}

Command DylibCommand(const Dylib& dylib)
{
    MachO::dylib_command command{};
    command.cmd = MachO::LC_LOAD_DYLIB;
    const std::size_t nameLength = std::strlen(dylib.installName) + 1;
    // The structure, the path and its closing zero, rounded up to 4 bytes. For libSystem that is
    // 24 + 27 = 51, rounded to 52. The buffer starts out zeroed, so the padding is zero too.
    command.cmdsize = std::uint32_t((sizeof command + nameLength + 3) / 4 * 4);
    // The path is given as an offset from the start of the command, and it follows the structure
    // directly.
    command.dylib.name = sizeof command;
    command.dylib.timestamp = 2;  // what Apple's linker writes, rather than a time
    command.dylib.current_version = dylib.currentVersion;
    command.dylib.compatibility_version = dylib.compatibilityVersion;
    Command out{MachO::LC_LOAD_DYLIB, Bytes(command.cmdsize, 0)};
    Set(out, command);
    std::memcpy(out.bytes.data() + sizeof command, dylib.installName, nameLength);
    return out;
}

// __LINKEDIT as written again: each piece appended in the loader's order,
// on a 4-byte boundary.
class LinkeditWriter {
public:
    explicit LinkeditWriter(std::uint32_t fileoff) : fileoff_(fileoff) {}

    // Where the piece goes (0 for an empty one, as Apple's linker writes).
    std::uint32_t append(const std::uint8_t* data, std::size_t size)
    {
        if (size == 0) {
            return 0;
        }
        // Taken before the bytes go in, as an offset in the file and not in the buffer. With the
        // segment at 0x3000, a first piece of 5 bytes returns 0x3000 and is padded to 8, so the
        // next one returns 0x3008.
        const std::uint32_t at = fileoff_ + std::uint32_t(bytes_.size());
        bytes_.insert(bytes_.end(), data, data + size);
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0);
        }
        return at;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    std::uint32_t fileoff_;
    Bytes bytes_;
};

// The mending in steps over one image: each step checks what it reads, or
// writes what the steps before it checked; nothing is written into the
// image until every check has passed.
class Mender {
public:
    Mender(Bytes& image, MendReport& report, Failure& failure)
        : image(image), report(report), failure(failure)
    {}

    // The members filled by one step are the input of the next, and the lists are not cleared at
    // the start, so a Mender serves for one image. The failure must come in with an empty message,
    // because assignOrdinals takes any text in it for an error. The report is reset at once and
    // filled in only on success.
    bool mend()
    {
        report = MendReport{};
        if (!readHeader() || !readCommands() || !findSegments() || !readStubOperands() || !checkLinkedit() ||
            !assignOrdinals()) {
            return false;
        }
        writeLinkedit();
        markText();
        return orderCommands() && assemble();
    }

private:
    Bytes& image;
    MendReport& report;
    Failure& failure;
    MachO::mach_header header{};
    std::size_t commandsEnd = 0;
    std::vector<Command> commands;
    std::vector<Segment> segments;
    std::vector<Section> sections;
    std::optional<std::size_t> dyldInfoIndex, symtabIndex, dysymtabIndex;
    std::optional<std::size_t> textIndex, linkeditIndex, stubsIndex, helperIndex;
    MachO::segment_command text{}, linkedit{};
    std::vector<std::uint32_t> textOffsets;
    MachO::dyld_info_command info{};
    RebaseStreamInfo rebase;
    MachO::symtab_command symtab{};
    MachO::dysymtab_command dysymtab{};
    Bytes streams;
    BindCounts binds, lazyBinds;
    LinkeditWriter out{0};
    MachO::uuid_command uuid{};
    std::vector<Command> written;
    std::size_t commandBytes = 0;

    bool readHeader()
    {
        if (!InRange(image, 0, sizeof(MachO::mach_header))) {
            failure.what = "too short for a Mach-O header";
            return false;
        }
        header = Read<MachO::mach_header>(image, 0);
        if (header.magic != MachO::MH_MAGIC || header.cputype != MachO::CPU_TYPE_I386) {
            failure.what = "not a 32-bit Intel Mach-O file";
            return false;
        }
        if (header.filetype != MachO::MH_BUNDLE) {
            failure.what = "not a bundle (file type " + std::to_string(header.filetype) + ")";
            return false;
        }
        if (!InRange(image, sizeof header, header.sizeofcmds)) {
            failure.what = "its load commands run past the end of the file";
            return false;
        }
        // Counted from the start of the file. It bounds the reading of the commands, whatever
        // number of them the header claims.
        commandsEnd = sizeof header + header.sizeofcmds;
        return true;
    }

    bool readCommands()
    {
        std::size_t at = sizeof header;
        for (std::uint32_t i = 0; i < header.ncmds; ++i) {
            // `at` starts at or below the end and moves by sizes checked against what is left, so
            // the subtraction cannot wrap. A size of at least one load_command also makes each
            // round move forward.
            if (commandsEnd - at < sizeof(MachO::load_command)) {
                failure.what = "load command " + std::to_string(i) + " runs past the others' end";
                return false;
            }
            const auto command = Read<MachO::load_command>(image, at);
            if (command.cmdsize < sizeof command || command.cmdsize > commandsEnd - at) {
                failure.what = "load command " + std::to_string(i) + " has a bad size";
                return false;
            }
            // The index is taken before the push, so it is the place the copy is about to get.
            // Later steps change these copies, not the image.
            const std::size_t index = commands.size();
            commands.push_back(
                Command{command.cmd, Bytes(image.begin() + at, image.begin() + at + command.cmdsize)});
            if (!readCommand(command, at, index)) {
                return false;
            }
            at += command.cmdsize;
        }
        if (!dyldInfoIndex) {
            failure.what = "it has no LC_DYLD_INFO: not a file of that linker's";
            return false;
        }
        return true;
    }

    // Load command `index`, at `at`, its size checked.
    bool readCommand(const MachO::load_command& command, std::size_t at, std::size_t index)
    {
        // The generic check has proved only that the command fits among the others; this one
        // proves that it holds the structure about to be read from it.
        const auto needs = [&](std::size_t size, const char* what) {
            if (command.cmdsize < size) {
                failure.what = std::string("a short ") + what;
                return false;
            }
            return true;
        };
        switch (command.cmd) {
        case MachO::LC_SEGMENT: {
            if (!needs(sizeof(MachO::segment_command), "segment command")) {
                return false;
            }
            Segment segment{index, Read<MachO::segment_command>(image, at)};
            // Widened before the multiplication, because a large section count times 68 bytes
            // would wrap in 32 bits and pass the check. The subtraction below cannot wrap, since
            // the command is known to hold its own structure.
            const std::uint64_t sectionBytes = std::uint64_t(segment.command.nsects) * sizeof(MachO::section);
            if (sectionBytes > command.cmdsize - sizeof(MachO::segment_command)) {
                failure.what =
                    "segment " + name16(segment.command.segname) + " lists more sections than it holds";
                return false;
            }
            for (std::uint32_t s = 0; s < segment.command.nsects; ++s) {
                // The segment is pushed after its sections, so segments.size() is already the
                // index it will have.
                sections.push_back(
                    Section{segments.size(), Read<MachO::section>(image, at + sizeof(MachO::segment_command) +
                                                                             s * sizeof(MachO::section))});
            }
            segments.push_back(segment);
            break;
        }
        case MachO::LC_DYLD_INFO:
        case MachO::LC_DYLD_INFO_ONLY:
            // Both forms of the command share one structure and one index, so a file with one of
            // each is turned down as well.
            if (dyldInfoIndex || command.cmdsize < sizeof(MachO::dyld_info_command)) {
                failure.what = "more than one, or a short, LC_DYLD_INFO";
                return false;
            }
            dyldInfoIndex = index;
            break;
        case MachO::LC_SYMTAB:
            if (symtabIndex || !needs(sizeof(MachO::symtab_command), "LC_SYMTAB")) {
                failure.what = "more than one, or a short, LC_SYMTAB";
                return false;
            }
            symtabIndex = index;
            break;
        case MachO::LC_DYSYMTAB:
            if (dysymtabIndex || !needs(sizeof(MachO::dysymtab_command), "LC_DYSYMTAB")) {
                failure.what = "more than one, or a short, LC_DYSYMTAB";
                return false;
            }
            dysymtabIndex = index;
            break;
        case MachO::LC_FUNCTION_STARTS:
        case MachO::LC_DATA_IN_CODE:
            if (!needs(sizeof(MachO::linkedit_data_command), "linkedit data command")) {
                return false;
            }
            break;
        case MachO::LC_CODE_SIGNATURE:
            // Mending would break its page hashes.
            failure.what = "it is signed";
            return false;
        case MachO::LC_UUID:
        case MachO::LC_LOAD_DYLIB:
        case MachO::LC_LOAD_WEAK_DYLIB:
            // The ordinals 1 and 2 hold only if the two libraries added later are the first in the
            // file; one already loaded here would shift them.
            failure.what =
                "it has an LC_UUID or loads a library already: not a file of that linker's, or mended before";
            return false;
        default: break;
        }
        return true;
    }

    // Gives the first match, as an index into the flat list over all segments, or nothing. An
    // absent section is no error: the callers skip the work for it.
    std::optional<std::size_t> findSection(const char* segname, const char* sectname) const
    {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (name16(sections[i].header.segname) == segname &&
                name16(sections[i].header.sectname) == sectname) {
                return i;
            }
        }
        return std::nullopt;
    }

    bool findSegments()
    {
        for (const Section& section : sections) {
            if ((section.header.flags & MachO::SECTION_TYPE) == MachO::S_NON_LAZY_SYMBOL_POINTERS &&
                name16(section.header.sectname) == "__pointers") {
                failure.what =
                    "it has a __pointers section, whose slots that linker neither binds nor rebases; "
                    "the code must not reach data or globals of another file through it";
                return false;
            }
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const std::string name = name16(segments[i].command.segname);
            if (name == "__TEXT") {
                textIndex = i;
            } else if (name == "__LINKEDIT") {
                linkeditIndex = i;
            }
        }
        // The limit of 15 keeps the index within the four bits a rebase opcode has for it.
        if (!textIndex || !linkeditIndex || *textIndex > 15) {
            failure.what = "it lacks a __TEXT or a __LINKEDIT segment";
            return false;
        }
        text = segments[*textIndex].command;
        linkedit = segments[*linkeditIndex].command;
        // The segment is written again at another size. As it ends the file, nothing behind it has
        // to move.
        if (std::uint64_t(linkedit.fileoff) + linkedit.filesize != image.size()) {
            failure.what = "__LINKEDIT does not end the file";
            return false;
        }
        for (const Segment& segment : segments) {
            // Likewise in memory: vmsize may grow by a page, and no segment may lie above it in
            // the way.
            if (&segment != &segments[*linkeditIndex] && segment.command.vmaddr > linkedit.vmaddr) {
                failure.what = "__LINKEDIT is not the last segment in memory";
                return false;
            }
        }
        return true;
    }

    // Gathers in textOffsets the places in __TEXT that hold an absolute address. Those addresses
    // are right just for the address the bundle was linked at, so the loader must adjust each one.
    // The instruction bytes around them are checked first, because a rebase at the wrong place
    // would change code.
    bool readStubOperands()
    {
        // The absolute operands: each stub is "jmp *LAZY_POINTER" (ff 25 ADDR),
        // and the helper starts "push CACHE; jmp *BINDER" (68 ADDR ff 25 ADDR).
        const auto expect = [&](std::uint64_t fileOffset, std::initializer_list<std::uint8_t> code,
                                const std::string& where) {
            if (!InRange(image, fileOffset, code.size()) ||
                !std::equal(code.begin(), code.end(), image.begin() + fileOffset)) {
                failure.what = where + " is not the code that linker writes";
                return false;
            }
            return true;
        };
        // The position of an operand from the start of __TEXT, which is how rebase opcodes address
        // it. With __TEXT at 0 and the stubs at 0x1f00, the second stub starts at 0x1f06 and its
        // operand at 0x1f08.
        const auto operandIn = [&](const Section& section, std::uint32_t offset) {
            return std::uint32_t(section.header.addr - text.vmaddr + offset);
        };
        stubsIndex = findSection("__TEXT", "__stubs");
        helperIndex = findSection("__TEXT", "__stub_helper");
        if (stubsIndex) {
            const Section& stubs = sections[*stubsIndex];
            const std::uint32_t stubSize = stubs.header.reserved2;
            // The comparison with 6 comes first, so a size of 0 fails there and does not reach the
            // division.
            if (stubSize != 6 || stubs.header.size % stubSize != 0) {
                failure.what = "its stubs are not 6 bytes each";
                return false;
            }
            for (std::uint32_t stub = 0; stub < stubs.header.size; stub += stubSize) {
                const std::string where = "stub at " + hex(stubs.header.addr + stub);
                if (!expect(std::uint64_t(stubs.header.offset) + stub, {0xff, 0x25}, where)) {
                    return false;
                }
                textOffsets.push_back(operandIn(stubs, stub + 2));
            }
        }
        if (helperIndex) {
            const Section& helper = sections[*helperIndex];
            if (!expect(helper.header.offset, {0x68}, "the stub helper's head") ||
                !expect(std::uint64_t(helper.header.offset) + 5, {0xff, 0x25}, "the stub helper's head")) {
                return false;
            }
            // The push is one opcode byte and four of address, so its operand is at 1; the jump
            // starts at 5 with two opcode bytes, so its operand is at 7.
            textOffsets.push_back(operandIn(helper, 1));
            textOffsets.push_back(operandIn(helper, 7));
        }
        for (std::uint32_t offset : textOffsets) {
            // All four bytes of an operand must lie both in the file and in memory, hence the
            // smaller of the two sizes.
            if (std::uint64_t(offset) + 4 > std::min(text.filesize, text.vmsize)) {
                failure.what = "a stub operand lies outside __TEXT";
                return false;
            }
        }
        return true;
    }

    // Loads the tables' commands into members and proves that each piece they name can be copied.
    // writeLinkedit relies on this and copies without checks of its own.
    bool checkLinkedit()
    {
        info = Get<MachO::dyld_info_command>(commands[*dyldInfoIndex]);
        if (!ReadRebaseStream(image, info.rebase_off, info.rebase_size, rebase, failure)) {
            return false;
        }
        if (rebase.rebasesText) {
            failure.what = "it rebases text already: mended before";
            return false;
        }
        // Every piece of __LINKEDIT the commands name must lie inside it, to be
        // carried over; whatever lies between them is the linker's padding.
        const auto insideLinkedit = [&](std::uint64_t offset, std::uint64_t size, const char* what) {
            // An empty piece passes whatever its offset says, and writeLinkedit does not use that
            // offset. The end is tested by subtracting from the image size, after the offset
            // itself is known to be within it.
            if (size != 0 &&
                (offset < linkedit.fileoff || offset > image.size() || size > image.size() - offset)) {
                failure.what = std::string(what) + " lies outside __LINKEDIT";
                return false;
            }
            return true;
        };
        if (!insideLinkedit(info.rebase_off, info.rebase_size, "the rebase stream") ||
            !insideLinkedit(info.bind_off, info.bind_size, "the bind stream") ||
            !insideLinkedit(info.weak_bind_off, info.weak_bind_size, "the weak bind stream") ||
            !insideLinkedit(info.lazy_bind_off, info.lazy_bind_size, "the lazy bind stream") ||
            !insideLinkedit(info.export_off, info.export_size, "the export trie")) {
            return false;
        }
        if (symtabIndex) {
            symtab = Get<MachO::symtab_command>(commands[*symtabIndex]);
            if (!insideLinkedit(symtab.symoff, std::uint64_t(symtab.nsyms) * sizeof(MachO::nlist),
                                "the symbol table") ||
                !insideLinkedit(symtab.stroff, symtab.strsize, "the string table")) {
                return false;
            }
        }
        if (dysymtabIndex) {
            dysymtab = Get<MachO::dysymtab_command>(commands[*dysymtabIndex]);
            // These tables are not carried into the new __LINKEDIT, so a file that has any of them
            // would come out with offsets to data no longer there.
            if (dysymtab.ntoc != 0 || dysymtab.nmodtab != 0 || dysymtab.nextrefsyms != 0 ||
                dysymtab.nextrel != 0 || dysymtab.nlocrel != 0) {
                failure.what = "its LC_DYSYMTAB lists tables or relocations that linker does not write";
                return false;
            }
            if (!insideLinkedit(dysymtab.indirectsymoff, std::uint64_t(dysymtab.nindirectsyms) * 4,
                                "the indirect symbol table")) {
                return false;
            }
        }
        for (const Command& command : commands) {
            if (command.cmd == MachO::LC_FUNCTION_STARTS || command.cmd == MachO::LC_DATA_IN_CODE) {
                const auto data = Get<MachO::linkedit_data_command>(command);
                if (!insideLinkedit(data.dataoff, data.datasize, "linkedit data")) {
                    return false;
                }
            }
        }
        return true;
    }

    // Sets the library ordinals in `streams`, a copy of the whole image, so that the offsets from
    // the commands apply to it unchanged. writeLinkedit later takes the pieces from this copy.
    bool assignOrdinals()
    {
        // Nothing is written until every check has passed.
        streams = image;
        AssignBindOrdinals(streams, info.bind_off, info.bind_size, binds, failure);
        if (failure.what.empty()) {
            AssignBindOrdinals(streams, info.lazy_bind_off, info.lazy_bind_size, lazyBinds, failure);
        }
        if (!failure.what.empty()) {
            return false;
        }

        // The symbol table says the same of each undefined name, in the library
        // ordinal of its n_desc, as Apple's linker writes it (what nm -m shows
        // as "from libSystem").
        if (symtabIndex && dysymtabIndex) {
            // Added in 64 bits, so a large start and count cannot wrap past the check. Once it has
            // passed, the 32-bit sum in the loop is no larger than nsyms, and each entry read lies
            // in the table that checkLinkedit proved.
            if (std::uint64_t(dysymtab.iundefsym) + dysymtab.nundefsym > symtab.nsyms) {
                failure.what = "its undefined symbols run past the symbol table";
                return false;
            }
            for (std::uint32_t i = dysymtab.iundefsym; i < dysymtab.iundefsym + dysymtab.nundefsym; ++i) {
                const std::size_t entry = symtab.symoff + std::size_t(i) * sizeof(MachO::nlist);
                auto symbol = Read<MachO::nlist>(streams, entry);
                if (symbol.n_strx >= symtab.strsize) {
                    failure.what =
                        "undefined symbol " + std::to_string(i) + " has no name in the string table";
                    return false;
                }
                const char* name =
                    reinterpret_cast<const char*>(streams.data() + symtab.stroff + symbol.n_strx);
                // The length is limited to what is left of the string table, so a last name
                // without a closing zero is not read beyond it. Inside this loop `text` is the
                // symbol's name and hides the segment of the same name.
                const std::string text(name, strnlen(name, symtab.strsize - symbol.n_strx));
                const Library library = LibraryOf(text);
                const std::uint16_t ordinal = library == Library::Flat        ? MachO::DYNAMIC_LOOKUP_ORDINAL
                                              : library == Library::LibSystem ? 1
                                                                              : 2;
                // The ordinal takes the high byte and the low byte keeps its flags. With no flags
                // set, a libSystem name gets 0x0100, a Core Foundation name 0x0200 and a flat one
                // 0xfe00.
                symbol.n_desc = std::uint16_t((symbol.n_desc & 0x00ff) | (ordinal << 8));
                Write(streams, entry, symbol);
            }
        }
        return true;
    }

    void writeLinkedit()
    {
        // The existing opcodes up to their DONE, then those for the stub operands, then a new
        // DONE. Without a stub or helper section the added part is the type opcode alone, which
        // rebases nothing.
        Bytes rebases(image.begin() + info.rebase_off, image.begin() + info.rebase_off + rebase.length);
        const Bytes added = TextRebaseOpcodes(std::uint8_t(*textIndex), textOffsets);
        rebases.insert(rebases.end(), added.begin(), added.end());
        rebases.push_back(MachO::REBASE_OPCODE_DONE);

        // __LINKEDIT again, in the loader's order.
        out = LinkeditWriter(linkedit.fileoff);
        const auto carry = [&](std::uint32_t offset, std::uint64_t size) {
            // For an empty piece the pointer stays at the start of the copy, as its offset was not
            // checked and could point outside.
            return out.append(streams.data() + (size != 0 ? offset : 0), std::size_t(size));
        };
        // Must be the first piece: the size on the next line is that of the whole buffer, which at
        // this moment holds nothing else.
        info.rebase_off = out.append(rebases.data(), rebases.size());
        info.rebase_size = std::uint32_t(out.bytes().size());  // with its padding, which is DONE opcodes
        // The old offset is read as an argument before the new one is stored over it. The size
        // remains the true one, without the padding.
        info.bind_off = carry(info.bind_off, info.bind_size);
        info.weak_bind_off = carry(info.weak_bind_off, info.weak_bind_size);
        info.lazy_bind_off = carry(info.lazy_bind_off, info.lazy_bind_size);
        info.export_off = carry(info.export_off, info.export_size);
        Set(commands[*dyldInfoIndex], info);
        // The other linkedit data (function starts, data in code) in the order
        // the linker wrote them.
        std::vector<std::size_t> dataCommands;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].cmd == MachO::LC_FUNCTION_STARTS || commands[i].cmd == MachO::LC_DATA_IN_CODE) {
                dataCommands.push_back(i);
            }
        }
        // Sorted by the offsets they had in the old file; the loop below then overwrites those
        // offsets one by one.
        std::stable_sort(dataCommands.begin(), dataCommands.end(), [&](std::size_t a, std::size_t b) {
            return Get<MachO::linkedit_data_command>(commands[a]).dataoff <
                   Get<MachO::linkedit_data_command>(commands[b]).dataoff;
        });
        for (std::size_t i : dataCommands) {
            auto data = Get<MachO::linkedit_data_command>(commands[i]);
            data.dataoff = carry(data.dataoff, data.datasize);
            Set(commands[i], data);
        }
        if (symtabIndex) {
            symtab.symoff = carry(symtab.symoff, std::uint64_t(symtab.nsyms) * sizeof(MachO::nlist));
        }
        if (dysymtabIndex) {
            dysymtab.indirectsymoff =
                carry(dysymtab.indirectsymoff, std::uint64_t(dysymtab.nindirectsyms) * 4);
            Set(commands[*dysymtabIndex], dysymtab);
        }
        if (symtabIndex) {
            // The strings come last, after the indirect symbols, so the symbol table's command can
            // be stored only now that both of its offsets are known.
            symtab.stroff = carry(symtab.stroff, symtab.strsize);
            symtab.strsize =
                (symtab.strsize + 3) / 4 * 4;  // the pool with its padding, as Apple's linker counts it
            Set(commands[*symtabIndex], symtab);
        }

        const std::uint64_t pageSize = 0x1000;
        linkedit.filesize = std::uint32_t(out.bytes().size());
        // Memory is given in whole pages: a file size of 0x1234 makes a vmsize of 0x2000. The file
        // size itself is left unrounded.
        linkedit.vmsize = std::uint32_t((linkedit.filesize + pageSize - 1) / pageSize * pageSize);
        // Replaces the structure at the front of the copied command, by way of the segment's
        // command index, and leaves the rest of its bytes alone.
        Write(commands[segments[*linkeditIndex].commandIndex].bytes, 0, linkedit);
    }

    void markText()
    {
        // The sections that hold text relocations are marked as Apple's linker
        // marks them: the loader then makes __TEXT writable only while it
        // rebases, and __TEXT stays read-execute.
        MachO::segment_command readExecuteText = text;
        readExecuteText.initprot = MachO::VM_PROT_READ | MachO::VM_PROT_EXECUTE;
        Command& textCommand = commands[segments[*textIndex].commandIndex];
        Write(textCommand.bytes, 0, readExecuteText);
        for (const std::optional<std::size_t>& marked : {stubsIndex, helperIndex}) {
            if (!marked) {
                continue;
            }
            // Section headers follow the segment's structure in file order, so the place is the
            // number of earlier sections in __TEXT. If one section comes before the stubs, their
            // header is at 56 + 1 * 68 = 124.
            std::size_t inSegment = 0;
            for (std::size_t i = 0; i < *marked; ++i) {
                inSegment += sections[i].segmentIndex == *textIndex;
            }
            MachO::section header = sections[*marked].header;
            header.flags |= MachO::S_ATTR_LOC_RELOC;
            Write(textCommand.bytes, sizeof(MachO::segment_command) + inSegment * sizeof(MachO::section),
                  header);
        }
    }

    // Moves the commands into their final order and then checks that they fit. The moved commands
    // are empty afterwards, so every change to them, in writeLinkedit and markText, has to be made
    // before this step.
    bool orderCommands()
    {
        // The commands Apple's linker writes and this one does not: the UUID
        // after the symbol tables' commands, the libraries before the linkedit
        // data's, in ordinal order.
        uuid = MachO::uuid_command{};
        // The UUID's own bytes stay zero for now; assemble computes them from the finished file.
        uuid.cmd = MachO::LC_UUID;
        uuid.cmdsize = sizeof uuid;
        Command uuidCommand{MachO::LC_UUID, Bytes(sizeof uuid, 0)};
        Set(uuidCommand, uuid);
        bool dylibsWritten = false;
        const auto writeDylibs = [&] {
            if (!dylibsWritten) {
                // This order gives the libraries their ordinals: libSystem is 1 and Core
                // Foundation 2, as written into the bind streams and symbols.
                written.push_back(DylibCommand(kLibSystem));
                written.push_back(DylibCommand(kCoreFoundation));
                dylibsWritten = true;
            }
        };
        for (Command& command : commands) {
            // The libraries go in ahead of the first linkedit data command; the flag keeps a
            // second such command from adding them again.
            if (command.cmd == MachO::LC_FUNCTION_STARTS || command.cmd == MachO::LC_DATA_IN_CODE) {
                writeDylibs();
            }
            written.push_back(std::move(command));
            // Read from the list, as `command` has just been moved from. At most one LC_DYSYMTAB
            // got past readCommand, so the UUID is added once here.
            if (written.back().cmd == MachO::LC_DYSYMTAB) {
                written.push_back(uuidCommand);
            }
        }
        // Adds the libraries if there was no linkedit data command to put them in front of. The
        // UUID has the same kind of fallback just below.
        writeDylibs();
        if (!dysymtabIndex) {
            written.push_back(uuidCommand);
        }
        commandBytes = 0;
        for (const Command& command : written) {
            commandBytes += command.bytes.size();
        }
        // The commands can grow only into the gap between the old ones and the first section with
        // content, as the sections cannot move. Empty sections take up no bytes and are passed
        // over. Without any, the end of the segment is the limit.
        std::uint64_t firstSection = text.filesize;
        for (const Section& section : sections) {
            if (section.segmentIndex == *textIndex && section.header.size != 0) {
                firstSection = std::min<std::uint64_t>(firstSection, section.header.offset);
            }
        }
        if (sizeof header + commandBytes > firstSection) {
            failure.what = "no room before __TEXT's first section for the commands to add";
            return false;
        }
        return true;
    }

    bool assemble()
    {
        // What lies before __LINKEDIT keeps its place, so the file offsets of the other segments
        // remain valid. The new __LINKEDIT starts at the old offset, the one its writer counted
        // from.
        Bytes mended(streams.begin(), streams.begin() + linkedit.fileoff);
        mended.insert(mended.end(), out.bytes().begin(), out.bytes().end());
        std::fill(mended.begin() + sizeof header, mended.begin() + commandsEnd, 0);
        // Only the count and size of the commands change in the header; the remaining fields are
        // those read from the image.
        header.ncmds = std::uint32_t(written.size());
        header.sizeofcmds = std::uint32_t(commandBytes);
        Write(mended, 0, header);
        std::size_t uuidAt = 0;
        std::size_t at = sizeof header;
        for (const Command& command : written) {
            std::copy(command.bytes.begin(), command.bytes.end(), mended.begin() + at);
            // The place is noted so that the UUID can be filled in after the digest has been
            // taken.
            if (command.cmd == MachO::LC_UUID) {
                uuidAt = at;
            }
            at += command.bytes.size();
        }
        // From the content, with the UUID itself zero, as a name-based UUID
        // (RFC 4122 version 3): the same file gives the same UUID.
        std::array<std::uint8_t, 16> digest = Md5(mended);
        // The high four bits of byte 6 become 3, the version, and the top two bits of byte 8
        // become 10, the variant: ab turns into 3b, and ff into bf.
        digest[6] = std::uint8_t((digest[6] & 0x0f) | 0x30);
        digest[8] = std::uint8_t((digest[8] & 0x3f) | 0x80);
        std::copy(digest.begin(), digest.end(), uuid.uuid);
        Write(mended, uuidAt, uuid);

        report.flatBinds = binds.flat;
        report.flatLazyBinds = lazyBinds.flat;
        report.libraryBinds =
            binds.libSystem + binds.coreFoundation + lazyBinds.libSystem + lazyBinds.coreFoundation;
        report.textRebases = textOffsets.size();
        // The one change to the caller's image, made when nothing can fail any more. The old bytes
        // go away with the local buffer.
        image.swap(mended);
        return true;
    }
};

}  // namespace

// True when the image was replaced. On false the failure has the reason and the image is as it
// was. Each call makes its own Mender, so no state passes from one image to the next.
bool MendImage(Bytes& image, MendReport& report, Failure& failure)
{
    return Mender(image, report, failure).mend();
}

// MD5 as in RFC 1321, used to derive a repeatable UUID from the content. It works on a padded copy
// and leaves the input as it is.
std::array<std::uint8_t, 16> Md5(const Bytes& bytes)
{
    static const std::uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const unsigned shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    Bytes message = bytes;
    const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    message.push_back(0x80);
    // Filled to 56 bytes past a multiple of 64, which leaves room for the 8 bytes of length. Three
    // bytes end up as one block of 64; 56 bytes need a second block, because the 0x80 takes the
    // place where the length would start.
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (unsigned i = 0; i < 8; ++i) {
        // The length in bits, lowest byte first, and counted before the padding was added.
        message.push_back(std::uint8_t(bits >> (8 * i)));
    }
    std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t m[16];
        for (unsigned i = 0; i < 16; ++i) {
            const std::uint8_t* p = message.data() + block + 4 * i;
            // Words are put together from bytes, lowest first, so the result does not depend on
            // the byte order of the machine.
            m[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (unsigned i = 0; i < 64; ++i) {
            std::uint32_t f;
            unsigned g;
            // Each group of 16 rounds mixes the state in its own way and reads the 16 words in its
            // own order. In round 17 the index is (5 * 17 + 1) % 16 = 6.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The sum before its rotation, which takes place below. It must be formed before the
            // four variables shift along, as it needs the old value of each.
            const std::uint32_t rotated = a + f + k[i] + m[g];
            a = d;
            d = c;
            c = b;
            // The shifts run from 4 to 23, so neither shift count reaches 32, which C++ leaves
            // undefined for a 32-bit value.
            b = b + ((rotated << shifts[i]) | (rotated >> (32 - shifts[i])));
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    std::array<std::uint8_t, 16> digest{};
    for (unsigned i = 0; i < 16; ++i) {
        // Each state word gives four bytes, lowest first: byte 5 is bits 8 to 15 of the second
        // word.
        digest[i] = std::uint8_t(state[i / 4] >> (8 * (i % 4)));
    }
    return digest;
}

}  // namespace zlv::mend
