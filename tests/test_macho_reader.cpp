// The shared Mach-O reading: numbers and names never read past their
// stream, a ULEB's tenth byte read as dyld reads it or as the link tools do,
// and the opcode walks handing each record over with its position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macho/Opcodes.h"

namespace {

using zlv::macho::Bits;
using zlv::macho::Cursor;
using zlv::macho::Fault;
using zlv::macho::Opcode;
using zlv::macho::Span;
using zlv::macho::Step;
using Bytes = std::vector<unsigned char>;

// One row of the table below: the bytes offered as the whole stream, how surplus bits in the tenth
// byte are treated, and the outcome expected.
struct UlebCase {
    const char* name;
    Bytes bytes;
    Bits bits;
    Fault fault;
    // Compared only when fault is none, so the zeros in the failing rows claim nothing about what
    // a failed read leaves behind.
    std::uint64_t value;  // when read
    std::size_t length;   // bytes taken, when read
};

class Uleb : public testing::TestWithParam<UlebCase> {};

TEST_P(Uleb, ReadsWithinItsStream)
{
    const UlebCase& c = GetParam();
    // The end pointer is one past the last byte. For the empty row both pointers are equal, so the
    // read must fail before it touches a byte.
    Cursor in{c.bytes.data(), c.bytes.data() + c.bytes.size()};
    std::uint64_t value = 0;
    EXPECT_EQ(in.uleb(value, c.bits), c.fault);
    if (c.fault == Fault::none) {
        EXPECT_EQ(value, c.value);
        // The cursor itself moves, so its distance from the start is the count of bytes taken. In
        // the first row 0x7F ends the number and the 0x01 behind it must stay unread.
        EXPECT_EQ(static_cast<std::size_t>(in.p - c.bytes.data()), c.length);
    }
}

// Nine bytes of seven bits fill bits 0 to 62. The tenth holds two bits: one lands in bit 63, the
// other would be bit 64. Exact reading refuses that, dropped reading loses it and gives all ones.
const Bytes kTenthCarries = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03};
// Every payload here is zero, so the value would fit. It is the length that is refused, in both
// modes, because the tenth byte still asks for another.
const Bytes kEleven = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};

// The row giving 624485 adds seven bits a byte, lowest first: 0x65 + (0x0E << 7) + (0x26 << 14) =
// 101 + 1792 + 622592.
INSTANTIATE_TEST_SUITE_P(
    Cases, Uleb,
    testing::Values(UlebCase{"one_byte", {0x7F, 0x01}, Bits::exact, Fault::none, 0x7F, 1},
                    UlebCase{"two_bytes", {0xE5, 0x8E, 0x26}, Bits::exact, Fault::none, 624485, 3},
                    UlebCase{"all_64_bits",
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
                             Bits::exact,
                             Fault::none,
                             ~std::uint64_t{0},
                             10},
                    UlebCase{"empty", {}, Bits::exact, Fault::numberPastEnd, 0, 0},
                    UlebCase{"cut_short", {0x80, 0x80}, Bits::exact, Fault::numberPastEnd, 0, 0},
                    UlebCase{"tenth_byte_past_64_bits", kTenthCarries, Bits::exact, Fault::numberTooLarge, 0,
                             0},
                    UlebCase{"tenth_byte_past_64_bits_dropped", kTenthCarries, Bits::dropped, Fault::none,
                             ~std::uint64_t{0}, 10},
                    UlebCase{"eleven_bytes", kEleven, Bits::exact, Fault::numberTooLarge, 0, 0},
                    UlebCase{"eleven_bytes_dropped", kEleven, Bits::dropped, Fault::numberTooLarge, 0, 0}),
    [](const testing::TestParamInfo<UlebCase>& info) { return std::string(info.param.name); });

