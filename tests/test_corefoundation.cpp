// Core Foundation stand-in: HFS to POSIX paths as a Mac gives them, Mac
// Roman and UTF-8 text in and out, the room and encoding checks of copying
// text out, and the object count and failure hook that tests of the
// plug-in's path conversion rely on.
#include <CoreFoundation/CoreFoundation.h>

#include "CoreFoundationAppleTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

// Releases what a test made even when an assertion ends it early, so one
// failure does not spill into the object count of the next test.
class Owned {
public:
    // Takes over the one reference that a Create or Copy call returned. Null is accepted, so a
    // result can be wrapped before the test knows whether the call succeeded, as urlOwner is
    // below.
    explicit Owned(CFTypeRef ref = nullptr) : ref_(ref) {}
    ~Owned()
    {
        // Core Foundation does not allow CFRelease on null, so the owner of a failed creation has
        // nothing to do.
        if (ref_ != nullptr) {
            CFRelease(ref_);
        }
    }
    // A copy would release the same reference a second time, which aborts the process (see
    // SecondReleaseAborts).
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

private:
    CFTypeRef ref_;
};

// The text of a string in the given encoding, or "<none>" when it cannot be
// copied out into a roomy buffer.
std::string TextOf(CFStringRef s, CFStringEncoding encoding)
{
    // The longest text passed here is the 255 characters of the Mac Roman round trip, at most
    // three UTF-8 bytes each: 765 and a NUL.
    char buffer[1024];
    if (!CFStringGetCString(s, buffer, sizeof buffer, encoding)) {
        return "<none>";
    }
    return buffer;
}

// The object count, the startup volume and the failure hook belong to the process, not to a test,
// so each test has to begin with no live objects and hand the other two back at their defaults.
class CoreFoundationTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so objects left over from earlier are reported
    // here and not as a wrong count further on.
    void SetUp() override { ASSERT_EQ(ZLVCF_LiveObjectCount(), 0L); }
    void TearDown() override
    {
        ZLVCF_SetStartupVolume(nullptr);
        ZLVCF_FailCreationAfter(-1);
        // The Owned locals of the test body are gone by the time TearDown runs, so whatever is
        // still counted was leaked.
        EXPECT_EQ(ZLVCF_LiveObjectCount(), 0L);
    }
};

struct HFSCase {
    const char* name;
    const char* startupVolume;  // nullptr: "Macintosh HD"
    const char* hfs;            // Mac Roman
    const char* posix;          // Mac Roman; nullptr: no URL
};

// Lets GoogleTest print a failing row by its name; without it the struct would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const HFSCase& c)
{
    return os << c.name;
}

// The startup volume's name is dropped and any other volume goes under /Volumes; the separators
// ":" become "/", and a "/" inside a name becomes ":". So "Macintosh HD:X-Plane 10/11:Zelvane.ini"
// gives "/X-Plane 10:11/Zelvane.ini". A path that is empty, starts with a colon, has no colon or
// has two in a row gives no URL.
const HFSCase kHFSCases[] = {
    {"StartupVolumeRoot", nullptr, "Macintosh HD:", "/"},
    {"StartupVolumeFolder", nullptr, "Macintosh HD:Applications:X-Plane:", "/Applications/X-Plane"},
    {"StartupVolumeFile", nullptr, "Macintosh HD:Applications:X-Plane:Zelvane.ini",
     "/Applications/X-Plane/Zelvane.ini"},
    {"OtherVolumeRoot", nullptr, "Flight:", "/Volumes/Flight"},
    {"OtherVolumeFile", nullptr, "Flight:X-Plane:Zelvane.ini", "/Volumes/Flight/X-Plane/Zelvane.ini"},
    {"SlashInFolderName", nullptr, "Macintosh HD:X-Plane 10/11:Zelvane.ini", "/X-Plane 10:11/Zelvane.ini"},
    {"SlashInVolumeName", nullptr, "Disk/2:Zelvane.ini", "/Volumes/Disk:2/Zelvane.ini"},
    {"MacRomanLetters", nullptr, "Macintosh HD:Simul\x8Ator:M\x9Fller", "/Simul\x8Ator/M\x9Fller"},
    {"RenamedStartupVolume", "System", "System:X-Plane:", "/X-Plane"},
    {"DefaultNameNotStartup", "System", "Macintosh HD:X-Plane:", "/Volumes/Macintosh HD/X-Plane"},
    {"StartupNameIsWholeName", nullptr, "Macintosh HD2:X-Plane:", "/Volumes/Macintosh HD2/X-Plane"},
    {"EmptyPath", nullptr, "", nullptr},
    {"RelativeLeadingColon", nullptr, ":X-Plane:Zelvane.ini", nullptr},
    {"RelativeNoColon", nullptr, "Zelvane.ini", nullptr},
    {"ParentStep", nullptr, "Macintosh HD:X-Plane::Zelvane.ini", nullptr},
};

