// Reloading Zelvane.ini in flight, through the built plug-in: from its
// command and from its menu, with the file changed, removed or faulty, and
// the menu's lifecycle across restarts.
//
// At 20 frames a second and 0.05 s a step a moving part takes one step a
// frame, so every position below can be counted by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SetupFolder.h"
#include "CallOrder.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#include "tools/script/KeyNames.h"
#include "tools/script/Script.h"

namespace fs = std::filesystem;

namespace {

const char* const kReloadCommand = "tamrock/doors/reload_setup";
const char* const kReloadItem = "Plugins/Zelvane/Reload Zelvane.ini";

const char* const kStairs = "tamrock/doors/tailstairs_transit";
const char* const kCargo = "tamrock/doors/cargo_bay_door_transit";
const char* const kBoarding = "tamrock/doors/boarding_door_transit";
const char* const kNacelle = "tamrock/doors/engine_nacelle1_transit";

class Reload : public ::testing::Test {
protected:
    Reload() : host(options())
    {
        std::string error;
        id = host.load(zlvtest::pluginPath(), error);
        EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    }

    static zsim::HostOptions options()
    {
        zsim::HostOptions o;
        o.fps = 20;
        // Exact frames, so that a part stands where a count of steps puts it.
        o.frames = zsim::FrameTiming::Exact;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }

    fs::path setupFile() { return setupFileUnder(fs::path(host.root())); }

    void writeSetup(const std::string& text)
    {
        fs::create_directories(setupFile().parent_path());
        std::ofstream(setupFile(), std::ios::binary | std::ios::trunc) << text;
    }

    int read(const char* name)
    {
        std::optional<int> v = host.readInt(name);
        EXPECT_TRUE(v.has_value()) << name;
        return v.value_or(-1000);
    }

    // A press within the frame, so that the counts of frames below are the
    // parts' own: the key's down message, then at once its up.
    std::int64_t press(const char* key)
    {
        const unsigned char code = *zsim::parseKey(key);
        host.keyDown(code, 0);
        return host.keyUp(code).calls();
    }

    // The plug-in's bindings as "KEY "description"", in registration order.
    std::vector<std::string> bindings()
    {
        std::vector<std::string> out;
        for (const zsim::Hotkey* k : host.hotkeys().liveOf(id))
            out.push_back(zsim::keyName(k->key) + " \"" + k->description + "\"");
        return out;
    }

    // The press of the reload command, without a frame passing.
    void reloadByCommand()
    {
        XPLMCommandRef ref = host.commands().find(kReloadCommand);
        ASSERT_NE(ref, nullptr);
        ASSERT_EQ(host.commandPhase(ref, xplm_CommandBegin), 1);
        ASSERT_EQ(host.commandPhase(ref, xplm_CommandEnd), 1);
    }

    std::string logSince(std::size_t offset) { return host.log().text().substr(offset); }

    zsim::Host host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

const char* const kFirstFile =
    "[CONFIG]\n"
    "TAILSTAIRSTRANSITTIME = 0.05\n"
    "TAILSTAIRSHOTKEY = F5\n"
    "CARGOBAYDOORTRANSITTIME = 0.05\n"
    "CARGOBAYDOORHOTKEY = F6\n"
    "BOARDINGDOORTRANSITTIME = 0\n"
    "BOARDINGDOORHOTKEY = F7\n"
    "ENGINENACELLE1TRANSITTIME = 0.05\n"
    "ENGINENACELLE1HOTKEY = F9\n";

// The stairs move to another key and keep their interval, the cargo bay
// door loses its key, the boarding door gets an interval at last, and the
// nacelle's interval becomes 0.
const char* const kEditedFile =
    "[CONFIG]\n"
    "TAILSTAIRSHOTKEY = F8\n"
    "BOARDINGDOORTRANSITTIME = 0.05\n"
    "BOARDINGDOORHOTKEY = F7\n"
    "ENGINENACELLE1TRANSITTIME = 0\n";

TEST_F(Reload, MidRunKeepsEveryPartWhereItIsAndAppliesTheEditedFile)
{
    writeSetup(kFirstFile);
    ASSERT_EQ(host.start(id), 1);
    host.runFrames(1);  // every timer's first call; the boarding door's ends there
    ASSERT_EQ(press("F5"), 1);
    ASSERT_EQ(press("F9"), 1);
    ASSERT_EQ(press("F7"), 1);  // sent up, but its timer has ended
    host.runFrames(20);
    ASSERT_EQ(read(kStairs), 20);
    ASSERT_EQ(read(kNacelle), 20);
    ASSERT_EQ(read(kBoarding), 0);

    writeSetup(kEditedFile);
    reloadByCommand();
    EXPECT_EQ(read(kStairs), 20);
    EXPECT_EQ(read(kNacelle), 20);
    EXPECT_EQ(read(kBoarding), 0);
    EXPECT_EQ(bindings(), (std::vector<std::string>{"F8 \"00\"", "F7 \"02\""}));
    EXPECT_EQ(press("F5"), 0);
    EXPECT_EQ(press("F6"), 0);
    EXPECT_EQ(press("F9"), 0);

    host.runFrames(10);
    EXPECT_EQ(read(kStairs), 30);    // its interval was kept
    EXPECT_EQ(read(kBoarding), 10);  // moves with its new interval, still going up
    EXPECT_EQ(read(kNacelle), 20);   // at rest where it stood
    EXPECT_EQ(read(kCargo), 0);

    // Direction and toggle were kept: the next press of each sends it back.
    ASSERT_EQ(press("F8"), 1);
    ASSERT_EQ(press("F7"), 1);
    host.runFrames(5);
    EXPECT_EQ(read(kStairs), 25);
    EXPECT_EQ(read(kBoarding), 5);

    // Given an interval again, the nacelle goes on the way it was going.
    writeSetup(std::string(kEditedFile) + "ENGINENACELLE1TRANSITTIME = 0.05\n");
    reloadByCommand();
    host.runFrames(10);
    EXPECT_EQ(read(kNacelle), 30);
    EXPECT_EQ(read(kStairs), 15);

    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    EXPECT_EQ(host.log().text().find("zelvane-sim:"), std::string::npos) << host.log().text();
}

// What a reload reads and logs, and the bindings it leaves, by the file it
// finds.
struct ReloadCase {
    const char* name;
    friend void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }
    std::optional<std::string> file;  // nullopt: the file has been removed
    const char* log;
    std::vector<std::string> bindings;
};

class ReloadReads : public Reload, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadReads, TheFileAsStartUpDoes)
{
    const ReloadCase& c = GetParam();
    writeSetup(kFirstFile);
    ASSERT_EQ(host.start(id), 1);
    host.runFrames(1);
    ASSERT_EQ(press("F5"), 1);
    host.runFrames(10);

