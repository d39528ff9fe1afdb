/*
 * Checks the translation between the setup text for hotkeys and the numbers behind it, in both
 * directions: key name to code and back, and modifier words to a sum of flags and back.
 * Parameterised cases pin single inputs, including unknown and empty ones, while loops over
 * ZLV_HotKeys and ZLV_HotKeyModifiers prove properties of the whole tables, such as order,
 * uniqueness and agreement with the XPLM constants. The round trips tie each pair of functions
 * together, so a change to one direction or to a table row shows up here. No host is started; the
 * functions are called directly on tables and local buffers.
 */
#include "setup/ZLV_KeyTables.h"

#include "XPLMDefs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- key names to codes ---------------------------------------------------

struct KeyNameCase {
    const char* name;
    // Zero stands for a name that has no row. The same struct also carries flag values in the
    // comparison with the host constants.
    int code;
};

class TranslateHotKey : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(TranslateHotKey, GivesTheCodeOfTheExactName)
{
    EXPECT_EQ(ZLV_TranslateHotKey(GetParam().name), GetParam().code) << '"' << GetParam().name << '"';
}

// UP and DOWN are key names as well as modifier names, with different numbers: 38 and 40 here,
// against 16 and 8 as flags. The F keys are consecutive, so F13 is 112 + 12 = 124.
INSTANTIATE_TEST_SUITE_P(
    KnownNames, TranslateHotKey,
    ::testing::Values(KeyNameCase{"BACK", 8}, KeyNameCase{"TAB", 9}, KeyNameCase{"CLEAR", 12},
                      KeyNameCase{"RETURN", 13}, KeyNameCase{"ESCAPE", 27}, KeyNameCase{"SPACE", 32},
                      KeyNameCase{"UP", 38}, KeyNameCase{"DOWN", 40}, KeyNameCase{"HELP", 47},
                      KeyNameCase{"0", 48}, KeyNameCase{"9", 57}, KeyNameCase{"A", 65}, KeyNameCase{"Z", 90},
                      KeyNameCase{"NUMPAD0", 96}, KeyNameCase{"DIVIDE", 111}, KeyNameCase{"F1", 112},
                      KeyNameCase{"F13", 124}, KeyNameCase{"F24", 135}, KeyNameCase{"EQUAL", 176},
                      KeyNameCase{"NUMPAD_ENT", 188}, KeyNameCase{"NUMPAD_EQ", 189}));

// Only an exact, upper-case match counts; modifier names are not keys.
INSTANTIATE_TEST_SUITE_P(UnknownNames, TranslateHotKey,
                         ::testing::Values(KeyNameCase{"F25", 0}, KeyNameCase{"f5", 0}, KeyNameCase{"", 0},
                                           KeyNameCase{"F1 ", 0}, KeyNameCase{" F1", 0},
                                           KeyNameCase{"NUMPAD", 0}, KeyNameCase{"SHIFT", 0},
                                           KeyNameCase{"CONTROL", 0}, KeyNameCase{"NUMPAD_ENTX", 0},
                                           KeyNameCase{"NUMPAD_ENT AND MORE THAN ANY NAME", 0}));

// Null is answered like an unknown name, so a caller can't tell the two apart by the result.
TEST(TranslateHotKeyNull, GivesZero)
{
    EXPECT_EQ(ZLV_TranslateHotKey(nullptr), 0);
}

// ---- the key table as a whole ---------------------------------------------

// The codes run on consecutively from the first code of each run, and the
// runs cover the table in order.
struct CodeRun {
    // Name expected in the run's first row; the names of the later rows are not compared here.
    const char* first;
    int rows;
    // Row i of the run, counted from 0, must hold firstCode + i.
    int firstCode;
};

// Codes jump between runs but not within one: the SPACE run's 26 rows hold 32 to 57, so it ends
// with the digit 9, and the next row is A with 65. The rows add up to 111, which must equal
// ZLV_HotKeyCount, so adding or removing a key means changing this list too.
const CodeRun kCodeRuns[] = {
    {"BACK", 2, 8}, {"CLEAR", 2, 12},    {"ESCAPE", 1, 27},  {"SPACE", 26, 32},
    {"A", 26, 65},  {"NUMPAD0", 40, 96}, {"EQUAL", 14, 176},
};

TEST(KeyTable, CodesRunConsecutivelyInTableOrder)
{
    // Carries on from one run to the next, so a row missing early shifts all later comparisons.
    int row = 0;
    for (const CodeRun& run : kCodeRuns) {
        ASSERT_LT(row, ZLV_HotKeyCount);
        EXPECT_STREQ(ZLV_HotKeys[row].Name, run.first);
        for (int i = 0; i < run.rows; i++, row++) {
            ASSERT_LT(row, ZLV_HotKeyCount);
            EXPECT_EQ(ZLV_HotKeys[row].Value, run.firstCode + i) << ZLV_HotKeys[row].Name;
        }
    }
    // Catches rows added after the last run, which the loop above would never reach.
    EXPECT_EQ(row, ZLV_HotKeyCount);
}

