// The simulated host's own rules, which every plug-in test relies on:
// flight-loop timing, datarefs by name, hotkey matching, commands, menus,
// the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPlugin.h"
#include "sim/Host.h"
#include "sim/PathForms.h"
#include "RunProgram.h"
#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMMenus.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

namespace {

struct Call {
    std::int64_t frame;
    float sinceLastCall, sinceLastLoop;
    int counter;
};

std::vector<Call> gCalls;
float gNextDelay;
zsim::Host* gHost;

float Record(float sinceLastCall, float sinceLastLoop, int counter, void*)
{
    gCalls.push_back({gHost->loops().frame(), sinceLastCall, sinceLastLoop, counter});
    return gNextDelay;
}

class HostRules : public ::testing::Test {
protected:
    HostRules() : host(options())
    {
        gHost = &host;
        gCalls.clear();
        // Code linked into the test speaks for this plug-in.
        host.loadLinked({}, "test");
    }

public:
    static zsim::HostOptions options()
    {
        zsim::HostOptions o;
        o.fps = 10;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }

protected:
    std::vector<std::int64_t> frames() const
    {
        std::vector<std::int64_t> f;
        for (const Call& c : gCalls)
            f.push_back(c.frame);
        return f;
    }
    zsim::Host host;
};

struct Timing {
    const char* name;
    float first, next;
    std::vector<std::int64_t> frames;  // frames called in the first 12
    friend void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }
};

class FlightLoopTiming : public HostRules, public ::testing::WithParamInterface<Timing> {};

TEST_P(FlightLoopTiming, CallsComeAtTheFirstFrameAtOrAfterTheDelay)
{
    gNextDelay = GetParam().next;
    XPLMRegisterFlightLoopCallback(Record, GetParam().first, nullptr);
    host.runFrames(12);
    EXPECT_EQ(frames(), GetParam().frames);
}

const Timing kTimings[] = {
    {"SecondsOnFrameBoundaries", 0.3f, 0.5f, {3, 8}},
    {"SecondsBetweenFrames", 0.01f, 0.25f, {1, 4, 7, 10}},
    {"NegativeCountsFrames", -2.0f, -3.0f, {2, 5, 8, 11}},
    {"ZeroEndsTheCalls", 0.1f, 0.0f, {1}},
    {"ZeroAtRegistrationNeverCalls", 0.0f, 0.1f, {}},
    {"NotANumberNeverCallsAgain", 0.1f, std::numeric_limits<float>::quiet_NaN(), {1}},
    {"InfinityNeverCallsAgain", 0.1f, std::numeric_limits<float>::infinity(), {1}},
};

