// The plug-in's number reader: the same float on every build and in every
// locale, exactly the C library's strtod in the C locale rounded to a float
// for every decimal text, and 0 for hexadecimal, infinity and NaN texts.
// A table of texts with their floats runs everywhere; where the C library
// has strtod_l and a correctly rounded strtod (glibc), many random texts,
// and the hardest ones (halfway between two doubles or two floats), are
// held to it as well.
#include "setup/ZLV_Number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#if defined(__GLIBC__)
#include <clocale>
#include <locale.h>
#include <stdlib.h>
#endif

namespace {

std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct NumberCase {
    const char* text;
    float expected;
    int read;  // characters the number takes; kAll: the whole text
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

const int kAll = -1;

const NumberCase kCases[] = {
    {"0.05", 0.05f, 4},
    {"0.02", 0.02f, 4},
    {"1", 1.0f, 1},
    {".5", 0.5f, 2},
    {"5.", 5.0f, 2},
    {"+2.5", 2.5f, 4},
    {"-0", -0.0f, 2},
    {"-0.0e5", -0.0f, 6},
    {"  \t0.25", 0.25f, 7},
    {"0,5", 0.0f, 1},
    {"12,75", 12.0f, 2},
    {"1e3", 1000.0f, 3},
    {"1E-2", 0.01f, 4},
    {"2.5e+1s", 25.0f, 6},
    {"1e", 1.0f, 1},
    {"1e+", 1.0f, 1},
    {"1.5e-x", 1.5f, 3},
    {".", 0.0f, 0},
    {"-.", 0.0f, 0},
    {"", 0.0f, 0},
    {"abc", 0.0f, 0},
    {"+", 0.0f, 0},
    // Hexadecimal, infinity and NaN texts are no numbers: of "0x1p-3" only
    // the "0" is read.
    {"0x1p-3", 0.0f, 1},
    {"-0X10", -0.0f, 2},
    {"inf", 0.0f, 0},
    {"-INFINITY", 0.0f, 0},
    {"nan", 0.0f, 0},
    {"NAN(123)", 0.0f, 0},
    // Past a float's range: an infinity; below its smallest: 0 or the
    // nearest subnormal.
    {"1e40", INFINITY, 4},
    {"-3.5e38", -INFINITY, 7},
    {"3.4028235e38", 3.4028235e38f, 12},
    {"3.40282356779733661637539395458142568448e38", INFINITY, kAll},  // halfway past the largest
    {"1e-40", 1e-40f, 5},
    {"1e-46", 0.0f, 5},
    {"1e-400", 0.0f, 6},
    {"1e400", INFINITY, 5},
    {"0.000000000000000000000000000000000000000000000001", 0.0f, kAll},
    {"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-45",
     0x1p-149f, kAll},
    // Halfway between two floats: ties go to even. A hair either side is
    // still that double, and so still the tie.
    {"16777217", 16777216.0f, 8},
    {"16777219", 16777220.0f, 8},
    {"16777217.000000000000000000000000000000000000000001", 16777216.0f, kAll},
    {"16777216.999999999999999999999999999999999999999999", 16777216.0f, kAll},
    // Rounded to a double first, as (float)strtod rounds: this lies just
    // above a float halfway point, but its nearest double is that point.
    {"1.00000005960464477539062500000000000001", 1.0f, kAll},
    // Many digits, long exponents.
    {"0.1000000000000000055511151231257827021181583404541015625", 0.1f, kAll},
    {"1e00000000000000000000000000000000000001", 10.0f, kAll},
    {"1e-99999999999999999999", 0.0f, kAll},
};

class NumberReader : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberReader, ReadsTheTextsFloat)
{
    const NumberCase& c = GetParam();
    const char* end = nullptr;
    const float got = ZLV_ReadNumber(c.text, &end);
    EXPECT_EQ(Bits(got), Bits(c.expected)) << got << " for " << c.expected;
    EXPECT_EQ(end - c.text, c.read == kAll ? static_cast<std::ptrdiff_t>(std::strlen(c.text)) : c.read);
    EXPECT_EQ(Bits(ZLV_ReadNumber(c.text)), Bits(got));
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberReader, ::testing::ValuesIn(kCases));

// Where the float changes, so where rounding from a value's first digits
// cannot tell and every digit counts: a point halfway between two doubles
// one of which is a float's tie (halfway between two floats) and the other
// not, since a value on such a tie's double goes to the float that is even.
const NumberCase kChangePoints[] = {
    // The double halfway above 1's first float tie (1 + 2^-24, which goes down
    // to even): on it, that tie's double, even, and so down; a hair above, the
    // next double and up; a hair below, down. Cut to 19, 20, 21, 38 and 39
    // digits, all below it.
    {"1.00000005960464488641292746251565404236316680908203125", 0x1p+0f, kAll},
    {"1.000000059604644886412927462515654042363166809082031250000000000000000000000000001", 0x1.000002p+0f,
     kAll},
    {"1.000000059604644886412927462515654042363166809082031249999999999999999999999999999999999999999",
     0x1p+0f, kAll},
    {"1.000000059604644886", 0x1p+0f, kAll},
    {"1.0000000596046448861", 0x1p+0f, kAll},
    {"1.00000005960464488", 0x1p+0f, kAll},
    {"1.0000000596046448864129274625156540423", 0x1p+0f, kAll},
    {"1.000000059604644886412927462515654042361", 0x1p+0f, kAll},
    // The double halfway below the next tie, which goes up to even: on it, up;
    // a hair below, down; leading zeros and a hair above.
    {"1.00000017881393421514957253748434595763683319091796875", 0x1.000004p+0f, kAll},
    {"1.00000017881393421514957253748434595763683319091796874999999999999999999999999999999", 0x1.000002p+0f,
     kAll},
    {"00001.000000178813934215149572537484345957636833190917968750000000000000000000000000000000000000"
     "00000000000001",
     0x1.000004p+0f, kAll},
    // Half the smallest float (a tie between 0 and 2^-149), the double halfway
    // above it: on it, 0; a hair above, the smallest float; below, 0; and the
    // same digits after 100 zeros with an exponent.
    {"0.0000000000000000000000000000000000000000000007006492321624086132495557649092294049409316431898"
     "108932566862509594847051068879856145545196233538058149352890714202119620823694390310265589505434"
     "0362548828125",
     0.0f, kAll},
    {"0.0000000000000000000000000000000000000000000007006492321624086132495557649092294049409316431898"
     "108932566862509594847051068879856145545196233538058149352890714202119620823694390310265589505434"
     "036254882812500001",
     0x1p-149f, kAll},
    {"0.0000000000000000000000000000000000000000000007006492321624086132495557649092294049409316431898"
     "108932566862509594847051068879856145545196233538058149352890714202119620823694390310265589505434"
     "036254882812499999999999999999999",
     0.0f, kAll},
    {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000700649232162408613249555764909229404940931643189810893256686250959484705106887985614554519"
     "623353805814935289071420211962082369439031026558950543403625488281251e55",
     0x1p-149f, kAll},
    // The double halfway below the point past which a float overflows: on it,
    // that point's double, even, so an infinity; a hair above too; a hair
    // below, the largest float.
    {"340282356779733642748073463979561713664", INFINITY, kAll},
    {"340282356779733642748073463979561713664.0000000000000000000000000000001", INFINITY, kAll},
    {"340282356779733642748073463979561713663.999999999999999999999999999999", 0x1.fffffep+127f, kAll},
    // A tie with trailing zeros; a negative value a hair above the first.
    {"16777219.000000000000000000000000000000000000", 0x1.000004p+24f, kAll},
    {"-1.000000059604644886412927462515654042363166809082031250000000000000000000000000000001",
     -0x1.000002p+0f, kAll},
};

INSTANTIATE_TEST_SUITE_P(ChangePoints, NumberReader, ::testing::ValuesIn(kChangePoints));

TEST(NumberReaderLength, DigitsBeyondAnyLineStillCount)
{
    // A 1 followed by 5000 zeros and a last 1, times 10^-5001: just above 1.
    const std::string justAboveOne = "0." + std::string(5000, '0') + "1" + "e5001";
    EXPECT_EQ(ZLV_ReadNumber(justAboveOne.c_str()), 1.0f);
    const std::string halfwayAndABit =
        "1.00000005960464477539062500000000000000" + std::string(3000, '0') + "1";
    EXPECT_EQ(ZLV_ReadNumber(halfwayAndABit.c_str()), 1.0f);  // still the double's tie
}

#if defined(__GLIBC__)

// What the C library reads in the C locale, rounded to a float: the
// reference for every decimal text. Only the characters a decimal number
// can hold are handed to it, so that it reads no hexadecimal, infinity or
// NaN text either.
float Reference(const std::string& text)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    std::size_t start = 0;
    while (start < text.size() && std::strchr(" \t\n\v\f\r", text[start]) != nullptr && text[start] != '\0')
        ++start;
    std::size_t stop = start;
    while (stop < text.size() && text[stop] != '\0' && std::strchr("0123456789.eE+-", text[stop]) != nullptr)
        ++stop;
    const std::string decimal = text.substr(0, stop);
    return static_cast<float>(strtod_l(decimal.c_str(), nullptr, c));
}