TEST(KeyTable, DigitsAndLettersAreTheirOwnAsciiCodes)
{
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const char name[2] = {c, '\0'};
        EXPECT_EQ(ZLV_TranslateHotKey(name), (int)(unsigned char)c) << name;
    }
}

TEST(KeyTable, NamesAreShortUpperCaseAndCodesUnique)
{
    std::set<int> codes;
    std::set<std::string> names;
    for (int i = 0; i < ZLV_HotKeyCount; i++) {
        const ZLV_KeyNameRow& row = ZLV_HotKeys[i];
        // The length is bounded by the array, so a name that fills it without a terminator is
        // detected rather than read past; the assertion then stops the test before the name is
        // used as a string.
        size_t length = strnlen(row.Name, sizeof(row.Name));
        ASSERT_LT(length, sizeof(row.Name)) << "row " << i << " is not terminated";
        EXPECT_GE(length, 1u) << "row " << i;
        // A key name must fit the 11-byte buffer a binding is described into.
        EXPECT_LE(length, 10u) << row.Name;
        // The cast matters because islower is undefined for negative values other than EOF, which
        // a plain char can hold. Digits and underscores pass, since only lower-case letters are
        // refused.
        for (size_t k = 0; k < length; k++)
            EXPECT_FALSE(islower((unsigned char)row.Name[k])) << row.Name;
        // The host receives the code as one 8-bit key.
        EXPECT_GT(row.Value, 0) << row.Name;
        EXPECT_LE(row.Value, 255) << row.Name;
        // insert reports false in second when the value was already there. A repeated code would
        // make the lookup from code to name ambiguous.
        EXPECT_TRUE(codes.insert(row.Value).second) << "code " << row.Value << " repeats at " << row.Name;
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name << " repeats";
    }
}

// Depends on names and codes both being unique: with two rows sharing a code, at least one of them
// would come back under the other's name.
TEST(KeyTable, EveryNameRoundTripsThroughItsCode)
{
    for (int i = 0; i < ZLV_HotKeyCount; i++) {
        const char* name = ZLV_HotKeys[i].Name;
        int code = ZLV_TranslateHotKey(name);
        EXPECT_EQ(code, ZLV_HotKeys[i].Value) << name;
        const char* back = ZLV_GetHotKeyDescription(code);
        ASSERT_NE(back, nullptr) << name;
        EXPECT_STREQ(back, name);
    }
}

TEST(KeyTable, AgreesWithTheHostConstants)
{
    const KeyNameCase hostKeys[] = {
        {"BACK", XPLM_VK_BACK},     {"TAB", XPLM_VK_TAB},       {"CLEAR", XPLM_VK_CLEAR},
        {"RETURN", XPLM_VK_RETURN}, {"ESCAPE", XPLM_VK_ESCAPE}, {"SPACE", XPLM_VK_SPACE},
        {"0", XPLM_VK_0},           {"A", XPLM_VK_A},           {"NUMPAD0", XPLM_VK_NUMPAD0},
        {"F1", XPLM_VK_F1},         {"EQUAL", XPLM_VK_EQUAL},   {"NUMPAD_EQ", XPLM_VK_NUMPAD_EQ},
    };
    for (const KeyNameCase& k : hostKeys)
        EXPECT_EQ(ZLV_TranslateHotKey(k.name), k.code) << k.name;

    const KeyNameCase hostFlags[] = {
        {"SHIFT", xplm_ShiftFlag}, {"ALT", xplm_OptionAltFlag}, {"CONTROL", xplm_ControlFlag},
        {"DOWN", xplm_DownFlag},   {"UP", xplm_UpFlag},
    };
    // Must hold before the loop below, which indexes hostFlags by the table's own count.
    ASSERT_EQ((int)(sizeof(hostFlags) / sizeof(hostFlags[0])), ZLV_HotKeyModifierCount);
    // Compared by position, not by lookup, because the order of the rows is also the order in
    // which the expected descriptions list the words, as in SHIFT+ALT+CONTROL+DOWN+UP.
    for (int i = 0; i < ZLV_HotKeyModifierCount; i++) {
        EXPECT_STREQ(ZLV_HotKeyModifiers[i].Name, hostFlags[i].name);
        EXPECT_EQ(ZLV_HotKeyModifiers[i].Value, hostFlags[i].code) << hostFlags[i].name;
    }
}