INSTANTIATE_TEST_SUITE_P(Delays, FlightLoopTiming, ::testing::ValuesIn(kTimings),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame with nothing due runs no plug-in code, and the host says so; a
// host told not to keep the record of calls keeps none.
TEST(HostCounting, CountsCallsIntoPluginsAndKeepsNoRecordUnasked)
{
    zsim::HostOptions o = HostRules::options();
    o.recordCalls = false;
    zsim::Host host(o);
    gHost = &host;
    gCalls.clear();
    host.loadLinked({}, "test");
    gNextDelay = 0.5f;
    XPLMRegisterFlightLoopCallback(Record, 0.3f, nullptr);
    EXPECT_TRUE(host.calls().empty());
    const std::uint64_t before = host.callsIntoPlugins();
    host.runFrames(2);
    EXPECT_EQ(host.callsIntoPlugins(), before);
    host.runFrames(1);
    EXPECT_EQ(host.callsIntoPlugins(), before + 1);
    EXPECT_EQ(gCalls.size(), 1u);
    host.runFrames(4);
    EXPECT_EQ(host.callsIntoPlugins(), before + 1);
}

TEST_F(HostRules, CallbacksGetTheSimulatorsArguments)
{
    gNextDelay = 0.2f;
    XPLMRegisterFlightLoopCallback(Record, 0.1f, nullptr);
    host.runFrames(5);
    ASSERT_EQ(gCalls.size(), 3u);  // frames 1, 3, 5
    EXPECT_NEAR(gCalls[0].sinceLastCall, 0.1, 1e-6);
    EXPECT_NEAR(gCalls[1].sinceLastCall, 0.2, 1e-6);
    EXPECT_NEAR(gCalls[1].sinceLastLoop, 0.1, 1e-6);
    EXPECT_EQ(gCalls[1].counter - gCalls[0].counter, 2);
}

TEST_F(HostRules, LoopsAreKeyedByFunctionAndRefcon)
{
    gNextDelay = -1.0f;
    int a = 0, b = 0;
    XPLMRegisterFlightLoopCallback(Record, -1.0f, &a);
    XPLMRegisterFlightLoopCallback(Record, -1.0f, &b);
    host.runFrames(2);
    EXPECT_EQ(gCalls.size(), 4u);
    XPLMUnregisterFlightLoopCallback(Record, &a);
    host.runFrames(2);
    EXPECT_EQ(gCalls.size(), 6u);
    XPLMUnregisterFlightLoopCallback(Record, &a);  // no longer there
    EXPECT_NE(host.log().text().find("unregistered a flight loop that is not registered"), std::string::npos);
}

// A registered timer moved: from now or from its last call, to a later
// frame or to none, and one that had ended brought back.
TEST_F(HostRules, ALoopsNextCallCanBeSetFromNowOrFromItsLastCall)
{
    gNextDelay = 0.0f;  // each call ends the calls
    XPLMRegisterFlightLoopCallback(Record, 1.0f, nullptr);
    host.runFrames(3);
    XPLMSetFlightLoopCallbackInterval(Record, 0.5f, 1, nullptr);  // frame 3 + 5
    host.runFrames(9);
    XPLMSetFlightLoopCallbackInterval(Record, 0.2f, 1, nullptr);  // ended; frame 12 + 2
    host.runFrames(6);
    XPLMSetFlightLoopCallbackInterval(Record, 1.0f, 0, nullptr);  // last call 14 + 10
    host.runFrames(8);
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 0, nullptr);  // 24 + 1 is past: next frame
    host.runFrames(2);
    XPLMSetFlightLoopCallbackInterval(Record, -3.0f, 1, nullptr);  // three frames from 28
    host.runFrames(5);
    EXPECT_EQ(frames(), (std::vector<std::int64_t>{8, 14, 24, 27, 31}));

    gNextDelay = 0.1f;
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 1, nullptr);
    host.runFrames(2);
    XPLMSetFlightLoopCallbackInterval(Record, 0.0f, 1, nullptr);  // ends it
    host.runFrames(10);
    EXPECT_EQ(gCalls.size(), 7u);
    EXPECT_EQ(host.log().text().find("zelvane-sim:"), std::string::npos) << host.log().text();
    XPLMUnregisterFlightLoopCallback(Record, nullptr);
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 1, nullptr);
    EXPECT_NE(host.log().text().find("set the interval of a flight loop that is not registered"),
              std::string::npos);
}

struct MenuClick {
    void* menuRef;
    void* itemRef;
    XPLMPluginID caller;
};
std::vector<MenuClick> gClicks;
void RecordClick(void* menuRef, void* itemRef)
{
    gClicks.push_back({menuRef, itemRef, gHost->callingPlugin()});
}

