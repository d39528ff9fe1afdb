// Bad-inputs drill: what a careless setup file, or a strange installation,
// can put in front of the plug-in, each through the built plug-in in the
// simulated host. Whatever it meets, start-up returns 1, the log says what
// happened in the plug-in's own words, and every dataref reads 0 to 99 while
// the pilot presses whatever keys did get bound. Writes past a buffer are
// the sanitizer build's to catch: the suite runs there too.
//
// The small, hand-written files live in data/setup with their baselines;
// these are the big, generated and odd ones.
#include <gtest/gtest.h>

#include <random>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "DrillHost.h"
#include "tools/script/Report.h"

namespace {

namespace fs = std::filesystem;
using zsim::PluginHeap;

const char* const kParsing = "Zelvane - parsing setup file";
const char* const kSuccess = "Zelvane - parsing successful";
const char* const kNoFile = "Zelvane - No Zelvane.ini file found, will use defaults";
const char* const kTooMany = "Zelvane - setup file has more than 1024 entries; the rest are ignored";
const char* const kTooLarge = "Zelvane - setup file is larger than 1 MiB; the rest is ignored";
const char* const kPathTooLong = "Zelvane - setup file path too long";
const char* const kBadSection = "Parse Error in Section Name";
const char* const kBadKey = "Parse Error in Config data";

// Every line the plug-in can write, whole or by its ending.
bool isPluginLine(const std::string& line)
{
    for (const char* whole :
         {kParsing, kSuccess, kNoFile, kTooMany, kTooLarge, kPathTooLong, kBadSection, kBadKey})
        if (line == whole)
            return true;
    for (const std::string ending :
         {" is an invalid section name", " is outside a named section", " is an invalid field"}) {
        if (line.size() >= ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

const int kLineLength = 255;  // longer lines are read as several

std::string withLines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

std::string randomBytes(std::size_t size)
{
    std::mt19937 random(20240601);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string fiveThousandKeyLines()
{
    // Alternately the tail stairs' interval and spare door 3's key, each
    // line telling which it is, so the settings show where reading stopped.
    std::string text = "[CONFIG]\n";
    for (int i = 0; i < 5000; ++i) {
        char line[64];
        if (i % 2 == 0)
            std::snprintf(line, sizeof line, "TAILSTAIRSTRANSITTIME = %g\n", i / 10000.0);
        else
            std::snprintf(line, sizeof line, "SPAREDOOR3HOTKEY = F%d\n", 1 + i % 24);
        text += line;
    }
    return text;
}

// A key line, then comment lines to past 1 MiB, then a key line the
// plug-in never reaches.
std::string pastOneMebibyte()
{
    std::string text = "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n";
    const std::string comment = "; " + std::string(97, '-') + "\n";
    while (text.size() < 1024 * 1024 + 1000)
        text += comment;
    return text + "CARGOBAYDOORHOTKEY = F6\n";
}

// 1025 key lines, then 2 MiB of comments: reading stops at the 1025th key
// line, long before the end of the first mebibyte.
std::string keyLinesThenMegabytesOfComments()
{
    std::string text = "[CONFIG]\n";
    for (int i = 0; i < 1025; ++i)
        text += i == 1023   ? "SPAREDOOR3HOTKEY = F9\n"
                : i == 1024 ? "SPAREDOOR2HOTKEY = F8\n"
                            : "SPAREDOOR3HOTKEY = F1\n";
    while (text.size() < 2 * 1024 * 1024)
        text += "; " + std::string(97, '-') + "\n";
    return text;
}

const std::string kLongValueLine = "TAILSTAIRSHOTKEY = " + std::string(100000 - 19, 'F');
const std::string kLongKeyLine = std::string(100000 - 4, 'X') + " = 1";
// The last piece of the long line, as read: its key is what comes before
// the blank before the "=".
const std::string kLongKeyLastPiece = kLongKeyLine.substr(kLongKeyLine.size() / kLineLength * kLineLength);
const std::string kLongKeyLoggedKey = kLongKeyLastPiece.substr(0, kLongKeyLastPiece.find('=') - 1);

// The longest key a line has room for: the key, a blank and the "=".
const std::string kLongestKey(kLineLength - 2, 'K');

// What stands where the plug-in looks for its file.
enum class Place { Nothing, File, Fifo, Folder };

// A setup file's text: given, or made when the case runs (the big ones).
class Text {
public:
    Text(const char* text) : text_(text) {}
    Text(std::string text) : text_(std::move(text)) {}
    Text(std::string (*make)()) : make_(make) {}
    std::string get() const { return make_ != nullptr ? make_() : text_; }

private:
    std::string text_;
    std::string (*make_)() = nullptr;
};

struct BadInput {
    const char* name;
    friend void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }
    Place place;
    Text text;  // the file's, for Place::File
    // The host's whole log after start-up; empty: only lines of the
    // plug-in's own, ending in one of its outcomes.
    std::vector<std::string> log;
    // The bindings the host then holds, as the settings report words them.
    std::vector<std::string> bindings;
    // Lines the settings report must contain (step intervals).
    std::vector<std::string> report = {};
    std::size_t rootLength = 0;  // the host's root path, when it matters
    bool anyBindings = false;    // what gets bound is not known beforehand
    // A root made by the build whose Zelvane.ini links to this device
    // (zero, urandom): a link the Windows build, under Wine, sees as well.
    const char* deviceRoot = nullptr;
};

std::string tenMebibytesOfRandomBytes()
{
    return randomBytes(10 * 1024 * 1024);
}

const char* const kTail = "  tamrock/doors/tailstairs_transit ";

using namespace std::string_literals;

const BadInput kBadInputs[] = {
    {"NoFile", Place::Nothing, "", {kParsing, kNoFile}, {}},
#if !defined(_WIN32)
    // Opened without waiting for a writer, and then not read: no file.
    {"FifoInItsPlace", Place::Fifo, "", {kParsing, kNoFile}, {}},
#endif
    // Devices that never end, behind a link named Zelvane.ini: no file.
    {"LinkToDevZero", Place::Nothing, "", {kParsing, kNoFile}, {}, {}, 0, false, "zero"},
    {"LinkToDevUrandom", Place::Nothing, "", {kParsing, kNoFile}, {}, {}, 0, false, "urandom"},
    {"PastOneMebibyte", Place::File, pastOneMebibyte, {kParsing, kTooLarge, kSuccess}, {"F5 DOWN \"00\""}},
    {"StopsAtThe1025thKeyLine",
     Place::File,
     keyLinesThenMegabytesOfComments,
     {kParsing, kTooMany, kSuccess},
     {"F9 DOWN \"08\""}},
    {"FolderInItsPlace", Place::Folder, "", {kParsing, kNoFile}, {}},
    {"EmptyFile", Place::File, "", {kParsing, kSuccess}, {}},
    {"TenMegabytesOfRandomBytes", Place::File, tenMebibytesOfRandomBytes, {}, {}, {}, 0, true},
    {"NulBytesInsideLines",
     Place::File,
     "[CONFIG]\n"
     "TAILSTAIRSHOTKEY = F5\0IGNORED = F6\n"
     "CARGOBAYDOORTRANSITTIME\0 = 0.05\n"
     "[OTH\0ER]\n"
     "BOARDINGDOORHOTKEY = F7\n"
     "\0SPAREDOOR1HOTKEY = F8\n"s,
     {kParsing, kSuccess},
     {"F5 DOWN \"00\"", "F7 DOWN \"02\""},
     {"  tamrock/doors/cargo_bay_door_transit 0"}},
    {"FiveThousandKeyLines",
     Place::File,
     fiveThousandKeyLines,
     {kParsing, kTooMany, kSuccess},
     // The last of the first 1024 entries of each kind.
     {"F16 DOWN \"08\""},
     {kTail + std::string("0.1022")}},
    {"LineOfAHundredThousandCharactersInAValue",
     Place::File,
     withLines({"[CONFIG]", kLongValueLine, "CARGOBAYDOORHOTKEY = F6"}),
     {kParsing, kSuccess},
     // The first piece binds the tail stairs to a key name no table has.
     {"#0 DOWN \"00\"", "F6 DOWN \"01\""}},
    {"LineOfAHundredThousandCharactersInAKey",
     Place::File,
     withLines({"[CONFIG]", kLongKeyLine}),
     {kParsing, kLongKeyLoggedKey + " is an invalid field", kBadKey},
     {}},
    // A file that would bind a key, which must not be read from a cut path.
    {"RootPathOf600Characters",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSHOTKEY = F5"}),
     {kPathTooLong, kParsing, kNoFile},
     {},
     {},
     600},
    {"FormatSpecifiersInASection",
     Place::File,
     withLines({"[%s%n%x%p%99999999d]", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, "%S%N%X%P%99999999D is an invalid section name", kBadSection},
     {}},
    {"FormatSpecifiersInAKey",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSHOTKEY = F5", "%s%n%x%p = 1"}),
     {kParsing, "%S%N%X%P is an invalid field", kBadKey},
     // Entries before the faulty one stay applied.
     {"F5 DOWN \"00\""}},
    {"FormatSpecifiersInValues",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSHOTKEY = %s%n", "TAILSTAIRSHOTKEYMODIFIERS = %n+SHIFT+%s",
                "TAILSTAIRSTRANSITTIME = %f%n"}),
     {kParsing, kSuccess},
     {"#0 SHIFT+DOWN \"00\""},
     {kTail + std::string("0")}},
    {"IntervalOf1e40",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSTRANSITTIME = 1e40", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, kSuccess},
     {"F5 DOWN \"00\""},
     {kTail + std::string("inf")}},
    // A NaN text is no number, as on every build: the part cannot move.
    {"IntervalNan",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSTRANSITTIME = nan", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, kSuccess},
     {"F5 DOWN \"00\""},
     {kTail + std::string("0")}},
    // Likewise an infinity text; a number too large for a float (1e40) is
    // still an infinity.
    {"IntervalInf",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSTRANSITTIME = inf", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, kSuccess},
     {"F5 DOWN \"00\""},
     {kTail + std::string("0")}},
    {"IntervalMinusZero",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSTRANSITTIME = -0", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, kSuccess},
     {"F5 DOWN \"00\""},
     {kTail + std::string("-0")}},
    // So small the part steps every frame.
    {"IntervalBelowTheSmallestFloat",
     Place::File,
     withLines({"[CONFIG]", "TAILSTAIRSTRANSITTIME = 1e-40", "TAILSTAIRSHOTKEY = F5"}),
     {kParsing, kSuccess},
     {"F5 DOWN \"00\""}},
    // Longer than a line leaves room for: the "=" starts the next piece,
    // whose key is empty.
    {"KeyNameOf255Characters",
     Place::File,
     withLines({"[CONFIG]", std::string(255, 'K') + " = 1"}),
     {kParsing, " is an invalid field", kBadKey},
     {}},
    // Its message is the longest the plug-in can write, and is written whole.
    {"KeyNameFillingALine",
     Place::File,
     withLines({"[CONFIG]", kLongestKey + " ="}),
     {kParsing, kLongestKey + " is an invalid field", kBadKey},
     {}},
};

// Puts the file, or whatever stands in its place, where the plug-in looks.
void arrange(const zsim::Host& host, const BadInput& b)
{
    switch (b.place) {
    case Place::Nothing: break;
    case Place::File: drill::writeSetup(host, b.text.get()); break;
    case Place::Fifo:
#if !defined(_WIN32)
        fs::create_directories(drill::setupFolder(host));
        ASSERT_EQ(mkfifo(drill::setupFile(host).string().c_str(), 0600), 0);
#endif
        break;
    case Place::Folder: fs::create_directories(drill::setupFile(host)); break;
    }
}

// A root folder whose path, with its final separator, has `length`
// characters; removed with the fixture.
fs::path makeRoot(const fs::path& base, std::size_t length)
{
    // Folder names of under a hundred characters each.
    std::string path = base.string();
    while (path.size() + 1 < length)
        path += (path.size() - base.string().size()) % 100 == 0 ? '/' : 'r';
    if (path.back() == '/')
        path.back() = 'r';
    fs::create_directories(path);
    EXPECT_EQ(path.size() + 1, length);
    return path;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {
protected:
    void TearDown() override
    {
        // Windows' file functions cannot reach that deep (past MAX_PATH), so
        // there what is left goes with the Wine prefix.
        std::error_code ec;
        if (!longRoot_.empty())
            fs::remove_all(longRoot_, ec);
    }

    zsim::HostOptions options(const BadInput& b)
    {
        zsim::HostOptions o;
        if (b.deviceRoot != nullptr)
            o.root = std::string(ZLV_DEVICE_ROOTS) + "/" + b.deviceRoot + "/";
        if (b.rootLength > 0) {
            longRoot_ = fs::temp_directory_path() / ("zlv-long-root-" + std::to_string(::getpid()));
            o.root = makeRoot(longRoot_, b.rootLength).string();
        }
        return o;
    }

    fs::path longRoot_;
};

TEST_P(BadInputs, StartUpCarriesOnAndSaysWhatHappened)
{
    const BadInput& b = GetParam();
    zsim::Host host(options(b));
    if (b.rootLength > 0) {
        ASSERT_EQ(host.root().size(), b.rootLength);
    }
    ASSERT_NO_FATAL_FAILURE(arrange(host, b));
    const XPLMPluginID id = drill::loadPlugin(host);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID);

    PluginHeap::reset();
    ASSERT_EQ(host.start(id), 1);
    // The heap is counted where the test links the counting allocator (not
    // on Windows).
    if (drill::kStartUpHeapIsThePluginsAlone && PluginHeap::counting()) {
        EXPECT_EQ(PluginHeap::counts().allocations, 0u) << "start-up took heap";
    }

    const std::vector<std::string> log = host.log().lines();
    for (const std::string& line : log)
        EXPECT_TRUE(isPluginLine(line)) << "not the plug-in's words: \"" << line << "\"";
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back() == kSuccess || log.back() == kNoFile || log.back() == kBadSection ||
                log.back() == kBadKey)
        << "ends without an outcome: " << log.back();
    if (!b.log.empty()) {
        EXPECT_EQ(log, b.log);
    }

    host.runFrames(1);  // each stepping timer has asked for its interval
    const std::string report = zsim::settingsReport(host, id);
    for (const std::string& line : b.report)
        EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\n" << report;
    if (!b.anyBindings) {
        std::vector<std::string> bound;
        const std::string marker = "bindings:\n";
        std::size_t at = report.find(marker) + marker.size();
        while (at < report.size()) {
            const std::size_t end = report.find('\n', at);
            bound.push_back(report.substr(at + 2, end - at - 2));
            at = end + 1;
        }
        EXPECT_EQ(bound, b.bindings);
    }

    // Whatever got bound, the pilot presses; the parts stay in bounds.
    PluginHeap::reset();
    const std::vector<drill::Reader> read = drill::readers(host, id);
    ASSERT_EQ(read.size(), 9u);
    const std::vector<drill::Binding> keys = drill::bindings(host, id);
    for (int frame = 0; frame < 10 * 60; ++frame) {
        if (frame % 150 == 0)
            for (const drill::Binding& k : keys)
                drill::press(host, k);
        host.runFrames(1);
        for (const drill::Reader& r : read) {
            const int v = r();
            ASSERT_TRUE(v >= 0 && v <= 99) << r.name << " reads " << v;
        }
    }
    if (PluginHeap::counting()) {
        EXPECT_EQ(PluginHeap::counts().allocations, 0u);
    }

    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    EXPECT_TRUE(drill::hostNotes(host).empty()) << drill::hostNotes(host).front();
}

INSTANTIATE_TEST_SUITE_P(Drill, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