void ExpectAsReference(const std::string& text)
{
    const float want = Reference(text), got = ZLV_ReadNumber(text.c_str());
    ASSERT_EQ(Bits(got), Bits(want)) << '"' << text << "\": " << got << " for " << want;
}

TEST(NumberReaderAgainstStrtod, TheTable)
{
    for (const NumberCase& c : kCases)
        ExpectAsReference(c.text);
}

TEST(NumberReaderAgainstStrtod, TheChangePoints)
{
    for (const NumberCase& c : kChangePoints)
        ExpectAsReference(c.text);
}

TEST(NumberReaderAgainstStrtod, RandomTexts)
{
    std::mt19937_64 random(20260601);
    const std::string alphabet = "0123456789012345678901234567890123456789..eE+- \t,x";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        ExpectAsReference(text);
    }
}

TEST(NumberReaderAgainstStrtod, RandomNumbersOfEveryMagnitude)
{
    std::mt19937_64 random(20260602);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 40);
        const int point = static_cast<int>(random() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        text += "e" + std::to_string(static_cast<int>(random() % 740) - 370);
        ExpectAsReference(text);
    }
}

// Up to 15 digits times powers of ten past the doubles' exact ones (beyond
// 10^22 either way), each power alone and the 15 digits of floats'
// halfway points, a unit either side in the last digit.
TEST(NumberReaderAgainstStrtod, PowersPastTheExactOnes)
{
    for (int power = -50; power <= 50; ++power) {
        for (const char* digits : {"1", "3", "999999999999999", "123456789012345"})
            ExpectAsReference(std::string(digits) + "e" + std::to_string(power));
    }
    std::mt19937_64 random(20270102);
    char text[64];
    for (int i = 0; i < 100000; ++i) {
        // A float from about 10^-45 to 10^38, and the point halfway to the
        // next one.
        const std::uint32_t bits = 1 + static_cast<std::uint32_t>(random() % 0x7F7FFFFFu);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        const double half = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
        std::snprintf(text, sizeof text, "%.14e", half);
        // The 15 digits as a whole number, and a unit either side.
        const std::string written(text);
        const std::size_t e = written.find('e');
        const long long whole = std::stoll(written.substr(0, 1) + written.substr(2, e - 2));
        const int power = std::stoi(written.substr(e + 1)) - 14;
        for (long long d = whole - 1; d <= whole + 1; ++d)
            ExpectAsReference(std::to_string(d) + "e" + std::to_string(power));
    }
}