// Each plug-in numbers its own items of a menu from 0; a click reaches the
// handler of the menu holding the item, as that menu's plug-in.
TEST_F(HostRules, MenuItemsAreNumberedPerPluginAndAClickCallsTheMenusHandler)
{
    gClicks.clear();
    const XPLMPluginID first = host.callingPlugin();
    XPLMMenuID plugins = XPLMFindPluginsMenu();
    ASSERT_NE(plugins, nullptr);
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "First one", nullptr, 1), 0);
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "First two", nullptr, 1), 1);
    int menuRef = 0, goRef = 0, stayRef = 0;
    XPLMMenuID menu = XPLMCreateMenu("First", plugins, 1, RecordClick, &menuRef);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(XPLMAppendMenuItem(menu, "Go", &goRef, 1), 0);
    EXPECT_EQ(XPLMAppendMenuItem(menu, "Stay", &stayRef, 1), 1);

    const XPLMPluginID second = host.loadLinked({}, "second");
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "Second one", nullptr, 1), 0);
    EXPECT_EQ(XPLMAppendMenuItem(plugins, "Second two", nullptr, 1), 1);
    XPLMRemoveMenuItem(plugins, 0);  // its own first, not the first plug-in's
    EXPECT_EQ(XPLMCreateMenu("Second", plugins, 0, RecordClick, nullptr) != nullptr, true);
    std::vector<std::string> names;
    for (const zsim::MenuItem& item : host.menus().byId(plugins)->items)
        names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"First one", "First two", "Second two"}));
    EXPECT_EQ(host.registrationsOf(first).menus, 1u);
    EXPECT_EQ(host.registrationsOf(first).menuItems, 2u);  // its own menu's items are its menu's
    EXPECT_EQ(host.registrationsOf(second).menuItems, 1u);

    std::string error;
    ASSERT_TRUE(host.click("Plugins/First two/Stay", error)) << error;
    ASSERT_TRUE(host.click("Plugins/First one", error)) << error;  // the simulator's own menu
    ASSERT_EQ(gClicks.size(), 1u);
    EXPECT_EQ(gClicks[0].menuRef, &menuRef);
    EXPECT_EQ(gClicks[0].itemRef, &stayRef);
    EXPECT_EQ(gClicks[0].caller, first);

    const std::pair<const char*, const char*> bad[] = {
        {"Plugins/Nothing", "no item \"Nothing\" in menu \"Plugins\""},
        {"Plugins/First two", "item \"First two\" opens a menu"},
        {"Plugins/First one/Go", "item \"First one\" of menu \"Plugins\" has no menu"},
        {"Window/Go", "no menu \"Window\""},
        {"Plugins", "\"Plugins\" is a menu, not an item"},
    };
    for (const auto& [path, why] : bad) {
        EXPECT_FALSE(host.click(path, error)) << path;
        EXPECT_EQ(error, why) << path;
    }

    // A destroyed menu takes its items along, and its parent's item stays.
    XPLMMenuID secondMenu = host.menus().byId(plugins)->items.back().submenu;
    XPLMDestroyMenu(secondMenu);
    EXPECT_FALSE(host.click("Plugins/Second two/Anything", error));
    EXPECT_EQ(error, "item \"Second two\" of menu \"Plugins\" has no menu");
    EXPECT_EQ(host.menus().byId(plugins)->items.size(), 3u);
    XPLMRemoveMenuItem(plugins, 5);
    EXPECT_NE(host.log().text().find("second removed item 5 of menu \"Plugins\", which it has not "
                                     "appended"),
              std::string::npos)
        << host.log().text();
    EXPECT_EQ(XPLMCreateMenu("Nowhere", plugins, 3, RecordClick, nullptr), nullptr);
    EXPECT_NE(host.log().text().find("second created menu \"Nowhere\" on item 3 of menu "
                                     "\"Plugins\", which it has not appended"),
              std::string::npos)
        << host.log().text();
}

int gValue = 7;
int ReadValue(void* refcon)
{
    return *static_cast<int*>(refcon);
}

TEST_F(HostRules, DatarefsAreReadThroughTheirAccessorAndNamesAreUnique)
{
    XPLMDataRef ref = XPLMRegisterDataAccessor("test/value", xplmType_Int, 0, ReadValue, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, &gValue, nullptr);
    EXPECT_EQ(host.readInt("test/value"), 7);
    gValue = 8;
    EXPECT_EQ(host.readInt("test/value"), 8);
    EXPECT_EQ(host.log().text(), "");

    XPLMRegisterDataAccessor("test/value", xplmType_Int, 0, ReadValue, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &gValue, nullptr);
    EXPECT_NE(host.log().text().find("dataref test/value registered by test is already registered"),
              std::string::npos)
        << host.log().text();

    XPLMUnregisterDataAccessor(ref);
    EXPECT_EQ(host.readInt("test/value"), 8);  // the second one remains
    EXPECT_FALSE(host.readInt("test/other").has_value());
}

int gPresses;
void Press(void* refcon)
{
    gPresses += *static_cast<int*>(refcon);
}

