// The mender of the 32-bit mac.xpl: the bind opcode walk rewrites the
// "this image" ordinal and no operand byte that looks like it; the rebases it
// adds land on the stubs' absolute operands, in a stream at the end of
// __LINKEDIT; files it cannot mend are refused and left as they were.
#include "buildtools/MachOMend.h"

#include <llvm/BinaryFormat/MachO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zlv::mend::Bytes;
namespace MachO = llvm::MachO;

struct WalkCase {
    // This also becomes the suffix of the test's name, so gtest needs it unique within the suite
    // and built from letters, digits and underscores only.
    const char* name;
    Bytes stream;
    Bytes expected;  // the stream after the walk
    // Counts the ordinals that change, not the ones that end up flat: a 0x3e already in the stream
    // adds nothing.
    std::size_t rewritten;
};

// gtest prints a parameter through this operator; without it a failure would show the struct as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const WalkCase& c)
{
    return out << c.name;
}

class BindWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(BindWalk, RewritesOnlyTheThisImageOpcode)
{
    const WalkCase& c = GetParam();
    // Bytes before and after the stream are not the walk's to touch.
    Bytes bytes{0x30, 0x30};
    // The guard bytes are 0x30 on purpose, the very value the walk looks for: a walk that starts
    // early or runs past its size would turn one of them into 0x3e and fail the comparison below.
    bytes.insert(bytes.end(), c.stream.begin(), c.stream.end());
    bytes.push_back(0x30);
    zlv::mend::Failure failure;
    // Offset 2 skips the two leading guards, and the size leaves out the trailing one.
    EXPECT_EQ(zlv::mend::FlattenBindOrdinals(bytes, 2, c.stream.size(), failure), c.rewritten);
    // The count alone cannot tell success from refusal, since a stream with nothing to rewrite
    // also gives 0; the empty text is what marks success.
    EXPECT_EQ(failure.what, "");
    Bytes expected{0x30, 0x30};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(0x30);
    EXPECT_EQ(bytes, expected);
}