// The texts where rounding is hardest: exactly halfway between two
// doubles, or two floats, and a digit's worth to either side.
TEST(NumberReaderAgainstStrtod, HalfwayPoints)
{
    std::mt19937_64 random(20260603);
    char text[1200];
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFFull;
        if ((bits >> 52) == 0x7FF)
            continue;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Halfway to the next double, exact in a long double's 64 bits.
        const long double half = (static_cast<long double>(d) + std::nextafter(d, INFINITY)) / 2;
        std::snprintf(text, sizeof text, "%.800Le", half);
        ExpectAsReference(text);
        std::string trimmed = text;
        trimmed = trimmed.substr(0, trimmed.find_last_not_of('0', trimmed.find('e') - 1) + 1) +
                  trimmed.substr(trimmed.find('e'));
        ExpectAsReference(trimmed);
        std::string above = trimmed;
        above.insert(above.find('e'), "0000001");
        ExpectAsReference(above);

        // Halfway between two floats, exact in a double.
        std::uint32_t fbits = static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu;
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        const double fhalf = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        std::snprintf(text, sizeof text, "%.200e", fhalf);
        ExpectAsReference(text);
        std::snprintf(text, sizeof text, "%.17e", fhalf);
        ExpectAsReference(text);
    }
}

// The points where the float changes, of floats of every size, subnormal
// and near the largest among them: the doubles halfway either side of a
// float's tie, in full and a hair either side, and cut to 19, 20, 38 and 39
// digits, rounded as printed, which lie close on either side.
TEST(NumberReaderAgainstStrtod, PointsWhereTheFloatChanges)
{
    std::mt19937_64 random(20270103);
    char text[400];
    for (int i = 0; i < 30000; ++i) {
        // Every tenth near the largest float, every tenth subnormal.
        std::uint32_t bits = static_cast<std::uint32_t>(random() % 0x7F7FFFFFu);
        if (i % 10 == 1)
            bits = 0x7F7FFFFFu - static_cast<std::uint32_t>(random() % 64);
        else if (i % 10 == 2)
            bits = static_cast<std::uint32_t>(random() % 0x800000u);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Half a unit above it, written so that it holds past the largest
        // float too: there the point of overflow.
        const double half = f >= FLT_MIN ? std::ldexp(1.0, std::ilogb(f) - 24) : 0x1p-150;
        const double tie = static_cast<double>(f) + half;
        for (const double side : {-INFINITY, INFINITY}) {
            // Exact in a long double's 64 bits: the tie's 25 and one more.
            const long double point = (static_cast<long double>(tie) + std::nextafter(tie, side)) / 2;
            std::snprintf(text, sizeof text, "%.300Le", point);
            const std::string full(text);
            const std::size_t e = full.find('e');
            const std::string digits = full.substr(0, full.find_last_not_of('0', e - 1) + 1);
            const std::string power = full.substr(e);
            ExpectAsReference(digits + power);
            ExpectAsReference(digits + "000000000000000000001" + power);
            std::string below = digits;
            --below.back();
            ExpectAsReference(below + "999999999999999999999" + power);
            for (const int kept : {19, 20, 38, 39}) {
                std::snprintf(text, sizeof text, "%.*Le", kept - 1, point);
                ExpectAsReference(text);
            }
        }
    }
}

#endif

}  // namespace