// WithParamInterface adds the row to the existing fixture, so the object count is checked around
// every row.
class HFSToPOSIX : public CoreFoundationTest, public ::testing::WithParamInterface<HFSCase> {};

TEST_P(HFSToPOSIX, ConvertsAsAMacDoes)
{
    const HFSCase& c = GetParam();
    // Must come before the URL is made, since the rows expect the conversion to use this name;
    // null selects the default one.
    ZLVCF_SetStartupVolume(c.startupVolume);

    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, c.hfs, kCFStringEncodingMacRoman);
    ASSERT_NE(hfs, nullptr);
    Owned hfsOwner(hfs);
    // The last argument says "not a directory" even for rows ending in a colon; their POSIX paths
    // are expected without a closing slash, the root's "/" excepted.
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    // Owned before the null check, so that a URL made where none was expected is still released.
    Owned urlOwner(url);
    if (c.posix == nullptr) {
        EXPECT_EQ(url, nullptr);
        return;
    }
    ASSERT_NE(url, nullptr);
    CFStringRef posix = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    ASSERT_NE(posix, nullptr);
    Owned posixOwner(posix);
    // Read back as Mac Roman because the table holds Mac Roman bytes: as UTF-8 the letter "\x8A"
    // would come out as the two bytes C3 A4.
    EXPECT_EQ(TextOf(posix, kCFStringEncodingMacRoman), c.posix);
}

// GoogleTest builds the test's name from this text, so a row's name must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, HFSToPOSIX, ::testing::ValuesIn(kHFSCases),
                         [](const ::testing::TestParamInfo<HFSCase>& info) { return info.param.name; });

// A POSIX path is already what the URL holds: no volume rule, no swap of
// ":" and "/".
TEST_F(CoreFoundationTest, POSIXPathIsKept)
{
    const char* path = "/Users/pilot/a:b/Zelvane.ini";
    CFStringRef in = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    Owned inOwner(in);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, in, kCFURLPOSIXPathStyle, false);
    ASSERT_NE(url, nullptr);
    Owned urlOwner(url);
    CFStringRef out = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    ASSERT_NE(out, nullptr);
    Owned outOwner(out);
    EXPECT_EQ(TextOf(out, kCFStringEncodingUTF8), path);
}

