// The setup file's source: only a regular file is opened, whatever the name
// leads to, and without waiting on it; at most the first mebibyte is read;
// byte-order marks are taken and UTF-16 decoded, across the buffer's
// refills as within them.
#include "setup/ZLV_SetupSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ScratchFile.h"

namespace {

namespace fs = std::filesystem;

// Every character the source gives, until it gives none.
std::string ReadAll(ZLV_SetupSource* source)
{
    std::string out;
    // The comparison comes before the cast to char, so a NUL or 0xFF in the text is appended like
    // other characters. The decode cases below expect both.
    for (int c; (c = ZLV_NextSetupChar(source)) != ZLV_SetupNoChar;)
        out += static_cast<char>(c);
    return out;
}

// Builds a file image: the byte-order mark, then two bytes for each code unit in the order the
// mark announces. A character beyond U+FFFF arrives as two units and so takes four bytes.
std::string Utf16(const std::u16string& text, bool littleEnd)
{
    std::string out = littleEnd ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
        // The euro sign, 0x20AC, splits into low 0xAC and high 0x20, so it is written AC 20 little
        // end first and 20 AC the other way.
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += littleEnd ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// Both texts are std::string because some hold NULs. A literal with a NUL inside needs its length
// given, or the conversion would stop at the first one.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

// PlainBytes splits its literal after \x1A because the B that follows is a hex digit and would
// join the escape. In Utf16BeyondEightBitsIsANul the euro sign gives one NUL and the emoji two,
// one for each surrogate, so six characters come out. The odd last byte of
// Utf16HalfACharacterAtTheEnd gives nothing.
const DecodeCase kDecodeCases[] = {
    {"PlainBytes",
     "[CONFIG]\r\nA = 1\x1A"
     "B = 2\n",
     "[CONFIG]\r\nA = 1\x1A"
     "B = 2\n"},
    {"Utf8MarkAtTheStartIsTaken", "\xEF\xBB\xBF[CONFIG]\n", "[CONFIG]\n"},
    {"Utf8MarkElsewhereIsText", "A\xEF\xBB\xBF\n", "A\xEF\xBB\xBF\n"},
    {"Utf8MarkAlone", "\xEF\xBB\xBF", ""},
    {"Utf16LittleEnd", Utf16(u"[CONFIG]\r\nA = 1\n", true), "[CONFIG]\r\nA = 1\n"},
    {"Utf16BigEnd", Utf16(u"[CONFIG]\r\nA = 1\n", false), "[CONFIG]\r\nA = 1\n"},
    {"Utf16LatinOneIsItsByte", Utf16(u"\u00e9\u00ff", true), "\xE9\xFF"},
    {"Utf16BeyondEightBitsIsANul", Utf16(u"A\u20acB\U0001F600C", false), std::string("A\0B\0\0C", 6)},
    {"Utf16HalfACharacterAtTheEnd", Utf16(u"AB", true) + "C", "AB"},
    {"Utf16WithoutMarkIsBytes", std::string("A\0B\0", 4), std::string("A\0B\0", 4)},
    {"MarkOnly", "\xFF\xFE", ""},
    {"Empty", "", ""},
};

class SourceDecodes : public ::testing::TestWithParam<std::tuple<DecodeCase, Through>> {};

TEST_P(SourceDecodes, TheTextTheBytesHold)
{
    const DecodeCase& c = std::get<0>(GetParam());
    SetupBytes file(c.bytes, std::get<1>(GetParam()));
    // Stops the test here on failure, since the lines below go through file.get().
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(file.get()), c.text);
    // Checked once the text has been read to its end, so the flags speak for the whole read.
    EXPECT_FALSE(file.get()->Failed);
    EXPECT_FALSE(file.get()->Truncated);
}

INSTANTIATE_TEST_SUITE_P(Bytes, SourceDecodes,
                         ::testing::Combine(::testing::ValuesIn(kDecodeCases),
                                            ::testing::Values(Through::Memory, Through::File)),
                         [](const auto& info) {
                             // Each case runs twice, so the suffix is what keeps the test names
                             // unique, as googletest requires.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Through::File ? "_File" : "_Memory");
                         });

TEST(SourceRefills, Utf16CharactersAcrossTheBufferEdge)
{
    // An odd number of bytes before the text puts characters across every
    // refill of the buffer, which the text fills more than twice.
    std::u16string text;
    // Five quarters of the buffer size in characters is two and a half buffers in bytes. Every
    // third character is a euro sign and the rest are letters: euro, b, c, euro, e. A byte lost or
    // paired wrongly at a refill therefore changes what follows.
    for (int i = 0; i < 5 * ZLV_SetupBufferSize / 4; ++i)
        text += static_cast<char16_t>(i % 3 == 0 ? u'\u20ac' : u'a' + i % 26);
    std::string expected;
    // Mirrors the decoding rule: a unit below 256 is its own byte and a larger one, here the euro
    // sign, is a NUL.
    for (char16_t u : text)
        expected += u < 256 ? static_cast<char>(u) : '\0';
    for (bool littleEnd : {true, false}) {
        SetupBytes file(Utf16(text, littleEnd), Through::File);
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadAll(file.get()), expected);
    }
}

