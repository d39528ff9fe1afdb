/*
 * Parses the load commands of a 32-bit Intel bundle, checks that its layout is the one expected,
 * and patches its bind opcodes, its rebase stream and two segment commands. MendImage drives the
 * work: it collects segments and sections, finds the absolute operands in the stub code, and reads
 * the old rebase stream before it edits anything. The edits go to a copy that is swapped into the
 * caller's image at the very end, so an early return leaves the image alone. Both opcode walkers
 * rely on Cursor to stay in step with the stream, and errors travel back as text in Failure.
 */
#include "buildtools/MachOMend.h"

#include <llvm/BinaryFormat/MachO.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace zlv::mend {

namespace MachO = llvm::MachO;

namespace {

// A reader over one opcode stream that never steps past its end.
class Cursor {
public:
    // The range must already lie inside bytes; both users check it with InRange first.
    Cursor(const Bytes& bytes, std::size_t begin, std::size_t end) : bytes_(bytes), at_(begin), end_(end) {}

    bool atEnd() const { return at_ >= end_; }
    std::size_t at() const { return at_; }
    // Does no bounds check of its own: call it only after atEnd() has returned false.
    std::uint8_t byte() { return bytes_[at_++]; }

    // LEB128, unsigned or signed alike: only its length matters here, and
    // the value for the rebase walk; longer than 64 bits is malformed.
    std::optional<std::uint64_t> leb()
    {
        std::uint64_t value = 0;
        for (unsigned shift = 0; at_ < end_; shift += 7) {
            // Ten bytes use shifts 0 to 63. An eleventh would shift by 70, which is undefined for
            // a 64-bit value, so it is refused.
            if (shift >= 64) {
                return std::nullopt;
            }
            const std::uint8_t b = bytes_[at_++];
            // Seven bits per byte, lowest first: 90 02 gives 0x10 | (2 << 7) = 0x110. A signed
            // operand is not sign-extended, which does no harm as the callers only ask whether a
            // value was read.
            value |= std::uint64_t(b & 0x7f) << shift;
            if ((b & 0x80) == 0) {
                return value;
            }
        }
        // The stream ended before a byte with a clear top bit, or had no byte left at all.
        return std::nullopt;
    }