// The high four bits of a bind opcode select the operation and the low four are its immediate. For
// the special ordinals the immediate is a signed nibble, so 0x30 is 0 (this image), 0x3f is -1 and
// 0x3e is -2 (flat lookup). The rewrite swaps one byte for one byte, so the stream keeps its
// length and no offset into it moves.
INSTANTIATE_TEST_SUITE_P(
    Streams, BindWalk,
    testing::Values(
        // SET_DYLIB_SPECIAL_IMM 0, SET_SYMBOL "_a", SET_SEGMENT 1 offset 0, DO_BIND, DONE.
        WalkCase{"one_bind",
                 {0x30, 0x40, '_', 'a', 0, 0x71, 0x00, 0x90, 0x00},
                 {0x3e, 0x40, '_', 'a', 0, 0x71, 0x00, 0x90, 0x00},
                 1},
        // A lazy bind stream: a DONE after each entry, the walk goes on.
        WalkCase{"lazy_entries",
                 {0x71, 0x04, 0x30, 0x40, '_', 'b', 0, 0x90, 0x00, 0x71, 0x08, 0x30, 0x40, '_', 'c', 0, 0x90,
                  0x00},
                 {0x71, 0x04, 0x3e, 0x40, '_', 'b', 0, 0x90, 0x00, 0x71, 0x08, 0x3e, 0x40, '_', 'c', 0, 0x90,
                  0x00},
                 2},
        // "0" in a name is the byte 0x30.
        WalkCase{
            "zero_in_a_name", {0x40, '_', '0', '0', 0, 0x30, 0x90}, {0x40, '_', '0', '0', 0, 0x3e, 0x90}, 1},
        // Operands of 0x30: an offset, an addend, a count and a skip, an address step.
        WalkCase{"operand_bytes",
                 {0x71, 0xb0, 0x30, 0x60, 0x30, 0xc0, 0x30, 0x30, 0x80, 0x30, 0xa0, 0x30, 0x30},
                 {0x71, 0xb0, 0x30, 0x60, 0x30, 0xc0, 0x30, 0x30, 0x80, 0x30, 0xa0, 0x30, 0x3e},
                 1},
        // Other ordinals stay: a library by number, the main executable (-1), flat already (-2).
        WalkCase{"other_ordinals", {0x11, 0x20, 0x30, 0x3f, 0x3e}, {0x11, 0x20, 0x30, 0x3f, 0x3e}, 0},
        WalkCase{"empty", {}, {}, 0}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

struct BadStreamCase {
    const char* name;
    Bytes stream;
};

std::ostream& operator<<(std::ostream& out, const BadStreamCase& c)
{
    return out << c.name;
}

class BadBindStream : public testing::TestWithParam<BadStreamCase> {};

// A refusal shows as a count of 0 together with a reason in `failure.what`; both are checked
// because 0 is also a valid answer for a good stream.
TEST_P(BadBindStream, IsRefusedAndLeftAlone)
{
    Bytes bytes = GetParam().stream;
    const Bytes before = bytes;
    zlv::mend::Failure failure;
    EXPECT_EQ(zlv::mend::FlattenBindOrdinals(bytes, 0, bytes.size(), failure), 0u);
    EXPECT_NE(failure.what, "");
    EXPECT_EQ(bytes, before);
}

// Each stream opens with a 0x30 that could be rewritten before the walk reaches the bad part, so a
// mender that changes bytes as it goes, without checking first or undoing, fails the comparison.
// In "offset_cut_short" the 0x80 has its continuation bit set, which promises another byte of the
// offset that never comes.
INSTANTIATE_TEST_SUITE_P(Streams, BadBindStream,
                         testing::Values(BadStreamCase{"offset_cut_short", {0x30, 0x71, 0x80}},
                                         BadStreamCase{"name_without_its_end", {0x30, 0x40, '_', 'a'}},
                                         BadStreamCase{"threaded_opcode", {0x30, 0xd0}}),
                         [](const testing::TestParamInfo<BadStreamCase>& info) {
                             return std::string(info.param.name);
                         });

// A small bundle as ld64.lld.darwinold-13 lays one out: __TEXT with two
// stubs and the stub helper, __DATA with their two lazy pointers, __LINKEDIT
// with the rebase, bind and lazy bind streams, and the LC_DYLD_INFO_ONLY that
// finds them.
constexpr std::uint32_t kStubs = 0x100, kHelper = 0x110, kData = 0x1000, kLinkedit = 0x2000;

// Holds the image as plain bytes and remembers only where the load commands lie. The getters copy
// a command out of the bytes at each call, so after a mend they show the mended values, even if
// the vector has grown and moved. Copies taken before the mend stay old.
class Bundle {
public:
    // Writes the load commands one after another while `at` tracks the next free position, then
    // the header, the code and last the __LINKEDIT streams. The optional section gives __DATA a
    // non-lazy pointer section, which the mender is expected to refuse.
    explicit Bundle(bool withPointersSection = false)
    {
        image_.assign(kLinkedit, 0);
        std::size_t at = sizeof(MachO::mach_header);
        std::uint32_t ncmds = 0;
        const auto segment = [&](const char* name, std::uint32_t address, std::uint32_t size,
                                 std::vector<MachO::section> sections) {
            // The zero fill matters: the names are copied without their terminator, and the rest
            // of the 16-byte field must be zero. The section lambda relies on the same.
            MachO::segment_command command{};
            command.cmd = MachO::LC_SEGMENT;
            // The section headers belong to the command and follow it directly, so its size covers
            // them; a reader steps to the next command by this value.
            command.cmdsize = std::uint32_t(sizeof command + sections.size() * sizeof(MachO::section));
            std::memcpy(command.segname, name, std::strlen(name));
            // Addresses and file offsets are the same number throughout, which lets the tests
            // index the image with constants such as kStubs.
            command.vmaddr = command.fileoff = address;
            command.vmsize = command.filesize = size;
            command.maxprot = MachO::VM_PROT_READ | MachO::VM_PROT_WRITE | MachO::VM_PROT_EXECUTE;
            // No write permission at first, so the later check of `initprot` on __TEXT shows a
            // change that the mender made.
            command.initprot = MachO::VM_PROT_READ | MachO::VM_PROT_EXECUTE;
            command.nsects = std::uint32_t(sections.size());
            // Positions are kept in the order of the calls: 0 is __TEXT, 1 is __DATA, 2 is
            // __LINKEDIT. The segment numbers in the rebase opcodes count the same way.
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
            // For a stub section `reserved2` is the size of one stub: 12 bytes at 6 each make two
            // stubs.
            s.reserved2 = stubSize;
            return s;
        };
        std::vector<MachO::section> text{
            section("__TEXT", "__stubs", kStubs, 12, MachO::S_SYMBOL_STUBS, 6),
            section("__TEXT", "__stub_helper", kHelper, 16, MachO::S_REGULAR, 0)};
        segment("__TEXT", 0, kData, text);
        std::vector<MachO::section> data{
            section("__DATA", "__la_symbol_ptr", kData, 8, MachO::S_LAZY_SYMBOL_POINTERS, 0)};
        if (withPointersSection) {
            data.push_back(
                section("__DATA", "__pointers", kData + 8, 4, MachO::S_NON_LAZY_SYMBOL_POINTERS, 0));
        }
        segment("__DATA", kData, 0x1000, data);

        // Rebase both lazy pointers; bind dyld_stub_binder; lazily bind _f and _g.
        const Bytes rebase{0x11, 0x21, 0x00, 0x52, 0x00, 0x00, 0x00, 0x00};
        const Bytes bind{0x30, 0x40, 'd', 0, 0x21, 0x0c, 0x90, 0x00};
        const Bytes lazy{0x21, 0x00, 0x30, 0x40, '_', 'f', 0, 0x90, 0x00,
                         0x21, 0x04, 0x30, 0x40, '_', 'g', 0, 0x90, 0x00};
        MachO::dyld_info_command info{};
        info.cmd = MachO::LC_DYLD_INFO_ONLY;
        info.cmdsize = sizeof info;
        info.rebase_off = kLinkedit;
        info.rebase_size = std::uint32_t(rebase.size());
        // Each stream starts where the one before it ends: rebase at 0x2000, bind at 0x2008, lazy
        // bind at 0x2010. The loop that appends them must keep this order.
        info.bind_off = info.rebase_off + info.rebase_size;
        info.bind_size = std::uint32_t(bind.size());
        info.lazy_bind_off = info.bind_off + info.bind_size;
        info.lazy_bind_size = std::uint32_t(lazy.size());
        // 0x2010 + 18 - 0x2000 = 0x22 bytes, which is no multiple of 4, so the mender has to align
        // before it can add its own stream.
        const std::uint32_t linkeditSize = info.lazy_bind_off + info.lazy_bind_size - kLinkedit;
        segment("__LINKEDIT", kLinkedit, linkeditSize, {});
        dyldInfo_ = at;
        put(at, info);
        at += sizeof info;
        ++ncmds;

        // Written after the commands because their number and total size are known only now.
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
        // The push has a one-byte opcode, so its operand lies at +1; the jump starts at +5 with a
        // two-byte opcode, so its operand lies at +7. The section is 16 bytes long and these bytes
        // fill 12 of them.
        const Bytes helper{0x68, 0x0c, 0x10, 0x00, 0x00, 0xff, 0x25, 0x10, 0x10, 0x00, 0x00, 0x90};
        std::copy(helper.begin(), helper.end(), image_.begin() + kHelper);
        // The image is exactly kLinkedit bytes long up to here, so appending puts the first stream
        // at the offset recorded for it.
        for (const Bytes* stream : {&rebase, &bind, &lazy}) {
            image_.insert(image_.end(), stream->begin(), stream->end());
        }
    }

    // A mutable reference, since the mender works on the vector in place and lengthens it.
    Bytes& image() { return image_; }
    template <typename T>
    T get(std::size_t at) const
    {
        // Copied rather than cast, because a position in the byte vector need not suit the type's
        // alignment. The caller must pass a position with a whole T behind it.
        T value;
        std::memcpy(&value, image_.data() + at, sizeof value);
        return value;
    }
    MachO::segment_command segment(std::size_t index) const
    {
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
// Keeps type, segment and address as running state, as the opcodes set them, and records one entry
// per rebase. The result is in stream order, so comparing it checks the order too. An unexpected
// opcode or a missing DONE fails the test and returns what was read so far.
std::vector<Rebase> DecodeRebases(const Bytes& bytes, std::size_t offset, std::size_t size)
{
    std::vector<Rebase> rebases;
    int type = 0, segment = 0;
    std::uint32_t address = 0;
    for (std::size_t at = offset; at < offset + size;) {
        const std::uint8_t b = bytes[at++];
        const int immediate = b & 0x0f;
        switch (b & 0xf0) {
        // DONE ends the reading even when bytes remain, so zero padding behind it does no harm.
        case 0x00: return rebases;
        case 0x10: type = immediate; break;
        case 0x20: {
            segment = immediate;
            address = 0;
            // The offset is a ULEB128: seven bits a byte, lowest first, with the top bit set while
            // more follow. The first stub operand, 0x102, is stored as 0x82 0x02: 2 + (2 << 7) =
            // 258.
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
            // The address moves on by one 32-bit pointer after each rebase and keeps its value for
            // the next opcode.
            for (int i = 0; i < immediate; ++i, address += 4) {
                rebases.emplace_back(type, segment, address);
            }
            break;
        default: ADD_FAILURE() << "rebase opcode " << int(b) << " not expected here"; return rebases;
        }
    }
    ADD_FAILURE() << "rebase stream without its DONE";
    return rebases;
}

TEST(MendImage, RebasesEachStubOperandAsTextInANewStreamAtTheEndOfLinkedit)
{
    Bundle bundle;
    const std::size_t before = bundle.image().size();
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    ASSERT_TRUE(zlv::mend::MendImage(bundle.image(), report, failure)) << failure.what;

    const auto info = bundle.dyldInfo();
    // The old file ends at 0x2022, so the new stream starts at 0x2024, the next multiple of 4.
    EXPECT_EQ(info.rebase_off, (before + 3) / 4 * 4);
    EXPECT_EQ(info.rebase_size % 4, 0u);
    // The two __DATA rebases come first because the load command can point to just one stream: the
    // new one has to repeat the old entries and then add its own. __TEXT starts at address 0, so
    // its offsets equal the addresses.
    const std::vector<Rebase> expected{{MachO::REBASE_TYPE_POINTER, 1, 0x0},
                                       {MachO::REBASE_TYPE_POINTER, 1, 0x4},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kStubs + 2},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kStubs + 8},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kHelper + 1},
                                       {MachO::REBASE_TYPE_TEXT_ABSOLUTE32, 0, kHelper + 7}};
    EXPECT_EQ(DecodeRebases(bundle.image(), info.rebase_off, info.rebase_size), expected);
    EXPECT_EQ(report.textRebases, 4u);

    const auto linkedit = bundle.segment(2);
    // The segment must grow to cover the padding and the new stream, and nothing may lie behind
    // it.
    EXPECT_EQ(linkedit.fileoff + linkedit.filesize, bundle.image().size());
    // It was 0x22 at first; the mapped size is expected in whole pages of 0x1000.
    EXPECT_EQ(linkedit.vmsize, 0x1000u);
    const auto text = bundle.segment(0);
    const std::uint32_t rwx = MachO::VM_PROT_READ | MachO::VM_PROT_WRITE | MachO::VM_PROT_EXECUTE;
    // The added rebases make the loader write into __TEXT, so the segment has to be writable from
    // the start.
    EXPECT_EQ(text.initprot, rwx);
    EXPECT_EQ(text.maxprot, rwx);
}

TEST(MendImage, MakesEveryBindAFlatLookup)
{
    Bundle bundle;
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    ASSERT_TRUE(zlv::mend::MendImage(bundle.image(), report, failure)) << failure.what;
    const auto info = bundle.dyldInfo();
    EXPECT_EQ(bundle.image()[info.bind_off], 0x3e);
    // Each lazy entry is nine bytes long with its ordinal opcode third, which puts the two at 2
    // and 9 + 2 = 11.
    EXPECT_EQ(bundle.image()[info.lazy_bind_off + 2], 0x3e);
    EXPECT_EQ(bundle.image()[info.lazy_bind_off + 11], 0x3e);
    EXPECT_EQ(report.flatBinds, 1u);
    EXPECT_EQ(report.flatLazyBinds, 2u);
}

struct RefusedCase {
    const char* name;
    // Damages a freshly built bundle before the mender sees it. A plain function pointer, so the
    // lambdas given here cannot capture anything.
    void (*spoil)(Bundle&);
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    return out << c.name;
}

class RefusedImage : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImage, IsLeftAsItWas)
{
    // This case needs its section when the bundle is built, before `spoil` runs, so it is picked
    // by name and its `spoil` does nothing. Renaming the case without changing this line would
    // test an ordinary bundle, which the mender accepts.
    const bool withPointers = std::string(GetParam().name) == "pointers_section";
    Bundle bundle(withPointers);
    GetParam().spoil(bundle);
    // Taken after `spoil`, so "mended_before" is compared with the image as the first mend left
    // it.
    const Bytes before = bundle.image();
    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    EXPECT_FALSE(zlv::mend::MendImage(bundle.image(), report, failure));
    EXPECT_NE(failure.what, "");
    EXPECT_EQ(bundle.image(), before);
}

// "not_i386" sets the top byte of the little-endian CPU type, making 0x00000007 into 0x01000007,
// the 64-bit x86 type. "stub_not_a_jump" alters only the second stub, so the refusal comes after a
// good first one. "cut_short" drops 3 bytes, so the lazy stream and __LINKEDIT reach past the end
// of the file.
INSTANTIATE_TEST_SUITE_P(
    Images, RefusedImage,
    testing::Values(RefusedCase{"pointers_section", [](Bundle&) {}},
                    RefusedCase{"mended_before",
                                [](Bundle& b) {
                                    // The first mend has a report and failure of its own, so the
                                    // test's `failure` can be filled only by the second, which
                                    // must be refused.
                                    zlv::mend::MendReport report;
                                    zlv::mend::Failure failure;
                                    ASSERT_TRUE(zlv::mend::MendImage(b.image(), report, failure))
                                        << failure.what;
                                }},
                    RefusedCase{"not_i386", [](Bundle& b) { b.image()[7] = 0x01; }},
                    RefusedCase{"stub_not_a_jump", [](Bundle& b) { b.image()[kStubs + 6] = 0xe9; }},
                    RefusedCase{"cut_short", [](Bundle& b) { b.image().resize(b.image().size() - 3); }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