TEST_F(HostRules, APressCallsEveryBindingOfExactlyThatKeyAndFlags)
{
    gPresses = 0;
    int one = 1, ten = 10, hundred = 100;
    XPLMRegisterHotKey(static_cast<char>(176), xplm_ShiftFlag, "a", Press, &one);
    XPLMRegisterHotKey(static_cast<char>(176), xplm_ShiftFlag, "b", Press, &ten);
    XPLMHotKeyID other = XPLMRegisterHotKey(static_cast<char>(176), 0, "c", Press, &hundred);
    EXPECT_EQ(host.press(176, xplm_ShiftFlag), 2);
    EXPECT_EQ(gPresses, 11);
    EXPECT_EQ(host.press(176, xplm_ShiftFlag | xplm_ControlFlag), 0);

    char key = 0, description[512] = {};
    XPLMKeyFlags flags = -1;
    XPLMPluginID owner = -2;
    XPLMGetHotKeyInfo(other, &key, &flags, description, &owner);
    EXPECT_EQ(static_cast<unsigned char>(key), 176);
    EXPECT_EQ(flags, 0);
    EXPECT_STREQ(description, "c");
    EXPECT_EQ(owner, host.callingPlugin());

    XPLMUnregisterHotKey(other);
    EXPECT_EQ(host.press(176, 0), 0);
}

// What a command handler saw: "<tag> <phase>@<frame>", one entry a call.
std::vector<std::string> gPhases;

int RecordPhase(XPLMCommandRef, XPLMCommandPhase phase, void* refcon)
{
    const char* tag = static_cast<const char*>(refcon);
    gPhases.push_back(std::string(tag) + " " + std::to_string(phase) + "@" +
                      std::to_string(gHost->loops().frame()));
    return tag[0] != 'x';  // a handler tagged "x..." stops the command
}

TEST_F(HostRules, ACommandIsMadeOnceAndKeepsItsFirstDescription)
{
    XPLMCommandRef a = XPLMCreateCommand("test/a", "first");
    XPLMCommandRef b = XPLMCreateCommand("test/b", "other");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(XPLMCreateCommand("test/a", "second"), a);
    ASSERT_EQ(host.commands().all().size(), 2u);
    EXPECT_EQ(host.commands().byRef(a)->description, "first");
    EXPECT_EQ(host.commands().find("test/a"), a);
    EXPECT_EQ(host.commands().find("test/c"), nullptr);
}

struct Hold {
    const char* name;
    std::int64_t frames;
    std::vector<std::string> phases;
    friend void PrintTo(const Hold& h, std::ostream* os) { *os << h.name; }
};

class CommandHold : public HostRules, public ::testing::WithParamInterface<Hold> {};

TEST_P(CommandHold, BeginsThenContinuesOnceAFrameThenEnds)
{
    gPhases.clear();
    XPLMCommandRef ref = XPLMCreateCommand("test/hold", "");
    char tag[] = "h";
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, tag);
    host.runFrames(2);
    EXPECT_EQ(host.holdCommand(ref, GetParam().frames), 1);
    EXPECT_EQ(gPhases, GetParam().phases);
    // Time goes on while it is held.
    EXPECT_EQ(host.loops().frame(), 2 + std::max<std::int64_t>(GetParam().frames, 1));
}

const Hold kHolds[] = {
    {"OneFrameIsAClick", 1, {"h 0@2", "h 2@3"}},
    {"ThreeFrames", 3, {"h 0@2", "h 1@3", "h 1@4", "h 2@5"}},
    {"NoFramesIsAClick", 0, {"h 0@2", "h 2@3"}},
};

INSTANTIATE_TEST_SUITE_P(Frames, CommandHold, ::testing::ValuesIn(kHolds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostRules, HandlersBeforeComeFirstAndAZeroStopsTheRest)
{
    gPhases.clear();
    XPLMCommandRef ref = XPLMCreateCommand("test/order", "");
    char after[] = "after", before1[] = "before1", before2[] = "before2", stop[] = "x";
    XPLMRegisterCommandHandler(ref, RecordPhase, 0, after);
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, before1);
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, before2);
    EXPECT_EQ(host.commandPhase(ref, xplm_CommandBegin), 3);
    EXPECT_EQ(gPhases, (std::vector<std::string>{"before1 0@0", "before2 0@0", "after 0@0"}));

    gPhases.clear();
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, stop);
    EXPECT_EQ(host.commandPhase(ref, xplm_CommandEnd), 3);
    EXPECT_EQ(gPhases, (std::vector<std::string>{"before1 2@0", "before2 2@0", "x 2@0"}));
    EXPECT_EQ(host.registrationsOf(host.callingPlugin()).commandHandlers, 4u);
}

