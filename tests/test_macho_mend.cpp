// The mender of the 32-bit mac.xpl: the bind opcode walk gives each "this
// image" ordinal its library and touches no operand byte that looks like it;
// the rebases it adds land on the stubs' absolute operands, in a stream that
// starts __LINKEDIT; files it cannot mend are refused and left as they were.
// And the strict-mode check: the mended plug-in keeps every rule, and each
// rule catches the file that breaks it.
#include "buildtools/MachOMend.h"
#include "buildtools/MachOStrict.h"

#include <llvm/BinaryFormat/MachO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zlv::mend::Bytes;
namespace MachO = llvm::MachO;

// One bind stream before and after AssignBindOrdinals. The two streams have the same length, since
// an ordinal is changed inside its own opcode byte and nothing moves.
struct WalkCase {
    const char* name;
    Bytes stream;
    Bytes expected;  // the stream after the walk
    // How many ordinals the walk is to count as given a library or a flat lookup. It can be lower
    // than the number of changed bytes: in operand_bytes the last 0x30 turns into 0x3e, yet no
    // bind follows it, so the count stays 0.
    std::size_t rewritten;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const WalkCase& c)
{
    return out << c.name;
}

class BindWalk : public testing::TestWithParam<WalkCase> {};

// Sets the stream between bytes that look like the opcode being sought, then compares the whole
// buffer, so a walk that starts early or runs past its size shows up as a changed 0x30.
TEST_P(BindWalk, RewritesOnlyTheThisImageOpcode)
{
    const WalkCase& c = GetParam();
    // Bytes before and after the stream are not the walk's to touch.
    Bytes bytes{0x30, 0x30};
    bytes.insert(bytes.end(), c.stream.begin(), c.stream.end());
    bytes.push_back(0x30);
    zlv::mend::Failure failure;
    zlv::mend::BindCounts counts;
    // The stream starts at offset 2, after the two guard bytes, and the size leaves out the guard
    // at the end.
    zlv::mend::AssignBindOrdinals(bytes, 2, c.stream.size(), counts, failure);
    // The three counters are added up, so the case checks how many ordinals were settled; which
    // library each one got is checked by the byte comparison below.
    EXPECT_EQ(counts.flat + counts.libSystem + counts.coreFoundation, c.rewritten);
    EXPECT_EQ(failure.what, "");
    Bytes expected{0x30, 0x30};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(0x30);
    EXPECT_EQ(bytes, expected);
}