// The simulated host includes the list wanting only one of the two macros.
TEST(KeyNamesList, ReadsWithOnlyOneMacroDefined)
{
    // The list is expanded twice, each time with one macro defined and the other not, so it has to
    // compile and yield just the wanted rows either way. The #undef after each include keeps the
    // first macro from still being defined during the second.
    std::vector<ZLV_KeyNameRow> modifiers = {
#define ZLV_MODIFIER_NAME(name, bits) {name, bits},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_MODIFIER_NAME
    };
    std::vector<ZLV_KeyNameRow> keys = {
#define ZLV_KEY_NAME(name, code) {name, code},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_KEY_NAME
    };
    // Equal sizes are required first, since the loops below index both sides with the table's
    // count.
    ASSERT_EQ((int)modifiers.size(), ZLV_HotKeyModifierCount);
    ASSERT_EQ((int)keys.size(), ZLV_HotKeyCount);
    for (int i = 0; i < ZLV_HotKeyModifierCount; i++)
        EXPECT_STREQ(modifiers[i].Name, ZLV_HotKeyModifiers[i].Name);
    for (int i = 0; i < ZLV_HotKeyCount; i++)
        EXPECT_STREQ(keys[i].Name, ZLV_HotKeys[i].Name);
}

// ---- codes to key names ---------------------------------------------------

struct KeyDescriptionCase {
    int code;
    // A null here expects a null result, not an empty string.
    const char* name;  // nullptr: no row has the code
};

class GetHotKeyDescription : public ::testing::TestWithParam<KeyDescriptionCase> {};

TEST_P(GetHotKeyDescription, NamesTheRowWithTheCode)
{
    const char* got = ZLV_GetHotKeyDescription(GetParam().code);
    if (GetParam().name == nullptr) {
        // The streamed got is evaluated only when the check fails, and then it is not null, so
        // printing it is valid.
        EXPECT_EQ(got, nullptr) << "code " << GetParam().code << " gave " << got;
    } else {
        ASSERT_NE(got, nullptr) << "code " << GetParam().code;
        EXPECT_STREQ(got, GetParam().name);
    }
}

// The null cases sit in the gaps beside the runs: 10 after TAB, 58 after 9, 136 after F24 and 190
// after NUMPAD_EQ. The last two would both become 176, EQUAL, if the code were cut to 8 bits: 176
// + 256 = 432 has that low byte, and -80 is 176 read as a signed char. The lookup must therefore
// compare the full int.
INSTANTIATE_TEST_SUITE_P(Codes, GetHotKeyDescription,
                         ::testing::Values(KeyDescriptionCase{176, "EQUAL"}, KeyDescriptionCase{38, "UP"},
                                           KeyDescriptionCase{48, "0"}, KeyDescriptionCase{189, "NUMPAD_EQ"},
                                           KeyDescriptionCase{0, nullptr}, KeyDescriptionCase{10, nullptr},
                                           KeyDescriptionCase{58, nullptr}, KeyDescriptionCase{136, nullptr},
                                           KeyDescriptionCase{190, nullptr},
                                           KeyDescriptionCase{176 + 256, nullptr},
                                           KeyDescriptionCase{-80, nullptr}));

// ---- modifier text to flags -----------------------------------------------

struct ModifierSumCase {
    const char* text;
    int flags;
};

class TranslateHotKeyModifier : public ::testing::TestWithParam<ModifierSumCase> {};

TEST_P(TranslateHotKeyModifier, AddsTheValueOfEveryNamedModifier)
{
    std::string text = GetParam().text;
    // The function writes into its argument, so it gets a modifiable copy instead of the literal.
    // The copy is exactly as long as the text plus its terminator; empty text gives a buffer of
    // one byte.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    EXPECT_EQ(ZLV_TranslateHotKeyModifier(buffer.data()), GetParam().flags) << '"' << GetParam().text << '"';
}

// Values are added, not combined as bits, so repeats count: SHIFT twice gives 1 + 1 = 2, the value
// of ALT, and CONTROL three times gives 12, the same as CONTROL+DOWN. Unknown words add 0, and
// runs of separators yield no words.
INSTANTIATE_TEST_SUITE_P(Sums, TranslateHotKeyModifier,
                         ::testing::Values(ModifierSumCase{"SHIFT+CONTROL", 5},
                                           ModifierSumCase{"SHIFT+SHIFT", 2},
                                           ModifierSumCase{"SHIFT+BOGUS", 1}, ModifierSumCase{"", 0},
                                           ModifierSumCase{"SHIFT CONTROL\n", 5},
                                           ModifierSumCase{"++SHIFT++", 1}, ModifierSumCase{"UP+DOWN", 24},
                                           ModifierSumCase{"SHIFT+ALT+CONTROL+DOWN+UP", 31},
                                           ModifierSumCase{"UP\nDOWN ALT", 26}, ModifierSumCase{" + \n+ ", 0},
                                           ModifierSumCase{"CONTROL+CONTROL+CONTROL", 12}));