TEST_F(HostRules, AHandlerIsTakenAwayOnlyByAllFourOfItsValues)
{
    gPhases.clear();
    XPLMCommandRef ref = XPLMCreateCommand("test/keyed", "");
    XPLMCommandRef other = XPLMCreateCommand("test/other", "");
    char tag[] = "k", notTag[] = "k";
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, tag);
    XPLMUnregisterCommandHandler(ref, RecordPhase, 0, tag);
    XPLMUnregisterCommandHandler(ref, RecordPhase, 1, notTag);
    XPLMUnregisterCommandHandler(other, RecordPhase, 1, tag);
    EXPECT_EQ(host.commandPhase(ref, xplm_CommandBegin), 1);
    std::vector<std::string> log = host.log().lines();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "zelvane-sim: test unregistered a command handler that is not registered"),
              3)
        << host.log().text();

    XPLMUnregisterCommandHandler(ref, RecordPhase, 1, tag);
    EXPECT_EQ(host.commandPhase(ref, xplm_CommandBegin), 0);
    EXPECT_EQ(host.registrationsOf(host.callingPlugin()).commandHandlers, 0u);
    XPLMRegisterCommandHandler(nullptr, RecordPhase, 1, tag);
    EXPECT_NE(host.log().text().find("registered a handler for a command that does not exist"),
              std::string::npos);
}

// The root as a plug-in without native paths is told it, and as one with them.
std::string legacyRoot(const zsim::Host& host)
{
#if defined(_WIN32)
    return host.root();  // the temporary root's name is ASCII, the same in any code page
#else
    return HostRules::options().hfsPaths ? zsim::hfsPath(host.root()) : host.root();
#endif
}

std::string nativeRoot(const zsim::Host& host)
{
    std::string root = host.root();
    std::replace(root.begin(), root.end(), '\\', '/');
    return root;
}

std::string systemPath()
{
    char path[512];
    XPLMGetSystemPath(path);
    return path;
}

// A Log.txt that cannot be opened, or that a write fails on, is known as
// such, and the text is kept in memory all the same.
TEST(HostLog, ALogTxtThatCannotBeWrittenIsKnown)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zlv-log-" + std::to_string(processId()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Log.txt");
    zsim::Log log;
    log.openFile(folder / "Log.txt");
    EXPECT_TRUE(log.fileFailed());
    log.append("kept\n");
    EXPECT_EQ(log.text(), "kept\n");
    log.openFile(folder / "other.txt");
    EXPECT_FALSE(log.fileFailed());
    log.append("written\n");
    EXPECT_FALSE(log.fileFailed());
#if !defined(_WIN32)
    log.openFile("/dev/full");
    EXPECT_FALSE(log.fileFailed());
    log.append("lost\n");
    EXPECT_TRUE(log.fileFailed());
#endif
    log.openFile("");
    EXPECT_EQ(readFile(folder / "other.txt"), "written\n");
    fs::remove_all(folder);
}

TEST_F(HostRules, TheLogKeepsTextUnchangedAndWritesLogTxt)
{
    XPLMDebugString("one");
    XPLMDebugString(" line\nand a half");
    EXPECT_EQ(host.log().text(), "one line\nand a half");
    EXPECT_EQ(host.log().lines(), (std::vector<std::string>{"one line", "and a half"}));
    EXPECT_EQ(readFile(host.root() + "Log.txt"), "one line\nand a half");

    char root[512];
    XPLMGetSystemPath(root);
    EXPECT_EQ(root, legacyRoot(host));
    EXPECT_EQ(host.root().back(), static_cast<char>(std::filesystem::path::preferred_separator));
}

TEST_F(HostRules, NativePathsAreEachPluginsOwnChoice)
{
    const XPLMPluginID first = host.callingPlugin();
    const XPLMPluginID second = host.loadLinked({}, "second");  // the test now speaks for it
    ASSERT_NE(first, second);
    ASSERT_EQ(XPLMHasFeature("XPLM_USE_NATIVE_PATHS"), 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));

    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 1);
    EXPECT_EQ(systemPath(), nativeRoot(host));
    EXPECT_EQ(nativeRoot(host).back(), '/');
    EXPECT_EQ(host.systemPathFor(first), legacyRoot(host)) << "another plug-in's choice leaked";

    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));
    EXPECT_TRUE(host.log().text().empty()) << host.log().text();
}