struct TextCase {
    const char* name;
    const char* in;
    CFStringEncoding inEncoding;
    CFStringEncoding outEncoding;
    const char* out;  // nullptr: cannot be made (on the way in) or held (on the way out)
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

constexpr CFStringEncoding kRoman = kCFStringEncodingMacRoman;
constexpr CFStringEncoding kUTF8 = kCFStringEncodingUTF8;

// Mac Roman 8A is U+00E4, in UTF-8 C3 A4. The malformed rows each break another rule of UTF-8: C0
// AF spells "/" in two bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one
// past the last code point.
const TextCase kTextCases[] = {
    {"AsciiUnchanged", "X-Plane 11", kRoman, kUTF8, "X-Plane 11"},
    {"RomanLettersToUTF8", "\x80\x8A\x9F\xA7", kRoman, kUTF8, "\xC3\x84\xC3\xA4\xC3\xBC\xC3\x9F"},
    {"RomanSymbolsToUTF8", "\xA5\xB9\xCA\xDB", kRoman, kUTF8, "\xE2\x80\xA2\xCF\x80\xC2\xA0\xE2\x82\xAC"},
    {"RomanLastRowToUTF8", "\xF0\xF5\xFF", kRoman, kUTF8, "\xEF\xA3\xBF\xC4\xB1\xCB\x87"},
    {"UTF8ToRoman", "\xCF\x80\xE2\x80\xA0\xEF\xAC\x81", kUTF8, kRoman, "\xB9\xA0\xDE"},
    {"UTF8BeyondBMPRoundTrips", "\xF0\x9F\x9B\xA9", kUTF8, kUTF8, "\xF0\x9F\x9B\xA9"},
    {"CyrillicNotInRoman", "Zelvane \xD0\x96", kUTF8, kRoman, nullptr},
    {"EuroAndPoundToRoman", "\xE2\x82\xAC\xC2\xA3", kUTF8, kRoman, "\xDB\xA3"},
    {"CutOffSequence", "ab\xC3", kUTF8, kUTF8, nullptr},
    {"LoneContinuationByte", "a\x80", kUTF8, kUTF8, nullptr},
    {"OverlongSlash", "\xC0\xAF", kUTF8, kUTF8, nullptr},
    {"Surrogate", "\xED\xA0\x80", kUTF8, kUTF8, nullptr},
    {"BeyondUnicode", "\xF4\x90\x80\x80", kUTF8, kUTF8, nullptr},
    {"UnknownEncodingIn", "abc", 0x0600, kUTF8, nullptr},
    {"UnknownEncodingOut", "abc", kUTF8, 0x0600, nullptr},
};

class TextConversion : public CoreFoundationTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextConversion, MakesAndCopiesOut)
{
    const TextCase& c = GetParam();
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, c.in, c.inEncoding);
    Owned owner(s);
    // A row without an output passes whether making the text or copying it out fails; a row with
    // one fails here if the text cannot be made.
    if (s == nullptr) {
        EXPECT_EQ(c.out, nullptr) << "the text could not be made";
        return;
    }

    char buffer[64];
    // The filler shows whether a refused copy touched the buffer, so no row's text may begin with
    // "#".
    std::memset(buffer, '#', sizeof buffer);
    Boolean copied = CFStringGetCString(s, buffer, sizeof buffer, c.outEncoding);
    if (c.out == nullptr) {
        EXPECT_FALSE(copied);
        EXPECT_EQ(buffer[0], '#');
    } else {
        // Fatal, because without a copy the buffer is all filler with no NUL, and the comparison
        // would read past its end.
        ASSERT_TRUE(copied);
        EXPECT_STREQ(buffer, c.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, TextConversion, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Every byte of Mac Roman stands for its own character: through UTF-8 and
// back each one comes home, so no two table rows share a character.
TEST_F(CoreFoundationTest, EveryMacRomanByteRoundTrips)
{
    // Room for bytes 1 to 255 and the closing NUL. Byte 0 is left out because it would end the C
    // string.
    char all[256];
    for (int i = 1; i < 256; ++i) {
        all[i - 1] = static_cast<char>(i);
    }
    all[255] = '\0';

    CFStringRef roman = CFStringCreateWithCString(kCFAllocatorDefault, all, kRoman);
    ASSERT_NE(roman, nullptr);
    Owned romanOwner(roman);
    std::string utf8 = TextOf(roman, kUTF8);
    CFStringRef back = CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kUTF8);
    ASSERT_NE(back, nullptr);
    Owned backOwner(back);
    EXPECT_EQ(TextOf(back, kRoman), std::string(all));
}

struct RoomCase {
    const char* name;
    const char* utf8;
    CFStringEncoding outEncoding;
    CFIndex size;
    bool fits;
};

std::ostream& operator<<(std::ostream& os, const RoomCase& c)
{
    return os << c.name;
}

// The size counts the NUL. The two letters of "\xC3\xA4\xC3\xB6" need 2 + 1 = 3 bytes in Mac Roman
// but 4 + 1 = 5 in UTF-8, so 4 is one short.
const RoomCase kRoomCases[] = {
    {"ExactRoom", "abc", kRoman, 4, true},
    {"NoRoomForNul", "abc", kRoman, 3, false},
    {"EmptyTextNeedsOnlyNul", "", kRoman, 1, true},
    {"ZeroSize", "", kRoman, 0, false},
    {"RomanNeedsOneBytePerLetter", "\xC3\xA4\xC3\xB6", kRoman, 3, true},
    {"UTF8NeedsTwoBytesPerLetter", "\xC3\xA4\xC3\xB6", kUTF8, 4, false},
    {"UTF8ExactRoom", "\xC3\xA4\xC3\xB6", kUTF8, 5, true},
};

class Room : public CoreFoundationTest, public ::testing::WithParamInterface<RoomCase> {};

// Text and NUL go in whole or not at all.
TEST_P(Room, CopiesOnlyWhenTextAndNulFit)
{
    const RoomCase& c = GetParam();
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, c.utf8, kUTF8);
    ASSERT_NE(s, nullptr);
    Owned owner(s);

    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(CFStringGetCString(s, buffer, c.size, c.outEncoding) != 0, c.fits);
    if (c.fits) {
        // Holds only for an exact fit, so a new row that fits must give the text's length plus one
        // as its size.
        EXPECT_EQ(std::strlen(buffer) + 1, static_cast<size_t>(c.size));
    } else {
        EXPECT_EQ(buffer[0], '#');
    }
    // The first byte beyond the stated size must stay untouched in either case. A row's size must
    // therefore stay below the buffer's 16.
    EXPECT_EQ(buffer[c.size], '#');
}

INSTANTIATE_TEST_SUITE_P(Sizes, Room, ::testing::ValuesIn(kRoomCases),
                         [](const ::testing::TestParamInfo<RoomCase>& info) { return info.param.name; });

