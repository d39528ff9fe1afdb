// Line reader: every line-ending convention, lines longer than the buffer,
// the edge sizes, and what the caller's buffer holds at end of file; over
// text in memory and over a file on disk, in every encoding the source
// decodes.
#include "setup/ZLV_LineReader.h"

#include <gtest/gtest.h>

#include "ScratchFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr char kUntouched = '#';

// Shows CR and LF so a failing case says which terminator went wrong.
std::string Visible(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>";
        } else {
            out += c;
        }
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string input;
    int size;
    std::vector<std::string> expected;  // the texts of the successive reads
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c)
{
    return os << c.name;
}

const std::string k300 = std::string(300, 'x');

const ReadCase kReadCases[] = {
    {"LfEnding", "abc\nnext", 256, {"abc\n", "next"}},
    {"CrEnding", "abc\rnext", 256, {"abc\r", "next"}},
    {"CrLfEnding", "abc\r\nnext", 256, {"abc\r", "next"}},
    {"LfCrEnding", "abc\n\rnext", 256, {"abc\n", "next"}},
    {"CrCrIsTwoLines", "\r\r", 256, {"\r", "\r"}},
    {"LfLfIsTwoLines", "\n\n", 256, {"\n", "\n"}},
    {"LfCrLfIsTwoLines", "\n\r\n", 256, {"\n", "\n"}},
    {"CrLfCrLfIsTwoLines", "a\r\n\r\nb", 256, {"a\r", "\r", "b"}},
    {"EmptyLineCrLf", "\r\nabc\r\n", 256, {"\r", "abc\r"}},
    {"MixedEndingsInOneFile",
     "one\rtwo\nthree\r\nfour\n\rfive",
     256,
     {"one\r", "two\n", "three\r", "four\n", "five"}},
    {"LastLineWithoutTerminator", "first\nlast", 256, {"first\n", "last"}},
    {"TerminatorAtEndOfFile", "abc\r", 256, {"abc\r"}},
    {"EmptyFile", "", 256, {}},
    {"LongLineInPieces", k300 + "\r\n", 256, {std::string(255, 'x'), std::string(45, 'x') + "\r"}},
    {"CrInLastPlaceStillConsumesLf", "ab\r\nxy", 4, {"ab\r", "xy"}},
    {"LfInLastPlaceStillConsumesCr", "ab\n\rxy", 4, {"ab\n", "xy"}},
    {"FullBufferLeavesTerminatorForNextRead", "abc\r\nxy", 4, {"abc", "\r", "xy"}},
    {"SizeTwoReadsOneCharacterAtATime", "ab\r\nc", 2, {"a", "b", "\r", "c"}},
    {"NulByteIsStoredLikeAnyCharacter", std::string("a\0b\n", 4), 256, {std::string("a\0b\n", 4)}},
};

// The bytes a case's text is held in: as it stands, or as a Windows editor
// saves it.
enum class Encoding { Bytes, Utf8Mark, Utf16LE, Utf16BE };

std::string Encoded(const std::string& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Bytes: return text;
    case Encoding::Utf8Mark: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool le = encoding == Encoding::Utf16LE;
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) {
            const char low = c, high = '\0';
            out += le ? std::string{low, high} : std::string{high, low};
        }
        return out;
    }
    }
    return text;
}

const char* const kEncodingNames[] = {"Bytes", "Utf8Mark", "Utf16LE", "Utf16BE"};

using ReadParam = std::tuple<ReadCase, Through, Encoding>;

class LineReaderRead : public ::testing::TestWithParam<ReadParam> {};

// Each read returns the expected text; once the file is used up, a further
// read returns nothing and leaves the caller's buffer exactly as it was.
TEST_P(LineReaderRead, ReturnsExpectedLinesThenNothing)
{
    const ReadCase& c = std::get<0>(GetParam());
    SetupBytes file(Encoded(c.input, std::get<2>(GetParam())), std::get<1>(GetParam()));
    ASSERT_TRUE(file);

    std::vector<char> buffer(c.size + 1, kUntouched);  // one spare byte to catch an overrun
    for (size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        std::fill(buffer.begin(), buffer.end(), kUntouched);
        ASSERT_EQ(ZLV_fgets_multiplatform(buffer.data(), c.size, file.get()), buffer.data());
        const std::string& want = c.expected[i];
        ASSERT_LT(want.size(), static_cast<size_t>(c.size));
        EXPECT_EQ(Visible(std::string(buffer.data(), want.size())), Visible(want));
        EXPECT_EQ(buffer[want.size()], '\0');
        EXPECT_EQ(buffer[c.size], kUntouched);
    }

    std::string before(buffer.begin(), buffer.end());
    EXPECT_EQ(ZLV_fgets_multiplatform(buffer.data(), c.size, file.get()), nullptr);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), before);
    EXPECT_FALSE(file.get()->Failed);
}