// The high four bits of a byte are the opcode and the low four its immediate, so 0x30 is an
// ordinal only where an opcode is due. In operand_bytes the offset after 0x71 is the ULEB128 pair
// 0xb0 0x30, which is 0x30 + (0x30 << 7) = 0x1830. In zero_in_a_name the symbol is set before the
// ordinal, so the choice must rest on the name in force at the bind, not on a name that comes
// after the ordinal.
INSTANTIATE_TEST_SUITE_P(
    Streams, BindWalk,
    testing::Values(
        // SET_DYLIB_SPECIAL_IMM 0, SET_SYMBOL "_a", SET_SEGMENT 1 offset 0, DO_BIND, DONE: libSystem's.
        WalkCase{"one_bind",
                 {0x30, 0x40, '_', 'a', 0, 0x71, 0x00, 0x90, 0x00},
                 {0x11, 0x40, '_', 'a', 0, 0x71, 0x00, 0x90, 0x00},
                 1},
        // A lazy bind stream: a DONE after each entry, the walk goes on; an
        // SDK name becomes a flat lookup, Core Foundation's ordinal 2.
        WalkCase{"lazy_entries",
                 {0x71, 0x04, 0x30, 0x40, '_',  'X', 'P', 'L', 'M', 'b', 0,    0x90,
                  0x00, 0x71, 0x08, 0x30, 0x40, '_', 'C', 'F', 'c', 0,   0x90, 0x00},
                 {0x71, 0x04, 0x3e, 0x40, '_',  'X', 'P', 'L', 'M', 'b', 0,    0x90,
                  0x00, 0x71, 0x08, 0x12, 0x40, '_', 'C', 'F', 'c', 0,   0x90, 0x00},
                 2},
        // "0" in a name is the byte 0x30.
        WalkCase{
            "zero_in_a_name", {0x40, '_', '0', '0', 0, 0x30, 0x90}, {0x40, '_', '0', '0', 0, 0x11, 0x90}, 1},
        // Operands of 0x30: an offset, an addend, a count and a skip, an address
        // step; the last 0x30 binds nothing, and is made a flat lookup.
        WalkCase{"operand_bytes",
                 {0x71, 0xb0, 0x30, 0x60, 0x30, 0xc0, 0x30, 0x30, 0x80, 0x30, 0xa0, 0x30, 0x30},
                 {0x71, 0xb0, 0x30, 0x60, 0x30, 0xc0, 0x30, 0x30, 0x80, 0x30, 0xa0, 0x30, 0x3e},
                 0},
        // Other ordinals stay: a library by number, the main executable (-1), flat already (-2).
        WalkCase{"other_ordinals", {0x11, 0x20, 0x30, 0x3f, 0x3e}, {0x11, 0x20, 0x30, 0x3f, 0x3e}, 0},
        WalkCase{"empty", {}, {}, 0}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A stream the walk must give up on. Each one opens with a 0x30 that could have been rewritten
// before the trouble is met, so a walk that writes as it goes would be caught.
struct BadStreamCase {
    const char* name;
    Bytes stream;
};

std::ostream& operator<<(std::ostream& out, const BadStreamCase& c)
{
    return out << c.name;
}

class BadBindStream : public testing::TestWithParam<BadStreamCase> {};

// A refusal has three signs that must agree: a message in failure, counters still at zero, and a
// buffer equal to the copy taken before the call.
TEST_P(BadBindStream, IsRefusedAndLeftAlone)
{
    Bytes bytes = GetParam().stream;
    const Bytes before = bytes;
    zlv::mend::Failure failure;
    zlv::mend::BindCounts counts;
    zlv::mend::AssignBindOrdinals(bytes, 0, bytes.size(), counts, failure);
    EXPECT_EQ(counts.flat + counts.libSystem + counts.coreFoundation, 0u);
    EXPECT_NE(failure.what, "");
    EXPECT_EQ(bytes, before);
}

// offset_cut_short ends on 0x80, whose top bit promises another ULEB128 byte that is not there. In
// two_libraries_one_ordinal a single 0x30 serves both binds: "_a" would need 0x11 and "_XPLMb"
// 0x3e, and one byte cannot hold both.
INSTANTIATE_TEST_SUITE_P(Streams, BadBindStream,
                         testing::Values(BadStreamCase{"offset_cut_short", {0x30, 0x71, 0x80}},
                                         BadStreamCase{"name_without_its_end", {0x30, 0x40, '_', 'a'}},
                                         BadStreamCase{"threaded_opcode", {0x30, 0xd0}},
                                         // One ordinal for a name of libSystem's and an SDK name.
                                         BadStreamCase{"two_libraries_one_ordinal",
                                                       {0x30, 0x40, '_', 'a', 0, 0x90, 0x40, '_', 'X', 'P',
                                                        'L', 'M', 'b', 0, 0x90}}),
                         [](const testing::TestParamInfo<BadStreamCase>& info) {
                             return std::string(info.param.name);
                         });

// A small bundle as ld64.lld.darwinold-13 lays one out: __TEXT with two
// stubs and the stub helper, __DATA with their two lazy pointers, __LINKEDIT
// with the rebase, bind and lazy bind streams, and the LC_DYLD_INFO_ONLY that
// finds them.
constexpr std::uint32_t kStubs = 0x800, kHelper = 0x810, kData = 0x1000, kLinkedit = 0x2000;

// Builds the image in memory, with each segment's and section's file offset equal to its address.
// Thus an address in the code, such as 0x1000 in a stub, is also an index into image(), and the
// tests can use kStubs or kData for both.
class Bundle {
public:
    // Lays out the load commands first, then the header that counts them, then the code, and
    // appends the streams last. With the flag set, __DATA also gets a __pointers section, which
    // the mender is expected to refuse.
    explicit Bundle(bool withPointersSection = false)
    {
        // Sized up to the start of __LINKEDIT before anything is written, because put() copies
        // into existing bytes and does not grow the image. The zeros also serve as padding between
        // the parts.
        image_.assign(kLinkedit, 0);
        // The running offset of the next load command. It starts right after the header, whose own
        // bytes are filled in last.
        std::size_t at = sizeof(MachO::mach_header);
        std::uint32_t ncmds = 0;
        // Appends one LC_SEGMENT with its section headers directly behind it, as the format
        // requires, and moves the running offset past both. The order of the calls fixes the
        // segment numbers that the rebase and bind opcodes use: 0 for __TEXT, 1 for __DATA, 2 for
        // __LINKEDIT.
        const auto segment = [&](const char* name, std::uint32_t address, std::uint32_t size,
                                 std::uint32_t prot, std::vector<MachO::section> sections) {
            MachO::segment_command command{};
            command.cmd = MachO::LC_SEGMENT;
            // The size covers the section headers too, since a reader finds the next command by
            // adding cmdsize. With two sections it is the segment command plus two section
            // structs.
            command.cmdsize = std::uint32_t(sizeof command + sections.size() * sizeof(MachO::section));
            // Copied without a terminator; the value-initialised struct supplies the zeros. A name
            // must fit the 16-byte field, and the same holds for the section names below.
            std::memcpy(command.segname, name, std::strlen(name));
            command.vmaddr = command.fileoff = address;
            command.vmsize = command.filesize = size;
            command.maxprot = MachO::VM_PROT_READ | MachO::VM_PROT_WRITE | MachO::VM_PROT_EXECUTE;
            command.initprot = prot;
            command.nsects = std::uint32_t(sections.size());
            segments_.push_back(at);
            put(at, command);
            at += sizeof command;
            for (const MachO::section& s : sections) {
                put(at, s);
                at += sizeof s;
            }
            ++ncmds;
        };
        const auto section = [](const char* seg, const char* name, std::uint32_t address, std::uint32_t size,
                                std::uint32_t type, std::uint32_t stubSize) {
            MachO::section s{};
            std::memcpy(s.segname, seg, std::strlen(seg));
            std::memcpy(s.sectname, name, std::strlen(name));
            s.addr = s.offset = address;
            s.size = size;
            s.flags = type;
            // For a section of symbol stubs reserved2 holds the size of one stub, so the 12 bytes
            // of __stubs at 6 bytes each make two stubs.
            s.reserved2 = stubSize;
            return s;
        };
        std::vector<MachO::section> text{
            section("__TEXT", "__stubs", kStubs, 12, MachO::S_SYMBOL_STUBS, 6),
            section("__TEXT", "__stub_helper", kHelper, 16, MachO::S_REGULAR, 0)};
        segment("__TEXT", 0, kData, MachO::VM_PROT_READ | MachO::VM_PROT_EXECUTE, text);
        std::vector<MachO::section> data{
            section("__DATA", "__la_symbol_ptr", kData, 8, MachO::S_LAZY_SYMBOL_POINTERS, 0)};
        if (withPointersSection) {
            data.push_back(
                section("__DATA", "__pointers", kData + 8, 4, MachO::S_NON_LAZY_SYMBOL_POINTERS, 0));
        }
        segment("__DATA", kData, 0x1000, MachO::VM_PROT_READ | MachO::VM_PROT_WRITE, data);

        // Rebase both lazy pointers; bind dyld_stub_binder; lazily bind an
        // SDK function and one of Core Foundation's.
        const Bytes rebase{0x11, 0x21, 0x00, 0x52, 0x00, 0x00, 0x00, 0x00};
        // The name is neither an SDK one nor one of Core Foundation's, so its ordinal is expected
        // to become 0x11. The eight bytes of this stream are also the distance the first MendImage
        // test expects between bind_off and lazy_bind_off.
        const Bytes bind{0x30, 0x40, 'd', 0, 0x71, 0x0c, 0x90, 0x00};
        // Two entries of 12 and 13 bytes less one shared row: the ordinals to be rewritten stand
        // at offsets 2 and 15 of the 24-byte stream, and the tests below look them up there.
        // Changing a name's length moves the second one.
        const Bytes lazy{0x71, 0x00, 0x30, 0x40, '_',  'X', 'P', 'L', 'M', 'f', 0,    0x90,
                         0x00, 0x71, 0x04, 0x30, 0x40, '_', 'C', 'F', 'g', 0,   0x90, 0x00};
        MachO::dyld_info_command info{};
        info.cmd = MachO::LC_DYLD_INFO_ONLY;
        info.cmdsize = sizeof info;
        // The three streams are placed end to end: rebase at 0x2000, bind at 0x2008 and lazy bind
        // at 0x2010, each 8, 8 and 24 bytes long.
        info.rebase_off = kLinkedit;
        info.rebase_size = std::uint32_t(rebase.size());
        info.bind_off = info.rebase_off + info.rebase_size;
        info.bind_size = std::uint32_t(bind.size());
        info.lazy_bind_off = info.bind_off + info.bind_size;
        info.lazy_bind_size = std::uint32_t(lazy.size());
        // 8 + 8 + 24 = 40 bytes. This is used as the vmsize as well, without rounding up to a
        // page; the mended image is expected to have 0x1000 there.
        const std::uint32_t linkeditSize = info.lazy_bind_off + info.lazy_bind_size - kLinkedit;
        segment("__LINKEDIT", kLinkedit, linkeditSize, MachO::VM_PROT_READ, {});
        dyldInfo_ = at;
        put(at, info);
        at += sizeof info;
        ++ncmds;

        // Written last because the number of commands and their total size are known only once
        // they have all been placed.
        MachO::mach_header header{};
        header.magic = MachO::MH_MAGIC;
        header.cputype = MachO::CPU_TYPE_I386;
        header.filetype = MachO::MH_BUNDLE;
        header.ncmds = ncmds;
        header.sizeofcmds = std::uint32_t(at - sizeof header);
        put(0, header);

        // jmp *kData; jmp *kData+4; push kData+12 (cache); jmp *kData+16 (binder); nop.
        const Bytes code{0xff, 0x25, 0x00, 0x10, 0x00, 0x00, 0xff, 0x25, 0x04, 0x10, 0x00, 0x00};
        std::copy(code.begin(), code.end(), image_.begin() + kStubs);
        // The push has a one-byte opcode and the jump a two-byte one, which puts their operands at
        // 1 and 5 + 2 = 7 bytes into the helper. The rest of the 16-byte section stays zero.
        const Bytes helper{0x68, 0x0c, 0x10, 0x00, 0x00, 0xff, 0x25, 0x10, 0x10, 0x00, 0x00, 0x90};
        std::copy(helper.begin(), helper.end(), image_.begin() + kHelper);
        // The order must match the offsets written into the dyld info above. The image is exactly
        // kLinkedit bytes long at this point, so the first stream lands at rebase_off.
        for (const Bytes* stream : {&rebase, &bind, &lazy}) {
            image_.insert(image_.end(), stream->begin(), stream->end());
        }
    }

    Bytes& image() { return image_; }
    // Copies the struct out rather than casting a pointer into the buffer, which would depend on
    // alignment. The caller must pass an offset with a whole T behind it.
    template <typename T>
    T get(std::size_t at) const
    {
        T value;
        std::memcpy(&value, image_.data() + at, sizeof value);
        return value;
    }
    MachO::segment_command segment(std::size_t index) const
    {
        // The offsets were noted while building but are also used after mending, so these reads
        // hold only as long as the mender leaves the original commands where they were.
        return get<MachO::segment_command>(segments_[index]);
    }
    MachO::dyld_info_command dyldInfo() const { return get<MachO::dyld_info_command>(dyldInfo_); }

private:
    template <typename T>
    void put(std::size_t at, const T& value)
    {
        std::memcpy(image_.data() + at, &value, sizeof value);
    }

    Bytes image_;
    std::vector<std::size_t> segments_;
    std::size_t dyldInfo_ = 0;
};

// The rebases a stream asks for, as (type, segment, offset), read the way
// the loader reads them, with only the opcodes these streams use.
using Rebase = std::tuple<int, int, std::uint32_t>;
// Plays the stream as a small state machine: type, segment and address persist from one opcode to
// the next, and each rebase takes a copy of all three. For the bundle's own stream 11 21 00 52 00
// it gives a pointer rebase in segment 1 at 0 and another at 4.
std::vector<Rebase> DecodeRebases(const Bytes& bytes, std::size_t offset, std::size_t size)
{
    std::vector<Rebase> rebases;
    int type = 0, segment = 0;
    std::uint32_t address = 0;
    for (std::size_t at = offset; at < offset + size;) {
        const std::uint8_t b = bytes[at++];
        const int immediate = b & 0x0f;
        switch (b & 0xf0) {
        // DONE ends the reading even if bytes are left, so zeros that pad the stream to a multiple
        // of four are not taken for anything else.
        case 0x00: return rebases;
        case 0x10: type = immediate; break;
        case 0x20: {
            segment = immediate;
            address = 0;
            // ULEB128: seven bits a byte, lowest first, with the top bit set on all but the last.
            // The bytes 82 10 give 0x02 + (0x10 << 7) = 0x802, the offset of the first stub's
            // operand.
            for (unsigned shift = 0;; shift += 7) {
                const std::uint8_t part = bytes.at(at++);
                address |= std::uint32_t(part & 0x7f) << shift;
                if ((part & 0x80) == 0) {
                    break;
                }
            }
            break;
        }
        case 0x50:
            // The address moves on by one 32-bit pointer after each rebase and keeps its value
            // afterwards, so a following 0x50 opcode goes on from there.
            for (int i = 0; i < immediate; ++i, address += 4) {
                rebases.emplace_back(type, segment, address);
            }
            break;
        // An unfamiliar opcode may have operands of its own, so the position after it is unknown.
        // Reading stops with a test failure instead of decoding operands as opcodes.
        default: ADD_FAILURE() << "rebase opcode " << int(b) << " not expected here"; return rebases;
        }
    }
    ADD_FAILURE() << "rebase stream without its DONE";
    return rebases;
}

// The load commands of an image, as (command, offset).
std::vector<std::pair<std::uint32_t, std::size_t>> Commands(const Bytes& image)
{
    // Steps from command to command by cmdsize, starting after the header. It checks no bounds, so
    // the image must hold its complete command table; the plug-in tests assert that the mending
    // succeeded before they get here.
    std::vector<std::pair<std::uint32_t, std::size_t>> commands;
    MachO::mach_header header;
    std::memcpy(&header, image.data(), sizeof header);
    std::size_t at = sizeof header;
    for (std::uint32_t i = 0; i < header.ncmds; ++i) {
        MachO::load_command command;
        std::memcpy(&command, image.data() + at, sizeof command);
        commands.emplace_back(command.cmd, at);
        at += command.cmdsize;
    }
    return commands;
}

// Decodes the new stream and compares it as a list, so order, duplicates and extra rebases count
// as well. The two pointer rebases of __DATA must come through ahead of the four new ones in
// __TEXT.
TEST(MendImage, RebasesEachStubOperandAsTextInTheStreamThatStartsLinkedit)
{
    Bundle bundle;
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    ASSERT_TRUE(zlv::mend::MendImage(bundle.image(), report, failure)) << failure.what;

    const auto info = bundle.dyldInfo();
    EXPECT_EQ(info.rebase_off, kLinkedit);
    EXPECT_EQ(info.rebase_size % 4, 0u);
    // The second number is the segment index and the third the offset inside it. __TEXT starts at
    // address 0, so for segment 0 the offset is simply the operand's address: 0x802, 0x808, 0x811
    // and 0x817.
    const std::vector<Rebase> expected{{MachO::REBASE_TYPE_POINTER, 1, 0x0},
                                       {MachO::REBASE_TYPE_POINTER, 1, 0x4},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kStubs + 2},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kStubs + 8},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kHelper + 1},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kHelper + 7}};
    EXPECT_EQ(DecodeRebases(bundle.image(), info.rebase_off, info.rebase_size), expected);
    EXPECT_EQ(report.textRebases, 4u);
    // The streams after it, each in the loader's order, carried over whole.
    EXPECT_EQ(info.bind_off, info.rebase_off + info.rebase_size);
    // The bind stream is still eight bytes long, so the walk has changed ordinals in place and
    // nothing was dropped or added.
    EXPECT_EQ(info.lazy_bind_off, info.bind_off + 8);
    // Byte 4 is the start of the first symbol name, after the two bytes of segment and offset, the
    // ordinal and the symbol opcode. It tells that the offset really leads to the moved lazy
    // stream.
    EXPECT_EQ(bundle.image()[info.lazy_bind_off + 4], '_');

    const auto linkedit = bundle.segment(2);
    // The segment must end exactly where the file ends, though the rebase stream inside it has
    // grown.
    EXPECT_EQ(linkedit.fileoff + linkedit.filesize, bundle.image().size());
    EXPECT_EQ(linkedit.vmsize, 0x1000u);
    // __TEXT read-execute, its two sections with text relocations marked.
    const auto text = bundle.segment(0);
    EXPECT_EQ(text.initprot, std::uint32_t(MachO::VM_PROT_READ | MachO::VM_PROT_EXECUTE));
    for (std::size_t s = 0; s < 2; ++s) {
        // __TEXT is the first load command, so its section headers follow the file header and one
        // segment command.
        const auto section = bundle.get<MachO::section>(
            sizeof(MachO::mach_header) + sizeof(MachO::segment_command) + s * sizeof(MachO::section));
        EXPECT_NE(section.flags & MachO::S_ATTR_LOC_RELOC, 0u) << section.sectname;
    }
    // Ties the mender to the checker: what one produces from this small image the other must
    // accept without a fault.
    EXPECT_EQ(zlv::strict::Faults(bundle.image()), std::vector<std::string>{});
}