// Only blank, "+" and LF separate; anything else is part of a word.
INSTANTIATE_TEST_SUITE_P(NotSeparated, TranslateHotKeyModifier,
                         ::testing::Values(ModifierSumCase{"shift", 0}, ModifierSumCase{"SHIFTALT", 0},
                                           ModifierSumCase{"SHIFT\tCONTROL", 0},
                                           ModifierSumCase{"SHIFT\r", 0}, ModifierSumCase{"SHIFT,ALT", 0},
                                           ModifierSumCase{"F5+ALT", 2}));

TEST(TranslateHotKeyModifierText, IsCutOnlyWithinItself)
{
    // The canary after the terminator catches a scan that runs past the end.
    char buffer[] = "++ALT+SHIFT+\0#";
    EXPECT_EQ(ZLV_TranslateHotKeyModifier(buffer), 3);
    // Shows the cutting in place: the "+" after ALT has been overwritten with a terminator, so the
    // caller's text is no longer whole after the call.
    EXPECT_STREQ(buffer + 2, "ALT");
    // The array ends with the written terminator, the '#' and the literal's own terminator, so the
    // canary is the last byte but one.
    EXPECT_EQ(buffer[sizeof(buffer) - 2], '#');
}

TEST(TranslateHotKeyModifierText, NullGivesZero)
{
    EXPECT_EQ(ZLV_TranslateHotKeyModifier(nullptr), 0);
}

// ---- flags to modifier text -----------------------------------------------

std::string ModifierText(int flags)
{
    char dest[26];
    // Filling with a non-zero byte makes a missing terminator visible, which a zeroed buffer would
    // hide. 26 bytes hold the longest text, 25 characters, plus the terminator.
    memset(dest, '#', sizeof(dest));
    ZLV_GetHotKeyModifersDescription(flags, dest, (int)sizeof(dest));
    EXPECT_NE(memchr(dest, '\0', sizeof(dest)), nullptr) << "flags " << flags << " left no terminator";
    return std::string(dest, strnlen(dest, sizeof(dest)));
}

struct ModifierTextCase {
    int flags;
    const char* text;
};

class GetHotKeyModifersDescription : public ::testing::TestWithParam<ModifierTextCase> {};

TEST_P(GetHotKeyModifersDescription, JoinsTheNamesOfTheSetBits)
{
    EXPECT_EQ(ModifierText(GetParam().flags), GetParam().text) << "flags " << GetParam().flags;
}

// Bits outside the five named ones are passed over: 32 gives empty text, 33 gives just SHIFT, and
// -1, with all bits set, gives all five words.
INSTANTIATE_TEST_SUITE_P(Flags, GetHotKeyModifersDescription,
                         ::testing::Values(ModifierTextCase{5, "SHIFT+CONTROL"}, ModifierTextCase{0, ""},
                                           ModifierTextCase{32, ""},
                                           ModifierTextCase{31, "SHIFT+ALT+CONTROL+DOWN+UP"},
                                           ModifierTextCase{1, "SHIFT"}, ModifierTextCase{16, "UP"},
                                           ModifierTextCase{24, "DOWN+UP"}, ModifierTextCase{33, "SHIFT"},
                                           ModifierTextCase{-1, "SHIFT+ALT+CONTROL+DOWN+UP"}));

// Covers all 32 sums of the five flags. Adding gives back the original flags because the
// description names each set bit once; flags 0 go through empty text and return as 0.
TEST(ModifierDescription, EveryFlagCombinationRoundTrips)
{
    for (int flags = 0; flags < 32; flags++) {
        std::string text = ModifierText(flags);
        EXPECT_LE(text.size(), 25u) << "flags " << flags;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        EXPECT_EQ(ZLV_TranslateHotKeyModifier(buffer.data()), flags) << '"' << text << '"';
    }
}

// The size counts the terminator, and the cut may fall anywhere, even after a "+": size 7 leaves
// "SHIFT+", size 1 leaves empty text and 26 is the first size to hold everything. With size 0 not
// a single byte may be written, so there is no string to compare.
TEST(ModifierDescription, ShortDestinationGetsTheLeadingPartAndNoMore)
{
    const std::string full = "SHIFT+ALT+CONTROL+DOWN+UP";
    for (int size = 0; size <= 26; size++) {
        // Larger than the biggest size tried, so bytes written past the stated size land in filler
        // that the loop below inspects.
        char dest[40];
        memset(dest, '#', sizeof(dest));
        ZLV_GetHotKeyModifersDescription(31, dest, size);
        for (int k = size; k < (int)sizeof(dest); k++)
            ASSERT_EQ(dest[k], '#') << "size " << size << " overrun at byte " << k;
        if (size > 0) {
            EXPECT_EQ(std::string(dest), full.substr(0, (size_t)size - 1)) << "size " << size;
        }
    }
}

}  // namespace