TEST(Sleb, ExtendsTheSignAndStopsAtTheEnd)
{
    // 0x7F has no continuation bit and its bit 6, the sign, is set, so the ones extend upwards to
    // -1. 0xC0 has the continuation bit set with nothing after it.
    const Bytes minus = {0x7F}, cut = {0xC0};
    std::int64_t value = 0;
    Cursor in{minus.data(), minus.data() + minus.size()};
    EXPECT_EQ(in.sleb(value), Fault::none);
    EXPECT_EQ(value, -1);
    Cursor short_{cut.data(), cut.data() + cut.size()};
    EXPECT_EQ(short_.sleb(value), Fault::numberPastEnd);
    Cursor eleven{kEleven.data(), kEleven.data() + kEleven.size()};
    EXPECT_EQ(eleven.sleb(value), Fault::numberTooLarge);
}

TEST(Name, NeedsItsNulInsideTheStream)
{
    const Bytes named = {'_', 'f', 0, 'x'};
    Cursor in{named.data(), named.data() + named.size()};
    const unsigned char* start = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(in.name(start, length), Fault::none);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start), length), "_f");
    // The cursor passes the NUL, though the length leaves it out. What remains is a lone 'x' with
    // no NUL, so the next read must fail.
    EXPECT_EQ(in.p, named.data() + 3);
    EXPECT_EQ(in.name(start, length), Fault::namePastEnd);
}

// A bind stream after two bytes of something else: ordinal, name, segment
// and offset, a bind, and an opcode the encoding does not define.
TEST(Walk, HandsOverEachRecordWithItsPosition)
{
    // By position: 2 ordinal, 3 name with its text up to 6, 7 segment with its offset at 8, 9
    // bind, 10 the undefined opcode. The last 0x90 would show up as an extra record if the walk
    // went on past the fault.
    const Bytes bytes = {0xAA, 0xAA, 0x11, 0x40, '_', 'f', 0, 0x72, 0x10, 0x90, 0xD0, 0x90};
    const Span file{bytes.data(), bytes.size()};
    std::vector<std::size_t> at;
    std::string name;
    // The stream starts at offset 2 of the span, yet positions count from the span's start, so the
    // first record is at 2, not 0.
    const auto end = zlv::macho::walkBinds(file, 2, bytes.size() - 2, Bits::exact, [&](const Opcode& op) {
        at.push_back(op.at);
        if (op.name != nullptr)
            name.assign(reinterpret_cast<const char*>(op.name), op.nameLength);
        if (op.at == 7) {
            // The offset's ULEB, the byte after 0x72, arrives already decoded.
            EXPECT_EQ(op.a, 0x10u);
        }
        return Step::more;
    });
    EXPECT_EQ(at, (std::vector<std::size_t>{2, 3, 7, 9}));
    EXPECT_EQ(name, "_f");
    EXPECT_EQ(end.fault, Fault::unknownOpcode);
    // The opcode that ended the walk is reported here, although the visitor was not called for it.
    EXPECT_EQ(end.last.at, 10u);
    EXPECT_EQ(end.last.byte, 0xD0);
}

TEST(Walk, StopsWhereTheVisitorSays)
{
    const Bytes bytes = {0x11, 0x00, 0x11, 0x00};  // rebase: type, done, type, done
    const Span file{bytes.data(), bytes.size()};
    int seen = 0;
    const auto stopped = zlv::macho::walkRebases(file, 0, bytes.size(), Bits::exact, [&](const Opcode& op) {
        ++seen;
        // Stops at the first done, at position 1, so the second pair is not visited and the count
        // stays at 2.
        return op.op == 0 ? Step::stop : Step::more;
    });
    // A stop asked for by the visitor is a good ending. Step::fail below makes the result not ok
    // and sets its own flag.
    EXPECT_TRUE(stopped.ok());
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(stopped.last.at, 1u);
    const auto failed =
        zlv::macho::walkRebases(file, 0, bytes.size(), Bits::exact, [](const Opcode&) { return Step::fail; });
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.failed);
    const Bytes cut = {0x22, 0x80};  // a rebase whose offset is cut short
    const auto truncated = zlv::macho::walkRebases(Span{cut.data(), cut.size()}, 0, cut.size(), Bits::exact,
                                                   [](const Opcode&) { return Step::more; });
    EXPECT_EQ(truncated.fault, Fault::numberPastEnd);
    // The position is that of the opcode whose operand broke off, not of the 0x80 at 1 where the
    // number began.
    EXPECT_EQ(truncated.last.at, 0u);
}

}  // namespace