    if (c.file)
        writeSetup(*c.file);
    else
        fs::remove(setupFile());
    const std::size_t logAt = host.log().text().size();
    reloadByCommand();
    EXPECT_EQ(logSince(logAt), c.log);
    EXPECT_EQ(bindings(), c.bindings);
    EXPECT_EQ(read(kStairs), 10);
    // The stairs had 0.05 s a step; no file, or a fault before their
    // interval, leaves it so.
    host.runFrames(10);
    EXPECT_EQ(read(kStairs), 20);

    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}

const ReloadCase kReloadCases[] = {
    {"unchanged",
     kFirstFile,
     "Zelvane - parsing setup file\nZelvane - parsing successful\n",
     {"F5 \"00\"", "F6 \"01\"", "F7 \"02\"", "F9 \"04\""}},
    {"removed",
     std::nullopt,
     "Zelvane - parsing setup file\nZelvane - No Zelvane.ini file found, will use defaults\n",
     {}},
    {"bad_key_after_a_binding",
     std::string("[CONFIG]\nCARGOBAYDOORHOTKEY = F8\nBOGUS = 1\nTAILSTAIRSTRANSITTIME = 1\n"
                 "TAILSTAIRSHOTKEY = F5\n"),
     "Zelvane - parsing setup file\nBOGUS is an invalid field\nParse Error in Config data\n",
     {"F8 \"01\""}},
    {"bad_section_before_any_binding",
     std::string("[OTHER]\nTAILSTAIRSHOTKEY = F5\n"),
     "Zelvane - parsing setup file\nOTHER is an invalid section name\n"
     "Parse Error in Section Name\n",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Files, ReloadReads, ::testing::ValuesIn(kReloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The script's start after a stop loads the plug-in afresh, as the
// simulator does: a step interval the file no longer sets is gone with the
// last load's storage, so the stairs, bound still but given no interval, do
// not move; restarted in the same library they would, at the old one.
TEST_F(Reload, TheScriptsStartAfterAStopLoadsThePluginAfresh)
{
    writeSetup(kFirstFile);
    std::ostringstream transcript;
    zsim::Script script(host, id, transcript);
    script.started(host.start(id));
    std::string error;
    ASSERT_TRUE(script.runLine("stop", error)) << error;
    writeSetup(
        "[CONFIG]\nTAILSTAIRSHOTKEY = F5\nCARGOBAYDOORHOTKEY = F6\n"
        "CARGOBAYDOORTRANSITTIME = 0.05\n");
    ASSERT_TRUE(script.runLine("start", error)) << error;
    for (const char* line : {"press F5", "press F6", "run 1"})
        ASSERT_TRUE(script.runLine(line, error)) << line << ": " << error;
    EXPECT_EQ(read(kStairs), 0);
    EXPECT_EQ(read(kCargo), 21);  // the second tap's own frame and a second
    EXPECT_FALSE(script.pluginLost());

    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    EXPECT_EQ(host.log().text().find("zelvane-sim:"), std::string::npos) << host.log().text();
}

#if !defined(_WIN32)
// A plug-in file gone by the time of the start is a plug-in that cannot be
// loaded, which zelvane-sim tells apart from a wrong line. (Windows keeps a
// loaded DLL's file from being removed.)
TEST_F(Reload, TheScriptsStartTellsAPluginFileGone)
{
    const fs::path copy = fs::path(host.root()) / "gone.xpl";
    fs::copy_file(zlvtest::pluginPath(), copy);
    std::string error;
    const XPLMPluginID gone = host.load(copy.u8string(), error);
    ASSERT_NE(gone, XPLM_NO_PLUGIN_ID) << error;
    std::ostringstream transcript;
    zsim::Script script(host, gone, transcript);
    script.started(host.start(gone));
    ASSERT_TRUE(script.runLine("stop", error)) << error;
    fs::remove(copy);
    EXPECT_FALSE(script.runLine("start", error));
    EXPECT_EQ(error.rfind("cannot load the plug-in again: ", 0), 0u) << error;
    EXPECT_TRUE(script.pluginLost());
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}
#endif

// A reload looks for the file as start-up does, so every line start-up
// logs about the path comes again, word for word: a root too long to name
// the file by, and a simulator without native paths (where the 64-bit Mac
// form reads nothing).
struct PathCase {
    const char* name;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
    std::optional<std::string> systemPath;  // what the host hands out as its root
    bool nativePaths;
    const char* firstLine;  // the start-up log's first line, where it is known
};

class ReloadPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReloadPath, RepeatsEveryStartUpLine)
{
    const PathCase& c = GetParam();
    zsim::HostOptions o;
    o.dataRefEditor = o.dataRefTool = false;
    o.systemPath = c.systemPath;
    o.nativePaths = c.nativePaths;
    zsim::Host host(o);
    std::string error;
    const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host.start(id), 1);
    const std::string startUp = host.log().text();
    if (c.firstLine != nullptr) {
        EXPECT_EQ(startUp.substr(0, startUp.find('\n') + 1), std::string(c.firstLine) + "\n");
    }

    for (int reload = 0; reload < 2; ++reload) {
        const std::size_t logAt = host.log().text().size();
        ASSERT_TRUE(host.click(kReloadItem, error)) << error;
        EXPECT_EQ(host.log().text().substr(logAt), startUp) << "reload " << reload;
    }
    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}

const PathCase kPathCases[] = {
    {"RootTooLong", std::string(600, 'R') + "/", true, "Zelvane - setup file path too long"},
    {"NoNativePaths", std::nullopt, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Roots, ReloadPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reload, TheMenuItemReloadsAsTheCommandDoes)
{
    writeSetup(kFirstFile);
    ASSERT_EQ(host.start(id), 1);
    host.runFrames(1);
    ASSERT_EQ(press("F9"), 1);
    host.runFrames(10);

    writeSetup(kEditedFile);
    const std::size_t logAt = host.log().text().size();
    std::string error;
    ASSERT_TRUE(host.click(kReloadItem, error)) << error;
    EXPECT_EQ(logSince(logAt), "Zelvane - parsing setup file\nZelvane - parsing successful\n");
    EXPECT_EQ(bindings(), (std::vector<std::string>{"F8 \"00\"", "F7 \"02\""}));
    host.runFrames(10);
    EXPECT_EQ(read(kNacelle), 10);  // its interval became 0

    // The item sits in a menu of its own, hung on one item of the Plugins menu.
    EXPECT_FALSE(host.click("Plugins/Zelvane", error));
    EXPECT_EQ(error, "item \"Zelvane\" opens a menu");
}

// Start makes the reload command after the 27 of the parts, then the menu;
// stop takes them down first, in reverse, before the part commands,
// hotkeys and timers.
TEST_F(Reload, StartAndStopKeepTheirOrder)
{
    writeSetup("[CONFIG]\nTAILSTAIRSHOTKEY = F5\nSPAREDOOR3HOTKEY = F6\n");
    host.clearCalls();
    ASSERT_EQ(host.start(id), 1);
    EXPECT_NO_FATAL_FAILURE(order::expectStartOrder(order::callsOf(host, id)));
    host.clearCalls();
    host.stop(id);
    EXPECT_NO_FATAL_FAILURE(order::expectStopOrder(order::callsOf(host, id)));
}

// The Plugins menu's item goes with the plug-in's menu, or every restart
// would leave one more behind.
TEST_F(Reload, RestartsLeaveNoMenuItemBehind)
{
    auto zelvaneItems = [&] {
        std::size_t n = 0;
        for (const zsim::MenuItem& item : host.menus().byId(host.menus().plugins())->items)
            n += item.name == "Zelvane";
        return n;
    };
    std::string error;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(host.start(id), 1);
        EXPECT_EQ(zelvaneItems(), 1u);
        EXPECT_EQ(host.registrationsOf(id).menus, 1u);
        EXPECT_EQ(host.registrationsOf(id).menuItems, 1u);
        EXPECT_TRUE(host.click(kReloadItem, error)) << error;
        host.stop(id);
        EXPECT_EQ(zelvaneItems(), 0u);
        EXPECT_EQ(host.registrationsOf(id).total(), 0u);
        EXPECT_FALSE(host.click(kReloadItem, error));
        EXPECT_EQ(error, "no item \"Zelvane\" in menu \"Plugins\"");
    }
    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    EXPECT_EQ(host.log().text().find("zelvane-sim:"), std::string::npos) << host.log().text();
}

}  // namespace