// An ordinal is a position among the image's library load commands, counted from 1. The opcodes
// and the order of the LC_LOAD_DYLIB commands are therefore checked together: 0x11 must find
// libSystem first and 0x12 Core Foundation second.
TEST(MendImage, BindsEachNameToItsLibraryAndLoadsBoth)
{
    Bundle bundle;
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    ASSERT_TRUE(zlv::mend::MendImage(bundle.image(), report, failure)) << failure.what;
    const auto info = bundle.dyldInfo();
    EXPECT_EQ(bundle.image()[info.bind_off], 0x11);            // dyld_stub_binder: libSystem
    // The low four bits of a special ordinal are sign-extended, so 0xe reads as -2, the value for
    // a flat lookup.
    EXPECT_EQ(bundle.image()[info.lazy_bind_off + 2], 0x3e);   // the SDK's: flat
    EXPECT_EQ(bundle.image()[info.lazy_bind_off + 15], 0x12);  // Core Foundation's
    EXPECT_EQ(report.flatBinds, 0u);
    EXPECT_EQ(report.flatLazyBinds, 1u);
    // The binder's name from the bind stream and Core Foundation's from the lazy one; library
    // binds of both streams share this counter, while flat ones are reported apart.
    EXPECT_EQ(report.libraryBinds, 2u);

    std::vector<std::pair<std::string, MachO::dylib>> dylibs;
    for (const auto& [cmd, at] : Commands(bundle.image())) {
        if (cmd == MachO::LC_LOAD_DYLIB) {
            const auto command = bundle.get<MachO::dylib_command>(at);
            // dylib.name is an offset from the start of the command, not from the start of the
            // file, so the command's own offset has to be added.
            dylibs.emplace_back(
                reinterpret_cast<const char*>(bundle.image().data() + at + command.dylib.name),
                command.dylib);
        }
    }
    ASSERT_EQ(dylibs.size(), 2u);
    EXPECT_EQ(dylibs[0].first, "/usr/lib/libSystem.B.dylib");
    // Library versions are packed as 16 bits of major and 8 bits each of minor and patch, so 1 <<
    // 16 is 1.0.0 and 150 << 16 below is 150.0.0.
    EXPECT_EQ(dylibs[0].second.compatibility_version, 1u << 16);
    EXPECT_EQ(dylibs[1].first,
              "/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation");
    EXPECT_EQ(dylibs[1].second.compatibility_version, 150u << 16);
}