struct LimitCase {
    const char* name;
    long size;
    bool truncated;
};

// A file of exactly the limit has lost nothing and must not count as truncated; one byte more
// must. The two sizes around the limit catch a comparison that is off by one.
const LimitCase kLimitCases[] = {
    {"OneByteShort", ZLV_SetupFileLimit - 1, false},
    {"Exactly", ZLV_SetupFileLimit, false},
    {"OneByteMore", ZLV_SetupFileLimit + 1, true},
    {"ThreeMebibytes", 3 * ZLV_SetupFileLimit, true},
};

class SourceLimit : public ::testing::TestWithParam<std::tuple<LimitCase, Through>> {};

TEST_P(SourceLimit, ReadsTheFirstMebibyteAndTellsWhetherThereWasMore)
{
    const LimitCase& c = std::get<0>(GetParam());
    std::string bytes(static_cast<std::size_t>(c.size), 'x');
    // Newlines land on bytes 0, 100, 200 and so on. Neither they nor the x's can begin a
    // byte-order mark, so the text expected back is the bytes themselves.
    for (std::size_t i = 0; i < bytes.size(); i += 100)
        bytes[i] = '\n';
    SetupBytes file(bytes, std::get<1>(GetParam()));
    ASSERT_TRUE(file);
    const std::string read = ReadAll(file.get());
    // substr stops at the end of a shorter string, so the one expression also serves the case
    // below the limit, where all of the bytes are expected.
    EXPECT_EQ(read, bytes.substr(0, static_cast<std::size_t>(ZLV_SetupFileLimit)));
    EXPECT_EQ(file.get()->Truncated, c.truncated);
    // Stopping at the limit is not a read error; the two flags are kept apart.
    EXPECT_FALSE(file.get()->Failed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SourceLimit,
                         ::testing::Combine(::testing::ValuesIn(kLimitCases),
                                            ::testing::Values(Through::Memory, Through::File)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Through::File ? "_File" : "_Memory");
                         });

// Gives each test an empty folder of its own. The process id and the test's name in the path keep
// tests that run side by side from sharing files.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("zlv-source-" + std::to_string(processId()) + "-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that never reached TearDown may have left under the same name. A
        // folder that does not exist is no error to remove_all.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string at(const char* name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

TEST_F(ScratchFolder, OnlyARegularFileOpens)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened below.
    std::ofstream(at("Zelvane.ini")) << "[CONFIG]\n";
    const ZLV_FileHandle file = ZLV_OpenRegularFile(at("Zelvane.ini").c_str());
    ASSERT_NE(file, ZLV_NoFile);
    ZLV_CloseFile(file);

    EXPECT_EQ(ZLV_OpenRegularFile(at("missing.ini").c_str()), ZLV_NoFile);
    // The folder carries the same ending as a setup file, so only its type can have it refused.
    fs::create_directories(at("folder.ini"));
    EXPECT_EQ(ZLV_OpenRegularFile(at("folder.ini").c_str()), ZLV_NoFile);
}

#if !defined(_WIN32)
TEST_F(ScratchFolder, AFifoOrADeviceIsNoFileAndNothingWaits)
{
    // Nobody writes to this fifo, so a plain blocking open for reading would wait for ever; a
    // regression shows as a hanging test.
    ASSERT_EQ(mkfifo(at("fifo.ini").c_str(), 0600), 0);
    EXPECT_EQ(ZLV_OpenRegularFile(at("fifo.ini").c_str()), ZLV_NoFile);
    fs::create_symlink("/dev/zero", at("zero.ini"));
    EXPECT_EQ(ZLV_OpenRegularFile(at("zero.ini").c_str()), ZLV_NoFile);
    // Reads of /dev/null end at once, so if it were opened it would pass for an empty setup file.
    fs::create_symlink("/dev/null", at("null.ini"));
    EXPECT_EQ(ZLV_OpenRegularFile(at("null.ini").c_str()), ZLV_NoFile);
    // A link to a regular file is the file.
    std::ofstream(at("real.ini")) << "x";
    fs::create_symlink(at("real.ini"), at("link.ini"));
    const ZLV_FileHandle file = ZLV_OpenRegularFile(at("link.ini").c_str());
    EXPECT_NE(file, ZLV_NoFile);
    // The check above does not end the test, so the handle is closed only if there is one.
    if (file != ZLV_NoFile)
        ZLV_CloseFile(file);
}

TEST_F(ScratchFolder, AFailingFirstReadIsNoFile)
{
    // A folder's descriptor opens, and then fails its reads.
    const int folder = open(folder_.string().c_str(), O_RDONLY);
    ASSERT_GE(folder, 0);
    auto source = std::make_unique<ZLV_SetupSource>();
    // The descriptor belongs to the source from this call on, even though the start fails, so the
    // test does not close it.
    EXPECT_FALSE(ZLV_StartSetupFile(source.get(), folder));
    EXPECT_EQ(source->File, ZLV_NoFile);
    // F_GETFD gives -1 for a descriptor that is not open. Nothing may be opened between the start
    // and this check, as it could be handed the same number and hide the close.
    EXPECT_EQ(fcntl(folder, F_GETFD), -1) << "the source closes what it was given";
}
#endif

}  // namespace