TEST_F(CoreFoundationTest, CountsLiveObjects)
{
    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, "Macintosh HD:X-Plane:", kRoman);
    ASSERT_NE(hfs, nullptr);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 1L);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 2L);
    CFStringRef posix = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    ASSERT_NE(posix, nullptr);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 3L);

    // A failed creation leaves nothing behind.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3", kUTF8), nullptr);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 3L);

    // Releasing the URL takes away one object and no more: the string it was made from and the
    // path copied from it still count.
    CFRelease(url);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 2L);
    CFRelease(hfs);
    CFRelease(posix);
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 0L);
}

// The parameter is the index, from 0, of the creation call that must fail; -1 means none.
class FailCreation : public CoreFoundationTest, public ::testing::WithParamInterface<int> {};

// Creation calls of all three kinds count towards the hook; the chosen one
// fails, the others succeed, and the hook then switches itself off.
TEST_P(FailCreation, FailsOnlyTheChosenCall)
{
    const int failing = GetParam();
    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, "Macintosh HD:X-Plane:", kRoman);
    ASSERT_NE(hfs, nullptr);
    Owned hfsOwner(hfs);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    ASSERT_NE(url, nullptr);
    Owned urlOwner(url);

    // Set only after hfs and url exist, so that those two calls do not use up the count. With 2,
    // the string and the URL below are made, the path copy fails, and the last two strings are
    // made again.
    ZLVCF_FailCreationAfter(failing);
    // A braced list is evaluated from left to right, so an element's index is also the order of
    // its call.
    CFTypeRef made[] = {
        CFStringCreateWithCString(kCFAllocatorDefault, "abc", kRoman),
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false),
        CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle),
        CFStringCreateWithCString(kCFAllocatorDefault, "abc", kRoman),
        CFStringCreateWithCString(kCFAllocatorDefault, "abc", kRoman),
    };
    for (int i = 0; i < static_cast<int>(sizeof made / sizeof made[0]); ++i) {
        // Releases one result per pass, and the check below is not fatal, so a mismatch does not
        // leak the rest.
        Owned owner(made[i]);
        EXPECT_EQ(made[i] == nullptr, i == failing) << "creation call " << i;
    }
}

// Index 4 is never chosen, so the last call must succeed in every run, even straight after the
// failure of call 3.
INSTANTIATE_TEST_SUITE_P(Calls, FailCreation, ::testing::Values(-1, 0, 1, 2, 3));

TEST_F(CoreFoundationTest, DisabledHookFailsNothing)
{
    ZLVCF_FailCreationAfter(0);
    // Has to cancel the failure set just before it; TearDown relies on the same call to clear the
    // hook.
    ZLVCF_FailCreationAfter(-1);
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kRoman);
    EXPECT_NE(s, nullptr);
    Owned owner(s);
}

using CoreFoundationDeathTest = CoreFoundationTest;

TEST_F(CoreFoundationDeathTest, SecondReleaseAborts)
{
    // This style runs the test afresh in a new process instead of going on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abort and its string stay in the child process, so the parent's object count is
    // unaffected. "not live" must appear in what the child writes to stderr.
    EXPECT_DEATH(
        {
            CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kRoman);
            CFRelease(s);
            CFRelease(s);
        },
        "not live");
}

// The 32-bit mac.xpl calls the Mac's own framework through this header, so
// its types (tests/CoreFoundationAppleTypes.h) and constants must be Apple's.

struct AppleConstant {
    const char* name;
    long long value;  // as this header has it
    long long apples;
};

std::ostream& operator<<(std::ostream& out, const AppleConstant& c)
{
    return out << c.name;
}

// No Core Foundation object is made here, so the counting fixture is not needed.
class HeaderConstant : public testing::TestWithParam<AppleConstant> {};

TEST_P(HeaderConstant, IsApples)
{
    EXPECT_EQ(GetParam().value, GetParam().apples);
}

// The last number of each row is written out as a literal; using the name there would compare the
// header with itself.
INSTANTIATE_TEST_SUITE_P(
    CoreFoundationHeader, HeaderConstant,
    testing::Values(AppleConstant{"kCFStringEncodingMacRoman", kCFStringEncodingMacRoman, 0},
                    AppleConstant{"kCFStringEncodingUTF8", kCFStringEncodingUTF8, 0x08000100},
                    AppleConstant{"kCFURLPOSIXPathStyle", kCFURLPOSIXPathStyle, 0},
                    AppleConstant{"kCFURLHFSPathStyle", kCFURLHFSPathStyle, 1}),
    [](const testing::TestParamInfo<AppleConstant>& info) { return std::string(info.param.name); });

// Null stands for the default allocator in Core Foundation, and every creation call above passes
// it.
TEST(CoreFoundationHeader, DefaultAllocatorIsNull)
{
    EXPECT_EQ(kCFAllocatorDefault, nullptr);
}

}  // namespace