// The UUID of a file with its UUID zeroed, and the file without it.
std::pair<Bytes, Bytes> SplitUuid(Bytes image)
{
    // Stays empty when the image has no LC_UUID, which the caller's check for 16 bytes then
    // reports.
    Bytes uuid;
    for (const auto& [cmd, at] : Commands(image)) {
        if (cmd == MachO::LC_UUID) {
            // The 16 bytes of the UUID follow the command's two 4-byte fields, hence 8 up to 24.
            // The image was passed by value, so zeroing them leaves the caller's file as it is.
            uuid.assign(image.begin() + at + 8, image.begin() + at + 24);
            std::fill(image.begin() + at + 8, image.begin() + at + 24, 0);
        }
    }
    return {uuid, image};
}

// Mends two equal bundles and one that differs. Equal input must give equal files byte for byte,
// so nothing like the time or a random number may enter the output.
TEST(MendImage, NamesTheFileByAUuidOfItsContent)
{
    Bundle first, again, other;
    // The byte lies in the gap between the 12 bytes of __stubs and the helper at 0x810. It changes
    // the content without disturbing an instruction that the mender has to decode.
    other.image()[kStubs + 12] = 0x90;  // one byte of code more
    for (Bundle* bundle : {&first, &again, &other}) {
        zlv::mend::MendReport report;
        zlv::mend::Failure failure;
        ASSERT_TRUE(zlv::mend::MendImage(bundle->image(), report, failure)) << failure.what;
    }
    const auto [uuid, rest] = SplitUuid(first.image());
    ASSERT_EQ(uuid.size(), 16u);
    EXPECT_EQ(first.image(), again.image());
    EXPECT_NE(SplitUuid(other.image()).first, uuid);
    // MD5 of the file as it is with the UUID zero, as a version 3 UUID.
    auto digest = zlv::mend::Md5(rest);
    // The version goes into the high half of byte 6, so 0xd4 would become 0x34. The next line sets
    // the top two bits of byte 8 to binary 10, turning 0xe9 into 0xa9.
    digest[6] = std::uint8_t((digest[6] & 0x0f) | 0x30);
    digest[8] = std::uint8_t((digest[8] & 0x3f) | 0x80);
    EXPECT_EQ(uuid, Bytes(digest.begin(), digest.end()));
}