// A plug-in file as the asking plug-in is told paths: in the root's form.
std::string pluginFileInfo(XPLMPluginID plugin)
{
    char path[256];
    std::memset(path, 'x', sizeof path);
    XPLMGetPluginInfo(plugin, nullptr, path, nullptr, nullptr);
    EXPECT_NE(std::memchr(path, '\0', sizeof path), nullptr);
    return path;
}

TEST_F(HostRules, APluginsFileComesInTheFormTheAskerIsToldTheRootIn)
{
    std::string error;
    const XPLMPluginID loaded = host.load(zlvtest::pluginPath(), error);  // not started
    ASSERT_NE(loaded, XPLM_NO_PLUGIN_ID) << error;
    const XPLMPluginID asker = host.loadLinked({}, "asker");  // the test now speaks for it
    EXPECT_EQ(XPLMGetMyID(), asker);
    const std::filesystem::path file =
        std::filesystem::absolute(std::filesystem::u8path(zlvtest::pluginPath()))
            .lexically_normal()
            .make_preferred();

    // Without native paths, as the root: on Windows with backslashes (the
    // build folder's name is ASCII, the same in any code page), in the Mac
    // manner the colon form.
#if defined(_WIN32)
    const std::string legacy = file.u8string();
#else
    const std::string legacy =
        HostRules::options().hfsPaths ? zsim::hfsPath(file.u8string()) : file.u8string();
#endif
    EXPECT_EQ(pluginFileInfo(loaded), legacy);
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(pluginFileInfo(loaded), file.generic_u8string());
    EXPECT_EQ(pluginFileInfo(loaded).find('\\'), std::string::npos);
    // The asker's own choice: the loaded one still has the older form.
    EXPECT_TRUE(host.features().enabled(asker, zsim::kNativePathsFeature));
    EXPECT_FALSE(host.features().enabled(loaded, zsim::kNativePathsFeature));

    // Every buffer may be null; a linked plug-in has no file.
    XPLMGetPluginInfo(loaded, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(pluginFileInfo(asker), "");
    EXPECT_TRUE(host.log().text().empty()) << host.log().text();
    XPLMGetPluginInfo(12345, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(host.log().lines(), (std::vector<std::string>{
                                      "zelvane-sim: asker asked about plug-in 12345, which does not exist"}));
}

TEST_F(HostRules, AFeatureTheHostLacksIsNotedAndNeverEnabled)
{
    EXPECT_EQ(XPLMHasFeature("XPLM_NO_SUCH_FEATURE"), 0);
    XPLMEnableFeature("XPLM_NO_SUCH_FEATURE", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_NO_SUCH_FEATURE"), 0);
    EXPECT_EQ(host.log().lines(),
              (std::vector<std::string>{"zelvane-sim: test enabled a feature the host does not have: "
                                        "XPLM_NO_SUCH_FEATURE"}));
}

// An older simulator, without the feature, names its root in its older form
// whatever a plug-in asks.
TEST(OlderHost, HasNoNativePaths)
{
    zsim::HostOptions o = HostRules::options();
    o.nativePaths = false;
    zsim::Host host(o);
    host.loadLinked({}, "test");
    EXPECT_EQ(XPLMHasFeature("XPLM_USE_NATIVE_PATHS"), 0);
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));
    EXPECT_EQ(host.log().lines().size(), 1u);
}

TEST(HfsPath, NamesPathsAsTheMacDoes)
{
    EXPECT_EQ(zsim::hfsPath("/tmp/zelvane sim/"), "Macintosh HD:tmp:zelvane sim:");
    EXPECT_EQ(zsim::hfsPath("/Volumes/Flight/X-Plane 12/"), "Flight:X-Plane 12:");
    EXPECT_EQ(zsim::hfsPath("/tmp/a:b/Log.txt"), "Macintosh HD:tmp:a/b:Log.txt");
    EXPECT_EQ(zsim::hfsPath("/"), "Macintosh HD:");
}

}  // namespace