    // A NUL-terminated name.
    bool skipName()
    {
        while (at_ < end_) {
            // The NUL is consumed as well, so the cursor lands on the next opcode.
            if (bytes_[at_++] == 0) {
                return true;
            }
        }
        return false;
    }

private:
    // A reference, not a copy: the vector must outlive the cursor and must not be resized while
    // the walk goes on.
    const Bytes& bytes_;
    std::size_t at_;
    std::size_t end_;
};

bool InRange(const Bytes& bytes, std::uint64_t offset, std::uint64_t size)
{
    // Written as a subtraction because offset + size could wrap around; the first test keeps the
    // subtraction from wrapping. In a 100-byte file, offset 96 allows size 4 but not 5.
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

template <typename T>
T Read(const Bytes& bytes, std::size_t offset)
{
    T value;
    // memcpy because the offset need not be aligned for T. The caller has checked the range. Bytes
    // are taken in host order, so an i386 file passes the magic test in MendImage only on a
    // little-endian host.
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
    // The loop body runs at least once, so 0 still yields one byte. 0x1234 becomes b4 24: the low
    // seven bits with the continuation bit set, then the rest.
    do {
        std::uint8_t b = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            b |= 0x80;
        }
        out.push_back(b);
    } while (value != 0);
}

std::string Hex(std::size_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Digits come out lowest first and are therefore put in front; 0 gives "0x0".
    do {
        text.insert(text.begin(), digits[value & 0xf]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

std::string Name16(const char (&name)[16])
{
    // A name that fills all 16 bytes has no NUL, so the length must be capped.
    return std::string(name, strnlen(name, sizeof name));
}

// The command is a copy; a change takes effect only when written back at commandOffset.
struct Segment {
    std::size_t commandOffset;  // where its LC_SEGMENT is in the image
    MachO::segment_command command;
};

struct Section {
    std::size_t segmentIndex;
    MachO::section header;
};

}  // namespace

std::size_t FlattenBindOrdinals(Bytes& bytes, std::size_t offset, std::size_t size, Failure& failure)
{
    if (!InRange(bytes, offset, size)) {
        failure.what = "bind opcodes at " + Hex(offset) + " run past the end of the file";
        return 0;
    }
    // Positions are gathered first and patched after the walk, so an error late in the stream
    // leaves the bytes untouched. A return of 0 can also mean there was nothing to patch, so
    // callers must look at failure.what.
    std::vector<std::size_t> thisImage;
    Cursor cursor(bytes, offset, offset + size);
    while (!cursor.atEnd()) {
        const std::size_t at = cursor.at();
        const std::uint8_t b = cursor.byte();
        const std::uint8_t immediate = b & MachO::BIND_IMMEDIATE_MASK;
        bool ok = true;
        switch (b & MachO::BIND_OPCODE_MASK) {
        case MachO::BIND_OPCODE_DONE:  // ends one lazy bind; more may follow
        case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM:
        case MachO::BIND_OPCODE_SET_TYPE_IMM:
        case MachO::BIND_OPCODE_DO_BIND:
        case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED:
            break;
        case MachO::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
            // Immediate 0 means the image itself; other special ordinals keep their meaning and
            // are left alone.
            if (immediate == 0) {
                thisImage.push_back(at);
            }
            break;
        case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
        case MachO::BIND_OPCODE_SET_ADDEND_SLEB:
        case MachO::BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
        case MachO::BIND_OPCODE_ADD_ADDR_ULEB:
        case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB:
            ok = cursor.leb().has_value();
            break;
        case MachO::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB:
            // && reads the two operands in order and skips the second when the first is truncated.
            ok = cursor.leb().has_value() && cursor.leb().has_value();
            break;
        case MachO::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
            // The name follows the opcode and must be skipped whole: the character '0' is byte
            // 0x30, the very opcode this walk looks for.
            ok = cursor.skipName();
            break;
        default:
            // The operand length of an unknown opcode is unknown too, so the walk could not find
            // the next one.
            failure.what = "bind opcode " + Hex(b) + " at " + Hex(at) + " is not one this linker writes";
            return 0;
        }
        if (!ok) {
            failure.what = "bind opcode " + Hex(b) + " at " + Hex(at) + " has a truncated operand";
            return 0;
        }
    }
    // The flat-lookup ordinal is -2, whose low four bits are 0xe, so the byte becomes 0x3e. One
    // byte replaces one byte, so offsets into the lazy bind stream, such as those the stub helper
    // passes on, stay right.
    const std::uint8_t flat = MachO::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM |
                              (MachO::BIND_SPECIAL_DYLIB_FLAT_LOOKUP & MachO::BIND_IMMEDIATE_MASK);
    for (std::size_t at : thisImage) {
        bytes[at] = flat;
    }
    return thisImage.size();
}

bool ReadRebaseStream(const Bytes& bytes, std::size_t offset, std::size_t size, RebaseStreamInfo& info,
                      Failure& failure)
{
    if (!InRange(bytes, offset, size)) {
        failure.what = "rebase opcodes at " + Hex(offset) + " run past the end of the file";
        return false;
    }
    info = RebaseStreamInfo{};
    Cursor cursor(bytes, offset, offset + size);
    while (!cursor.atEnd()) {
        const std::size_t at = cursor.at();
        const std::uint8_t b = cursor.byte();
        bool ok = true;
        switch (b & MachO::REBASE_OPCODE_MASK) {
        case MachO::REBASE_OPCODE_DONE:
            // The length leaves out the DONE, so more opcodes can be joined on directly; whatever
            // follows it is ignored.
            info.length = at - offset;
            return true;
        case MachO::REBASE_OPCODE_SET_TYPE_IMM:
            // Setting the type is enough to count, whether or not a rebase follows it.
            if ((b & MachO::REBASE_IMMEDIATE_MASK) == MachO::REBASE_TYPE_TEXT_ABSOLUTE32) {
                info.rebasesText = true;
            }
            break;
        case MachO::REBASE_OPCODE_ADD_ADDR_IMM_SCALED:
        case MachO::REBASE_OPCODE_DO_REBASE_IMM_TIMES:
            break;
        case MachO::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
        case MachO::REBASE_OPCODE_ADD_ADDR_ULEB:
        case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES:
        case MachO::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB:
            ok = cursor.leb().has_value();
            break;
        case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB:
            ok = cursor.leb().has_value() && cursor.leb().has_value();
            break;
        default:
            failure.what = "rebase opcode " + Hex(b) + " at " + Hex(at) + " is unknown";
            return false;
        }
        if (!ok) {
            failure.what = "rebase opcode " + Hex(b) + " at " + Hex(at) + " has a truncated operand";
            return false;
        }
    }
    // Without a DONE the whole range is opcodes. An empty stream ends up here as well, with length
    // 0.
    info.length = size;
    return true;
}

// For segment 0 and offset 0x1f02 the result is 12 20 82 3e 51: set type, set segment and offset,
// rebase once. No DONE is added; the caller must end the stream.
Bytes TextRebaseOpcodes(std::uint8_t segmentIndex, const std::vector<std::uint32_t>& offsets)
{
    Bytes out;
    out.push_back(MachO::REBASE_OPCODE_SET_TYPE_IMM | MachO::REBASE_TYPE_TEXT_ABSOLUTE32);
    for (std::uint32_t offset : offsets) {
        // Each entry sets its full position anew, because a rebase moves the loader's address on
        // by itself; the offsets may thus come in any order. The segment index has only four bits.
        out.push_back(MachO::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB | (segmentIndex & 0x0f));
        AppendUleb(out, offset);
        out.push_back(MachO::REBASE_OPCODE_DO_REBASE_IMM_TIMES | 1);
    }
    return out;
}

// The report means something only when this returns true: a failure in the lazy binds comes after
// flatBinds has been set.
bool MendImage(Bytes& image, MendReport& report, Failure& failure)
{
    report = MendReport{};
    if (!InRange(image, 0, sizeof(MachO::mach_header))) {
        failure.what = "too short for a Mach-O header";
        return false;
    }
    const auto header = Read<MachO::mach_header>(image, 0);
    if (header.magic != MachO::MH_MAGIC || header.cputype != MachO::CPU_TYPE_I386) {
        failure.what = "not a 32-bit Intel Mach-O file";
        return false;
    }
    if (header.filetype != MachO::MH_BUNDLE) {
        failure.what = "not a bundle (file type " + std::to_string(header.filetype) + ")";
        return false;
    }
    // With the whole command area known to be in the file, the loop below only has to check
    // against commandsEnd.
    if (!InRange(image, sizeof header, header.sizeofcmds)) {
        failure.what = "its load commands run past the end of the file";
        return false;
    }

    std::vector<Segment> segments;
    std::vector<Section> sections;
    std::optional<std::size_t> dyldInfoOffset;
    std::size_t at = sizeof header;
    const std::size_t commandsEnd = sizeof header + header.sizeofcmds;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        // at never passes commandsEnd, since each cmdsize is held to what remains, so this
        // subtraction cannot wrap.
        if (commandsEnd - at < sizeof(MachO::load_command)) {
            failure.what = "load command " + std::to_string(i) + " runs past the others' end";
            return false;
        }
        const auto command = Read<MachO::load_command>(image, at);
        // The lower bound also keeps the loop moving: a size of 0 would read the same command
        // again.
        if (command.cmdsize < sizeof command || command.cmdsize > commandsEnd - at) {
            failure.what = "load command " + std::to_string(i) + " has a bad size";
            return false;
        }
        switch (command.cmd) {
        case MachO::LC_SEGMENT: {
            if (command.cmdsize < sizeof(MachO::segment_command)) {
                failure.what = "a segment command too short";
                return false;
            }
            Segment segment{at, Read<MachO::segment_command>(image, at)};
            // Widened to 64 bits before multiplying, so a huge section count cannot wrap to a
            // small size and pass the test.
            const std::uint64_t sectionBytes = std::uint64_t(segment.command.nsects) * sizeof(MachO::section);
            if (sectionBytes > command.cmdsize - sizeof(MachO::segment_command)) {
                failure.what = "segment " + Name16(segment.command.segname) + " lists more sections than it holds";
                return false;
            }
            for (std::uint32_t s = 0; s < segment.command.nsects; ++s) {
                // Section headers lie directly behind their segment command, 68 bytes each.
                sections.push_back(Section{
                    segments.size(),
                    Read<MachO::section>(image, at + sizeof(MachO::segment_command) + s * sizeof(MachO::section))});
            }
            segments.push_back(segment);
            break;
        }
        case MachO::LC_DYLD_INFO:
        case MachO::LC_DYLD_INFO_ONLY:
            // Only one such command is updated later, so a second would keep pointing at the old
            // rebase stream.
            if (dyldInfoOffset || command.cmdsize < sizeof(MachO::dyld_info_command)) {
                failure.what = "more than one, or a short, LC_DYLD_INFO";
                return false;
            }
            dyldInfoOffset = at;
            break;
        case MachO::LC_CODE_SIGNATURE:
            // Mending would break its page hashes.
            failure.what = "it is signed";
            return false;
        default:
            break;
        }
        at += command.cmdsize;
    }
    if (!dyldInfoOffset) {
        failure.what = "it has no LC_DYLD_INFO: not a file of that linker's";
        return false;
    }

    for (const Section& section : sections) {
        if ((section.header.flags & MachO::SECTION_TYPE) == MachO::S_NON_LAZY_SYMBOL_POINTERS &&
            Name16(section.header.sectname) == "__pointers") {
            failure.what = "it has a __pointers section, whose slots that linker neither binds nor rebases; "
                           "the code must not reach data or globals of another file through it";
            return false;
        }
    }

    // Returns a pointer into sections, which stays valid because the vector no longer grows.
    const auto findSection = [&](const char* segname, const char* sectname) -> const Section* {
        for (const Section& section : sections) {
            if (Name16(section.header.segname) == segname && Name16(section.header.sectname) == sectname) {
                return &section;
            }
        }
        return nullptr;
    };
    std::optional<std::size_t> textIndex, linkeditIndex;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string name = Name16(segments[i].command.segname);
        if (name == "__TEXT") {
            textIndex = i;
        } else if (name == "__LINKEDIT") {
            linkeditIndex = i;
        }
    }
    // An index above 15 would not fit the four-bit field of the rebase opcode.
    if (!textIndex || !linkeditIndex || *textIndex > 15) {
        failure.what = "it lacks a __TEXT or a __LINKEDIT segment";
        return false;
    }
    // text refers to the stored command, while linkedit is a copy that is changed further down.
    const MachO::segment_command& text = segments[*textIndex].command;
    MachO::segment_command linkedit = segments[*linkeditIndex].command;
    // The new stream is appended to the file, and it belongs to __LINKEDIT only if that segment
    // reaches the file's last byte.
    if (std::uint64_t(linkedit.fileoff) + linkedit.filesize != image.size()) {
        failure.what = "__LINKEDIT does not end the file";
        return false;
    }
    for (const Segment& segment : segments) {
        // __LINKEDIT may grow in memory, so no segment may lie above it.
        if (&segment != &segments[*linkeditIndex] && segment.command.vmaddr > linkedit.vmaddr) {
            failure.what = "__LINKEDIT is not the last segment in memory";
            return false;
        }
    }

    // The absolute operands: each stub is "jmp *LAZY_POINTER" (ff 25 ADDR),
    // and the helper starts "push CACHE; jmp *BINDER" (68 ADDR ff 25 ADDR).
    std::vector<std::uint32_t> textOffsets;
    const auto expect = [&](std::uint64_t fileOffset, std::initializer_list<std::uint8_t> code,
                            const std::string& where) {
        // The range is tested first, so the iterator is never formed past the end.
        if (!InRange(image, fileOffset, code.size()) ||
            !std::equal(code.begin(), code.end(), image.begin() + fileOffset)) {
            failure.what = where + " is not the code that linker writes";
            return false;
        }
        return true;
    };
    const auto operandIn = [&](const Section& section, std::uint32_t offset) {
        // Turns a place in a section into an offset from the start of __TEXT: section at 0x1f00,
        // segment at 0x1000 and offset 2 give 0xf02.
        return std::uint32_t(section.header.addr - text.vmaddr + offset);
    };
    if (const Section* stubs = findSection("__TEXT", "__stubs")) {
        const std::uint32_t stubSize = stubs->header.reserved2;
        // reserved2 holds the stub size for this kind of section. Testing it first also keeps a
        // zero from reaching the remainder.
        if (stubSize != 6 || stubs->header.size % stubSize != 0) {
            failure.what = "its stubs are not 6 bytes each";
            return false;
        }
        for (std::uint32_t stub = 0; stub < stubs->header.size; stub += stubSize) {
            if (!expect(std::uint64_t(stubs->header.offset) + stub, {0xff, 0x25}, "stub at " + Hex(stubs->header.addr + stub))) {
                return false;
            }
            // The address follows the two code bytes: the third stub starts at 12, so its operand
            // is at 14.
            textOffsets.push_back(operandIn(*stubs, stub + 2));
        }
    }
    if (const Section* helper = findSection("__TEXT", "__stub_helper")) {
        // The head is 68 at byte 0, its operand at 1 to 4, ff 25 at 5 and 6, and the second
        // operand at 7 to 10; hence the offsets 1 and 7 below.
        if (!expect(helper->header.offset, {0x68}, "the stub helper's head") ||
            !expect(std::uint64_t(helper->header.offset) + 5, {0xff, 0x25}, "the stub helper's head")) {
            return false;
        }
        textOffsets.push_back(operandIn(*helper, 1));
        textOffsets.push_back(operandIn(*helper, 7));
    }
    for (std::uint32_t offset : textOffsets) {
        if (offset > text.filesize - 4 || offset > text.vmsize - 4) {
            failure.what = "a stub operand lies outside __TEXT";
            return false;
        }
    }

    auto info = Read<MachO::dyld_info_command>(image, *dyldInfoOffset);
    RebaseStreamInfo rebase;
    if (!ReadRebaseStream(image, info.rebase_off, info.rebase_size, rebase, failure)) {
        return false;
    }
    // A second set of rebases would make the loader add the slide twice to each operand.
    if (rebase.rebasesText) {
        failure.what = "it rebases text already: mended before";
        return false;
    }

    // Nothing is written until every check has passed.
    Bytes mended = image;
    // A fresh Failure, because an empty text is the sign of success here and the caller's may hold
    // an older message.
    Failure bindFailure;
    report.flatBinds = FlattenBindOrdinals(mended, info.bind_off, info.bind_size, bindFailure);
    if (bindFailure.what.empty()) {
        report.flatLazyBinds = FlattenBindOrdinals(mended, info.lazy_bind_off, info.lazy_bind_size, bindFailure);
    }
    if (!bindFailure.what.empty()) {
        failure = bindFailure;
        return false;
    }

    // Copies the old opcodes without their DONE; the loader stops at the first one and would never
    // reach the added rebases.
    Bytes stream(image.begin() + info.rebase_off, image.begin() + info.rebase_off + rebase.length);
    const Bytes added = TextRebaseOpcodes(std::uint8_t(*textIndex), textOffsets);
    // The additions go last because they leave the type at text absolute 32, which would alter any
    // old rebase that came after them.
    stream.insert(stream.end(), added.begin(), added.end());
    stream.push_back(MachO::REBASE_OPCODE_DONE);
    // Padding with DONE is harmless, as the loader has already stopped: 13 bytes become 16.
    while (stream.size() % 4 != 0) {
        stream.push_back(MachO::REBASE_OPCODE_DONE);
    }
    // Must come before rebase_off is taken, so that the new stream starts on a multiple of four.
    while (mended.size() % 4 != 0) {
        mended.push_back(0);
    }
    // From here the command points at the new stream; the old one stays in the file, no longer
    // referred to.
    info.rebase_off = std::uint32_t(mended.size());
    info.rebase_size = std::uint32_t(stream.size());
    mended.insert(mended.end(), stream.begin(), stream.end());
    Write(mended, *dyldInfoOffset, info);

    const std::uint64_t pageSize = 0x1000;
    linkedit.filesize = std::uint32_t(mended.size() - linkedit.fileoff);
    // Rounds up to whole pages, 0x2345 to 0x3000, and never shrinks a segment that was already
    // larger in memory.
    linkedit.vmsize = std::max<std::uint32_t>(
        linkedit.vmsize, std::uint32_t((linkedit.filesize + pageSize - 1) / pageSize * pageSize));
    Write(mended, segments[*linkeditIndex].commandOffset, linkedit);

    // The loader writes the slid addresses into the stubs.
    MachO::segment_command writableText = text;
    // maxprot is raised too, because the initial protection may not exceed it.
    writableText.initprot = writableText.maxprot = MachO::VM_PROT_READ | MachO::VM_PROT_WRITE | MachO::VM_PROT_EXECUTE;
    // The command offsets are still right, since bytes were only overwritten or added at the end.
    Write(mended, segments[*textIndex].commandOffset, writableText);

    report.textRebases = textOffsets.size();
    image.swap(mended);
    return true;
}

}  // namespace zlv::mend