TEST(Md5, GivesTheDigestsOfRfc1321)
{
    const auto hex = [](const std::string& text) {
        const auto digest = zlv::mend::Md5(Bytes(text.begin(), text.end()));
        std::string out;
        for (std::uint8_t b : digest) {
            out += "0123456789abcdef"[b >> 4];
            out += "0123456789abcdef"[b & 15];
        }
        return out;
    };
    EXPECT_EQ(hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // 80 characters are more than one 64-byte block, so this input checks that the state is
    // carried from one block to the next.
    EXPECT_EQ(hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

// A way to make a good bundle one that MendImage must refuse. A plain function pointer is enough
// because the lambdas capture nothing.
struct RefusedCase {
    const char* name;
    void (*spoil)(Bundle&);
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    return out << c.name;
}

class RefusedImage : public testing::TestWithParam<RefusedCase> {};

// The copy for comparison is taken after the spoiling, so the test asks for the spoiled image back
// unchanged, not for the original bundle.
TEST_P(RefusedImage, IsLeftAsItWas)
{
    // This case is picked by its name because the extra section has to be laid out by the
    // constructor, while its spoil does nothing. If the case is renamed without changing this
    // line, the bundle stays mendable and the test fails.
    const bool withPointers = std::string(GetParam().name) == "pointers_section";
    Bundle bundle(withPointers);
    GetParam().spoil(bundle);
    const Bytes before = bundle.image();
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    EXPECT_FALSE(zlv::mend::MendImage(bundle.image(), report, failure));
    EXPECT_NE(failure.what, "");
    EXPECT_EQ(bundle.image(), before);
}

// In not_i386 byte 7 is the top byte of the little-endian cputype, so 7 becomes 0x01000007, the
// 64-bit x86 type. In stub_not_a_jump offset 6 is the first byte of the second stub, so the first
// one still decodes. In cut_short the last three bytes go, and __LINKEDIT then claims more than
// the file holds.
INSTANTIATE_TEST_SUITE_P(
    Images, RefusedImage,
    testing::Values(RefusedCase{"pointers_section", [](Bundle&) {}},
                    RefusedCase{"mended_before",
                                [](Bundle& b) {
                                    zlv::mend::MendReport report;
                                    zlv::mend::Failure failure;
                                    // A failed ASSERT returns from this lambda alone, not from the
                                    // test that called it.
                                    ASSERT_TRUE(zlv::mend::MendImage(b.image(), report, failure))
                                        << failure.what;
                                }},
                    RefusedCase{"not_i386", [](Bundle& b) { b.image()[7] = 0x01; }},
                    RefusedCase{"stub_not_a_jump", [](Bundle& b) { b.image()[kStubs + 6] = 0xe9; }},
                    RefusedCase{"cut_short", [](Bundle& b) { b.image().resize(b.image().size() - 3); }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The plug-in as the linker wrote it, mended: it keeps every rule; each
// change below breaks one, and the check names it. The first three are what
// the mender used to make (__TEXT writable, the rebase stream after the
// others, text relocations in unmarked sections).
class MendedPlugin {
public:
    // Reads and mends the file anew for each object, so what one case spoils cannot reach the
    // next. A file that cannot be opened leaves image empty, and mended then stays false without
    // MendImage being called.
    MendedPlugin()
    {
        std::ifstream in(ZLV_MAC_I386_LINKED_FILE, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        zlv::mend::MendReport report;
        zlv::mend::Failure failure;
        mended = !image.empty() && zlv::mend::MendImage(image, report, failure);
    }
    // The offset of the first load command of this kind (and segment name).
    std::size_t command(std::uint32_t cmd, const char* segment = nullptr) const
    {
        // The segment name is compared at offset 8, just behind cmd and cmdsize, so a name makes
        // sense only together with LC_SEGMENT. The comparison stops at 16 because a name that
        // fills its field has no terminator.
        for (const auto& [c, at] : Commands(image)) {
            if (c == cmd &&
                (segment == nullptr ||
                 std::strncmp(reinterpret_cast<const char*>(image.data() + at + 8), segment, 16) == 0)) {
                return at;
            }
        }
        // Offset 0 is the file header, not a command. A caller that goes on with it changes the
        // wrong bytes, but the test has been marked as failed by then.
        ADD_FAILURE() << "no command " << cmd;
        return 0;
    }
    template <typename T>
    T get(std::size_t at) const
    {
        T value;
        std::memcpy(&value, image.data() + at, sizeof value);
        return value;
    }
    template <typename T>
    void put(std::size_t at, const T& value)
    {
        std::memcpy(image.data() + at, &value, sizeof value);
    }
    // Reads a struct, lets the function edit it and writes it back to the same place. T must be
    // named at the call, because it cannot be deduced from a lambda.
    template <typename T>
    void change(std::size_t at, const std::function<void(T&)>& how)
    {
        T value = get<T>(at);
        how(value);
        put(at, value);
    }

    Bytes image;
    bool mended = false;
};

TEST(StrictMode, TheMendedPluginKeepsEveryRule)
{
    MendedPlugin plugin;
    ASSERT_TRUE(plugin.mended);
    EXPECT_EQ(zlv::strict::Faults(plugin.image), std::vector<std::string>{});
}

// One edit to the mended plug-in and the fault it must bring about. The text is matched as a part
// of a line, so wording around it may change.
struct BrokenRule {
    const char* name;
    std::function<void(MendedPlugin&)> spoil;
    const char* fault;  // a part of the line that names it
};

std::ostream& operator<<(std::ostream& out, const BrokenRule& c)
{
    return out << c.name;
}

class StrictModeRule : public testing::TestWithParam<BrokenRule> {};

// One edit can break more than one rule, so other faults are allowed beside the expected one; it
// is enough that some line contains the text. On failure the full list is printed.
TEST_P(StrictModeRule, IsNamedWhereItIsBroken)
{
    MendedPlugin plugin;
    ASSERT_TRUE(plugin.mended);
    GetParam().spoil(plugin);
    const std::vector<std::string> faults = zlv::strict::Faults(plugin.image);
    bool named = false;
    for (const std::string& fault : faults) {
        named |= fault.find(GetParam().fault) != std::string::npos;
    }
    EXPECT_TRUE(named) << testing::PrintToString(faults);
}

using Seg = MachO::segment_command;
// Finds a section header of __TEXT by name and returns its offset in the file, ready for
// change<MachO::section>. The headers follow the segment command directly.
const auto kTextSection = [](MendedPlugin& p, const char* name) {
    const std::size_t text = p.command(MachO::LC_SEGMENT, "__TEXT");
    for (std::uint32_t i = 0; i < p.get<Seg>(text).nsects; ++i) {
        const std::size_t at = text + sizeof(Seg) + i * sizeof(MachO::section);
        if (std::strncmp(p.get<MachO::section>(at).sectname, name, 16) == 0) {
            return at;
        }
    }
    ADD_FAILURE() << "no section " << name;
    // The explicit type is needed: a lambda without a declared return type must deduce the same
    // one from each return, and a bare 0 would be an int.
    return std::size_t(0);
};

INSTANTIATE_TEST_SUITE_P(
    Rules, StrictModeRule,
    testing::Values(
        BrokenRule{"text_writable",
                   [](MendedPlugin& p) {
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__TEXT"),
                                     [](Seg& s) { s.initprot |= MachO::VM_PROT_WRITE; });
                   },
                   "dyld: segment __TEXT maps the start of the file but is writable"},
        BrokenRule{"rebase_after_the_other_streams",
                   [](MendedPlugin& p) {
                       // The stream copied to the end of the file, as the mender used to put it.
                       const std::size_t infoAt = p.command(MachO::LC_DYLD_INFO_ONLY);
                       auto info = p.get<MachO::dyld_info_command>(infoAt);
                       // Copied out first, since inserting a vector's own range into itself is not
                       // allowed and the insertion may move its storage.
                       const Bytes stream(p.image.begin() + info.rebase_off,
                                          p.image.begin() + info.rebase_off + info.rebase_size);
                       // Must be read before the insertion, while the size is still the offset at
                       // which the copy will start.
                       info.rebase_off = std::uint32_t(p.image.size());
                       p.image.insert(p.image.end(), stream.begin(), stream.end());
                       p.put(infoAt, info);
                       // __LINKEDIT is stretched over the appended copy, so the stream stays
                       // inside its segment and its order is what the case puts to the test.
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__LINKEDIT"), [&](Seg& s) {
                           s.filesize += std::uint32_t(stream.size());
                           // Rounds up to a full page: 0x2345 + 0xfff is 0x3344, which gives
                           // 0x3000.
                           s.vmsize = (s.filesize + 0xfff) / 0x1000 * 0x1000;
                       });
                   },
                   "dyld: the bind info does not start after the rebase info"},
        BrokenRule{"text_relocations_unmarked",
                   [](MendedPlugin& p) {
                       p.change<MachO::section>(kTextSection(p, "__stubs"), [](MachO::section& s) {
                           s.flags &= ~std::uint32_t(MachO::S_ATTR_LOC_RELOC);
                       });
                   },
                   "text relocations in __TEXT,__stubs"},
        BrokenRule{"no_uuid",
                   [](MendedPlugin& p) {
                       // The command is made unrecognisable but keeps its cmdsize, so a walk over
                       // the commands still steps across it to the next.
                       p.change<MachO::load_command>(p.command(MachO::LC_UUID),
                                                     [](MachO::load_command& c) { c.cmd = 0x7fffffff; });
                   },
                   "link: no LC_UUID"},
        BrokenRule{"linkedit_writable",
                   [](MendedPlugin& p) {
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__LINKEDIT"),
                                     [](Seg& s) { s.initprot |= MachO::VM_PROT_WRITE; });
                   },
                   "__LINKEDIT is not read-only"},
        BrokenRule{"filesize_over_vmsize",
                   [](MendedPlugin& p) {
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__DATA"),
                                     [](Seg& s) { s.vmsize -= 0x1000; });
                   },
                   "segment __DATA has a filesize greater than its vmsize"},
        BrokenRule{"unknown_protection",
                   [](MendedPlugin& p) {
                       // Read, write and execute are the bits 1, 2 and 4, so 0x10 lies outside all
                       // three.
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__DATA"),
                                     [](Seg& s) { s.maxprot |= 0x10; });
                   },
                   "protections other than read, write and execute"},
        BrokenRule{"executable_vmsize",
                   [](MendedPlugin& p) {
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__TEXT"),
                                     [](Seg& s) { s.filesize -= 0x1000; });
                   },
                   "executable segment __TEXT has a vmsize other than its filesize"},
        BrokenRule{"section_outside_its_segment",
                   [](MendedPlugin& p) {
                       p.change<MachO::section>(kTextSection(p, "__text"),
                                                [](MachO::section& s) { s.size += 0x100000; });
                   },
                   "section __TEXT,__text lies outside its segment __TEXT"},
        BrokenRule{"segments_overlap",
                   [](MendedPlugin& p) {
                       // Moves the start of __DATA down by one page, into the memory that __TEXT
                       // still covers.
                       p.change<Seg>(p.command(MachO::LC_SEGMENT, "__DATA"),
                                     [](Seg& s) { s.vmaddr -= 0x1000; });
                   },
                   "segments __TEXT and __DATA overlap in memory"},
        BrokenRule{"strings_outside_linkedit",
                   [](MendedPlugin& p) {
                       // 0x100 is a file offset near the start of the file, far ahead of
                       // __LINKEDIT.
                       p.change<MachO::symtab_command>(p.command(MachO::LC_SYMTAB),
                                                       [](MachO::symtab_command& c) { c.stroff = 0x100; });
                   },
                   "the string table lies outside __LINKEDIT"},
        BrokenRule{"indirect_symbols_over_strings",
                   [](MendedPlugin& p) {
                       // Fetched before the edit because it comes from another command; pointing
                       // the indirect symbols at the same offset makes the two tables collide.
                       const std::uint32_t strings =
                           p.get<MachO::symtab_command>(p.command(MachO::LC_SYMTAB)).stroff;
                       p.change<MachO::dysymtab_command>(
                           p.command(MachO::LC_DYSYMTAB),
                           [&](MachO::dysymtab_command& c) { c.indirectsymoff = strings; });
                   },
                   "the indirect symbol table overlaps"},
        BrokenRule{"symbols_past_the_count",
                   [](MendedPlugin& p) {
                       p.change<MachO::dysymtab_command>(
                           p.command(MachO::LC_DYSYMTAB),
                           [](MachO::dysymtab_command& c) { c.nundefsym += 1000; });
                   },
                   "the undefined symbols run past the symbol count"},
        BrokenRule{"no_libsystem",
                   [](MendedPlugin& p) {
                       // command() returns the first match, so this case relies on libSystem being
                       // the first library the plug-in loads.
                       p.change<MachO::load_command>(p.command(MachO::LC_LOAD_DYLIB),
                                                     [](MachO::load_command& c) { c.cmd = 0x7fffffff; });
                   },
                   "link: no LC_LOAD_DYLIB of /usr/lib/libSystem.B.dylib"}),
    [](const testing::TestParamInfo<BrokenRule>& info) { return std::string(info.param.name); });

}  // namespace