INSTANTIATE_TEST_SUITE_P(Endings, LineReaderRead,
                         ::testing::Combine(::testing::ValuesIn(kReadCases),
                                            ::testing::Values(Through::Memory, Through::File),
                                            ::testing::Values(Encoding::Bytes, Encoding::Utf8Mark,
                                                              Encoding::Utf16LE, Encoding::Utf16BE)),
                         [](const ::testing::TestParamInfo<ReadParam>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Through::File ? "_File_" : "_Memory_") +
                                    kEncodingNames[static_cast<int>(std::get<2>(info.param))];
                         });

// The lines a text holds as the reader's rules make them, one character at
// a time: at most size - 1 characters a read, a read ends after a CR or LF,
// and a CR LF or LF CR pair gives one line.
std::vector<std::string> LinesByTheRules(const std::string& text, int size)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        std::string line;
        while (at < text.size() && line.size() < static_cast<size_t>(size - 1)) {
            const char c = text[at++];
            line += c;
            if (c == '\r' || c == '\n') {
                if (at < text.size() && text[at] == (c == '\r' ? '\n' : '\r'))
                    ++at;
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

class LineReaderAcrossRefills : public ::testing::TestWithParam<std::tuple<Encoding, int>> {};

// Lines of every length and every ending, pairs and all, over many refills
// of the source's buffer: every line end and every pair falls across its
// edge somewhere, in every encoding.
TEST_P(LineReaderAcrossRefills, ReadsEveryLineAsTheRulesSay)
{
    const int size = std::get<1>(GetParam());
    std::string text;
    const char* const kEnds[] = {"\n", "\r", "\r\n", "\n\r", "\r\r", "\n\n"};
    for (int n = 0; text.size() < 30000; ++n)
        text += std::string(static_cast<size_t>(n * 7 % 300), static_cast<char>('a' + n % 26)) + kEnds[n % 6];
    text += "last";
    const std::vector<std::string> want = LinesByTheRules(text, size);
    SetupBytes file(Encoded(text, std::get<0>(GetParam())), Through::File);
    ASSERT_TRUE(file);
    std::vector<char> buffer(static_cast<size_t>(size));
    for (size_t i = 0; i < want.size(); ++i) {
        const int stored = ZLV_ReadSetupLine(buffer.data(), size, file.get());
        ASSERT_EQ(stored, static_cast<int>(want[i].size())) << "line " << i;
        ASSERT_EQ(Visible(std::string(buffer.data(), static_cast<size_t>(stored))), Visible(want[i]))
            << "line " << i;
    }
    EXPECT_EQ(ZLV_ReadSetupLine(buffer.data(), size, file.get()), -1);
    EXPECT_FALSE(file.get()->Failed);
}

INSTANTIATE_TEST_SUITE_P(Encodings, LineReaderAcrossRefills,
                         ::testing::Combine(::testing::Values(Encoding::Bytes, Encoding::Utf8Mark,
                                                              Encoding::Utf16LE, Encoding::Utf16BE),
                                            ::testing::Values(256, 7)),
                         [](const auto& info) {
                             return std::string(kEncodingNames[static_cast<int>(std::get<0>(info.param))]) +
                                    "_Size" + std::to_string(std::get<1>(info.param));
                         });

// UTF-16 units that are no plain character of a line, each read as its
// 8-bit file would read the character it gives: units beyond 8 bits (a
// NUL), the ones whose high half alone is a CR, an LF or a blank, control
// characters below the blank, and the first characters above them.
struct OddUnit {
    unsigned unit;
    char gives;
};
const OddUnit kOddUnits[] = {
    {0x0100, '\0'}, {0x0A00, '\0'}, {0x0D00, '\0'},   {0x2041, '\0'},   {0xFFFF, '\0'},
    {0x000A, '\n'}, {0x000D, '\r'}, {0x0000, '\0'},   {0x0009, '\t'},   {0x001F, '\x1F'},
    {0x0020, ' '},  {0x0021, '!'},  {0x00FF, '\xFF'}, {0x0080, '\x80'},
};

class LineReaderUtf16Units : public ::testing::TestWithParam<std::tuple<Encoding, Through, int>> {};

// Each odd unit at every place of a line of up to 40 units, after runs of
// plain ones of every length, over several refills of the source's
// buffer: read as the lines of the characters the units give.
TEST_P(LineReaderUtf16Units, ReadAsTheCharactersTheyGive)
{
    const bool le = std::get<0>(GetParam()) == Encoding::Utf16LE;
    const int size = std::get<2>(GetParam());
    std::string wide = le ? "\xFF\xFE" : "\xFE\xFF", text;
    const auto add = [&](unsigned unit, char gives) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        wide += le ? std::string{low, high} : std::string{high, low};
        text += gives;
    };
    for (int round = 0; wide.size() < 3u * ZLV_SetupBufferSize; ++round) {
        for (const OddUnit& odd : kOddUnits) {
            for (int before = 0; before < 40; ++before) {
                for (int i = 0; i < before; ++i)
                    add(static_cast<unsigned>('a' + (i + round) % 26),
                        static_cast<char>('a' + (i + round) % 26));
                add(odd.unit, odd.gives);
                add('z', 'z');
                add('\n', '\n');
            }
        }
    }
    // Half a unit at the end is none.
    wide += 'q';
    const std::vector<std::string> want = LinesByTheRules(text, size);
    SetupBytes file(wide, std::get<1>(GetParam()));
    ASSERT_TRUE(file);
    std::vector<char> buffer(static_cast<size_t>(size));
    for (size_t i = 0; i < want.size(); ++i) {
        const int stored = ZLV_ReadSetupLine(buffer.data(), size, file.get());
        ASSERT_EQ(stored, static_cast<int>(want[i].size())) << "line " << i;
        ASSERT_EQ(std::string(buffer.data(), static_cast<size_t>(stored)), want[i])
            << "line " << i << ": " << Visible(want[i]);
    }
    EXPECT_EQ(ZLV_ReadSetupLine(buffer.data(), size, file.get()), -1);
}

INSTANTIATE_TEST_SUITE_P(Encodings, LineReaderUtf16Units,
                         ::testing::Combine(::testing::Values(Encoding::Utf16LE, Encoding::Utf16BE),
                                            ::testing::Values(Through::Memory, Through::File),
                                            ::testing::Values(256, 19)),
                         [](const auto& info) {
                             return std::string(kEncodingNames[static_cast<int>(std::get<0>(info.param))]) +
                                    (std::get<1>(info.param) == Through::File ? "_File" : "_Memory") +
                                    "_Size" + std::to_string(std::get<2>(info.param));
                         });

struct EdgeSizeCase {
    const char* name;
    int size;
    bool returnsBuffer;  // true: an empty text is stored; false: nothing is returned
};

std::ostream& operator<<(std::ostream& os, const EdgeSizeCase& c)
{
    return os << c.name;
}

const EdgeSizeCase kEdgeSizeCases[] = {
    {"Negative", -1, false},
    {"Zero", 0, false},
    {"One", 1, true},
};

class LineReaderEdgeSize : public ::testing::TestWithParam<EdgeSizeCase> {};

// A buffer too small for any character reads nothing from the file, so the
// line is still there for a proper read afterwards.
TEST_P(LineReaderEdgeSize, ConsumesNothing)
{
    const EdgeSizeCase& c = GetParam();
    for (const std::string input : {"abc\n", ""}) {
        SCOPED_TRACE("input \"" + Visible(input) + "\"");
        SetupBytes file(input);
        ASSERT_TRUE(file);

        char buffer[16];
        std::memset(buffer, kUntouched, sizeof buffer);
        char* result = ZLV_fgets_multiplatform(buffer, c.size, file.get());
        if (c.returnsBuffer) {
            EXPECT_EQ(result, buffer);
            EXPECT_EQ(buffer[0], '\0');
        } else {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(buffer[0], kUntouched);
        }
        EXPECT_EQ(buffer[1], kUntouched);
        char line[16];
        const char* again = ZLV_fgets_multiplatform(line, sizeof line, file.get());
        if (input.empty()) {
            EXPECT_EQ(again, nullptr);
        } else {
            ASSERT_EQ(again, line);
            EXPECT_STREQ(line, input.c_str());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineReaderEdgeSize, ::testing::ValuesIn(kEdgeSizeCases),
                         [](const ::testing::TestParamInfo<EdgeSizeCase>& info) { return info.param.name; });

// A failed read is not an end of file: the characters read before it are
// not a line.
TEST(LineReaderError, ReadErrorReturnsNothing)
{
    for (const char* text : {"", "ab"}) {
        SCOPED_TRACE(std::string("text before the failure \"") + text + "\"");
        SetupBytes file(text);
        ASSERT_TRUE(file);
        file.get()->Failed = true;  // as a refill that failed leaves it

        char buffer[8] = {};
        EXPECT_EQ(ZLV_fgets_multiplatform(buffer, sizeof buffer, file.get()), nullptr);
    }
}

}  // namespace
