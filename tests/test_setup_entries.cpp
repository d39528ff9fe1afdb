// The setup file's first pass on its own: which lines become entries, what
// section, key and value each gets, and the line each is reported on,
// whatever ended the lines before it.
#include "setup/ZLV_SetupEntries.h"

#include <gtest/gtest.h>

#include "ScratchFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds setup text held in memory to the reader and compares the entries it yields, with their
// line numbers, against hand-written lists. ReadAll starts a reader on the bytes and calls it
// until it reports no more entries, turning each result into a Read. The table of cases drives one
// parameterized test, and a separate test looks at what the last, failing call leaves in its
// outputs.
struct Read {
    int line;
    std::string section, key, value;
    bool operator==(const Read& o) const
    {
        return line == o.line && section == o.section && key == o.key && value == o.value;
    }
    friend std::ostream& operator<<(std::ostream& os, const Read& r)
    {
        return os << r.line << " [" << r.section << "] " << r.key << " = " << r.value;
    }
};

std::vector<Read> ReadAll(const std::string& bytes, Through through = Through::Memory)
{
    SetupBytes file(bytes, through);
    EXPECT_TRUE(file);
    std::vector<Read> out;
    if (!file)
        return out;
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file.get());
    SetupEntry entry;
    int line = 0;
    while (ZLV_NextSetupEntry(&reader, &entry, &line))
        out.push_back({line, entry.Section, entry.Key, entry.Value});
    return out;
}

struct EntriesCase {
    const char* name;
    std::string input;
    std::vector<Read> expected;
    friend void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }
};

class SetupEntries : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(SetupEntries, AreReadWithTheirSectionAndLine)
{
    EXPECT_EQ(ReadAll(GetParam().input), GetParam().expected);
}

const std::string k300(300, 'A');

// Runs of blank lines in every convention: a run of one line end (the LF
// after the eight CRs is the last one's partner), of pairs, and of both.
// Each key line ends with the run's first character, which is then no
// partner of it.
const std::string kBlankRuns = "[CONFIG]\r" + std::string(20, '\r') + "A = 1\n" + std::string(40, '\n') +
                               "B = 2\r" + [] {
                                   std::string pairs;
                                   for (int i = 0; i < 20; ++i)
                                       pairs += "\r\n";
                                   for (int i = 0; i < 20; ++i)
                                       pairs += "\n\r";
                                   return pairs;
                               }() + "C = 3\r" + std::string(8, '\r') + "\nD = 4\r\r\r\n\n\r\nE = 5\n";
const std::vector<Read> kBlankRunsRead = {{22, "CONFIG", "A", "1"},
                                          {63, "CONFIG", "B", "2"},
                                          {104, "CONFIG", "C", "3"},
                                          {113, "CONFIG", "D", "4"},
                                          {118, "CONFIG", "E", "5"}};

// The same text in UTF-16, little end first.
std::string Utf16Le(const std::string& text)
{
    std::string wide = "\xFF\xFE";
    for (char c : text)
        wide += std::string(1, c) + '\0';
    return wide;
}

const EntriesCase kCases[] = {
    {"sections_comments_and_blank_lines",
     "; header\n\n[config]\nTail Stairs HotKey = f5\nno equals here\n[Other]\nX = 1 ; note\nY = 2\n",
     {{4, "CONFIG", "TAILSTAIRSHOTKEY", "F5"}, {8, "OTHER", "Y", "2"}}},
    {"every_line_ending_counts_one_line",
     "[CONFIG]\r\nA = 1\rB = 2\n\rC = 3\nD = 4",
     {{2, "CONFIG", "A", "1"}, {3, "CONFIG", "B", "2"}, {4, "CONFIG", "C", "3"}, {5, "CONFIG", "D", "4"}}},
    {"the_character_before_the_equals_is_dropped",
     "[CONFIG]\nKEY= V\nKEY\t= V\n=X\nA=B = C\n",
     {{2, "CONFIG", "KE", "V"},
      {3, "CONFIG", "KEY", "V"},
      {4, "CONFIG", "", "X"},
      {5, "CONFIG", "A=B", "C"}}},
    {"key_lines_before_any_section_have_none",
     "A = 1\n[CONFIG]\nB = 2\n[ ]\nC = 3\n",
     {{1, "", "A", "1"}, {3, "CONFIG", "B", "2"}, {5, "", "C", "3"}}},
    // Read as a 255-character piece and a 45-character one, both on line 2.
    {"a_long_line_is_read_in_pieces_on_one_line",
     "[CONFIG]\n" + k300.substr(0, 250) + "= 1" + k300.substr(0, 47) + "=2\nZ = 3\n",
     {{2, "CONFIG", k300.substr(0, 249), "1" + k300.substr(0, 2)},
      {2, "CONFIG", k300.substr(0, 44), "2"},
      {3, "CONFIG", "Z", "3"}}},
    {"a_nul_byte_hides_the_rest_of_its_line_but_not_its_end",
     std::string("[CONFIG]\nA = 1\0junk\nB = 2\n", 25),
     {{2, "CONFIG", "A", "1"}, {3, "CONFIG", "B", "2"}}},
    {"the_last_of_many_brackets_ends_the_section",
     "[a]b]" + std::string(20, ']') + "c]d\nK = 1\n",
     {{2, "A]B]" + std::string(20, ']') + "C", "K", "1"}}},
    {"the_last_of_many_equals_ends_the_key",
     "[CONFIG]\nA=B=" + std::string(17, '=') + "C = V\n",
     {{2, "CONFIG", "A=B=" + std::string(17, '=') + "C", "V"}}},
    {"blanks_between_every_character_are_left_out",
     "[ c o n f i g ]\nk e y s   a n d   m o r e =  v a l u e s   a n d   m o r e  \n",
     {{2, "CONFIG", "KEYSANDMORE", "VALUESANDMORE"}}},
    {"runs_of_blank_lines_count_a_line_each", kBlankRuns, kBlankRunsRead},
    {"runs_of_blank_lines_in_utf16", Utf16Le(kBlankRuns), kBlankRunsRead},
    {"each_section_holds_for_the_entries_under_it",
     "[ a long section name ]\nA = 1\n[ b ]\nB =   \nC=\n[]\nD = 4\n[ a long section name ]\nE = 5\n",
     {{2, "ALONGSECTIONNAME", "A", "1"},
      {4, "B", "B", ""},
      {5, "B", "", ""},
      {7, "", "D", "4"},
      {9, "ALONGSECTIONNAME", "E", "5"}}},
    {"empty_file", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Files, SetupEntries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last of several "=" found at every distance from the line's end,
// across the eight-byte steps it is looked for in.
TEST(SetupEntriesLastEquals, IsFoundAtAnyDistanceFromTheEnd)
{
    for (std::size_t k = 0; k <= 20; ++k) {
        const std::string value(k, 'V');
        EXPECT_EQ(ReadAll("[CONFIG]\nAB=C=D =" + value + "\n"), (std::vector<Read>{{2, "CONFIG", "AB=C=D", value}}))
            << k << " characters after the last \"=\"";
    }
}

// Blank lines across the edges of the buffer the file is read through,
// with each convention's partner on either side of an edge.
TEST(SetupEntriesBlankLines, AreCountedAcrossTheReadBuffersEdges)
{
    for (const char* end : {"\r", "\n", "\r\n", "\n\r"}) {
        // Line 2 ends with the run's first character, so as to be no
        // partner of it, and is one, two or three characters long.
        for (int shift = 1; shift <= 3; ++shift) {
            std::string text = "[CONFIG]\n" + std::string(static_cast<std::size_t>(shift), 'x') + end[0];
            int lines = 2;
            while (text.size() < 3u * ZLV_SetupBufferSize) {
                text += end;
                ++lines;
            }
            text += "A = 1\n";
            EXPECT_EQ(ReadAll(text, Through::File), (std::vector<Read>{{lines + 1, "CONFIG", "A", "1"}}))
                << "line end " << (end[0] == '\r' ? "CR" : "LF") << (end[1] != '\0' ? " pair" : "") << ", shift "
                << shift;
        }
    }
}

// A key line, one with a NUL before more text, and a line longer than a
// line's room, each ending a few bytes before to a few after the edge of the
// buffer the file is read through, in every convention, and lines on past
// the next edge: read from the file exactly as the same text in memory,
// which has no edge.
TEST(SetupEntriesAtTheEdge, AreReadAsTheSameTextInMemory)
{
    const std::string lines[] = {"A = 1", std::string("B = 2\0C = 3", 11), std::string(300, 'D') + "= 4"};
    for (const char* end : {"\n", "\r", "\r\n", "\n\r"}) {
        for (const std::string& line : lines) {
            for (int shift = -3; shift <= 3; ++shift) {
                // Comment lines up to where the line must start for its
                // end to fall `shift` bytes past the edge.
                const std::size_t start = ZLV_SetupBufferSize + shift - line.size();
                std::string text = "[CONFIG]\n";
                while (text.size() + 200 < start)
                    text += "; " + std::string(97, 'x') + "\n";
                text += std::string(start - text.size() - 1, ';') + "\n" + line + end;
                // And on past the next edge, so that what was found in one
                // buffer is not taken for the next one's.
                while (text.size() < 2u * ZLV_SetupBufferSize + 200)
                    text += "; " + std::string(97, 'y') + end;
                text += std::string("Z = 9") + end;
                const std::vector<Read> inMemory = ReadAll(text);
                ASSERT_FALSE(inMemory.empty());
                EXPECT_EQ(inMemory.back(), (Read{inMemory.back().line, "CONFIG", "Z", "9"}));
                EXPECT_EQ(ReadAll(text, Through::File), inMemory)
                    << "line " << line.substr(0, 5) << ", line end " << (end[0] == '\r' ? "CR" : "LF")
                    << (end[1] != '\0' ? " pair" : "") << ", shift " << shift;
            }
        }
    }
}

// Upper-cased and without blanks, as an entry's texts are.
std::string Kept(const std::string& text)
{
    std::string kept;
    for (char c : text)
        if (c != ' ')
            kept += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return kept;
}

// Blanks at every choice of places among eight characters, after every
// number of characters before them, in keys and values, and in values of
// up to the most a line holds.
TEST(SetupEntriesBlanks, AreLeftOutWhereverTheyStand)
{
    std::string text = "[CONFIG]\n";
    std::vector<Read> want;
    int line = 1;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz{}~@`AZ\x80\xE1\xFA\xFF";
    for (int blanks = 0; blanks < 256; ++blanks) {
        for (size_t before = 0; before < 8; ++before) {
            std::string eight;
            for (int i = 0; i < 8; ++i) {
                const char letter = letters[(static_cast<size_t>(i + blanks) + before) % letters.size()];
                eight += (blanks >> i & 1) != 0 ? ' ' : letter;
            }
            const std::string key = std::string(before, 'k') + eight + "x" + eight;
            const std::string value = std::string(7 - before, 'v') + eight + eight.substr(before);
            text += key + " = " + value + "\n";
            want.push_back({++line, "CONFIG", Kept(key), Kept(value)});
        }
    }
    // Values of 230 to 253 characters, with blanks every few or none, and
    // all blanks after the first few.
    for (size_t length = 230; length <= 253; ++length) {
        for (size_t every : {0, 3, 9, 40}) {
            std::string value;
            for (size_t i = 0; i < length; ++i)
                value += every != 0 && i % every == every - 1 ? ' ' : static_cast<char>('a' + i % 26);
            text += "=" + value + "\n";
            want.push_back({++line, "CONFIG", "", Kept(value)});
        }
        const std::string blankEnd = "x" + std::string(length - 1, ' ');
        text += "=" + blankEnd + "\n";
        want.push_back({++line, "CONFIG", "", "X"});
    }
    // Blanks among and after the last few characters that fit.
    for (const char* last : {" x ", "  ", "x ", " ", "x y ", "xy z"}) {
        const std::string value = std::string(248, 'w') + last;
        text += "=" + value + "\n";
        want.push_back({++line, "CONFIG", "", Kept(value)});
    }
    EXPECT_EQ(ReadAll(text), want);
    EXPECT_EQ(ReadAll(text, Through::File), want);
    // And every byte past each text zero.
    SetupBytes file(text);
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file.get());
    SetupEntry entry;
    int at = 0;
    while (ZLV_NextSetupEntry(&reader, &entry, &at)) {
        for (const char* field : {entry.Section, entry.Key, entry.Value}) {
            const std::size_t length = std::strlen(field);
            ASSERT_EQ(std::string(field + length, ZLV_SetupTextSize - length),
                      std::string(ZLV_SetupTextSize - length, '\0'))
                << "line " << at << ": " << field;
        }
    }
}

// Past the text, every byte of an entry's texts is zero, as it is for a
// text copied by ZLV_RemoveSpaces, also where the text ended in blanks and
// where the section before was longer.
TEST(SetupEntriesTexts, AreZeroAfterTheirEnd)
{
    SetupBytes file("[a longer section than the next]\nB = 2\n[CONFIG]\nA = 1 2 3 4 5 6 7 8 9   \n");
    ASSERT_TRUE(file);
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file.get());
    SetupEntry entry;
    std::memset(&entry, 'x', sizeof entry);
    int line = 0;
    ASSERT_TRUE(ZLV_NextSetupEntry(&reader, &entry, &line));
    std::memset(&entry, 'x', sizeof entry);
    ASSERT_TRUE(ZLV_NextSetupEntry(&reader, &entry, &line));
    SetupEntry expected;
    ZLV_RemoveSpaces("CONFIG", expected.Section);
    ZLV_RemoveSpaces("A", expected.Key);
    ZLV_RemoveSpaces(" 1 2 3 4 5 6 7 8 9   ", expected.Value);
    EXPECT_EQ(std::memcmp(&entry, &expected, sizeof entry), 0) << entry.Value;
}

// The closing comment line makes the second call read on and find nothing, so the test shows that
// both the entry and the line number stay at the last key line, 2, rather than moving to 3.
TEST(SetupEntriesEnd, LeavesTheEntryAsItWasWhenNoKeyLineIsLeft)
{
    SetupBytes file("[CONFIG]\nA = 1\n; the end\n");
    ASSERT_TRUE(file);
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file.get());
    SetupEntry entry;
    int line = 0;
    // Must be fatal: the entry is uninitialized until a call succeeds, and its key is read below.
    ASSERT_TRUE(ZLV_NextSetupEntry(&reader, &entry, &line));
    EXPECT_FALSE(ZLV_NextSetupEntry(&reader, &entry, &line));
    EXPECT_STREQ(entry.Key, "A");
    EXPECT_EQ(line, 2);
}

}  // namespace
