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
#include "NativeForm.h"
#include "RunProgram.h"
#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMMenus.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

namespace {

// One entry for each time Record ran: the frame it ran in, and the three numbers the host passed
// it.
struct Call {
    std::int64_t frame;
    float sinceLastCall, sinceLastLoop;
    int counter;
};

// Filled by Record in call order. The fixture's constructor empties it, and a test that builds its
// own host has to do so itself.
std::vector<Call> gCalls;
// What Record hands back to the host: positive is seconds, negative is a count of frames, zero
// ends the calls. The fixture does not reset it, so a test sets it before running frames.
float gNextDelay;
// The callbacks are plain functions that cannot see the fixture, so they reach the host through
// this pointer. It must name the running host before a frame, click or command can call them.
zsim::Host* gHost;

// Ignores its refcon, so two loops registered with different refcons land in the same gCalls and
// only their number tells them apart.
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
    // Whole frames of a tenth of a second, so the rules read in round
    // figures; FramesAsTheSimulators below shows the frames that vary.
    static zsim::HostOptions options()
    {
        zsim::HostOptions o;
        o.fps = 10;
        o.frames = zsim::FrameTiming::Exact;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }

protected:
    // Reduces gCalls to its frame numbers, so that a whole schedule is compared in one
    // expectation.
    std::vector<std::int64_t> frames() const
    {
        std::vector<std::int64_t> f;
        for (const Call& c : gCalls)
            f.push_back(c.frame);
        return f;
    }
    zsim::Host host;
};

// One schedule: first is the interval given at registration, next is what Record returns from then
// on.
struct Timing {
    const char* name;
    float first, next;
    std::vector<std::int64_t> frames;  // frames called in the first 12
    // GoogleTest finds this by argument-dependent lookup and shows the name when a case fails;
    // without it the struct would be printed as raw bytes.
    friend void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }
};

class FlightLoopTiming : public HostRules, public ::testing::WithParamInterface<Timing> {};

// Registration happens at frame 0, so the first delay counts from there and each later one from
// the frame of the call before.
TEST_P(FlightLoopTiming, CallsComeAtTheFirstFrameAtOrAfterTheDelay)
{
    gNextDelay = GetParam().next;
    XPLMRegisterFlightLoopCallback(Record, GetParam().first, nullptr);
    host.runFrames(12);
    EXPECT_EQ(frames(), GetParam().frames);
}

// In SecondsBetweenFrames, 0.01 s falls due at frame 1 (0.1 s). Then 0.1 + 0.25 = 0.35 s rounds up
// to frame 4, 0.65 s to 7 and 0.95 s to 10; the next, 1.25 s, is frame 13 and outside the twelve.
// Rounding starts again from the frame of the call, so a late call shifts those after it.
const Timing kTimings[] = {
    {"SecondsOnFrameBoundaries", 0.3f, 0.5f, {3, 8}},
    {"SecondsBetweenFrames", 0.01f, 0.25f, {1, 4, 7, 10}},
    {"NegativeCountsFrames", -2.0f, -3.0f, {2, 5, 8, 11}},
    {"ZeroEndsTheCalls", 0.1f, 0.0f, {1}},
    {"ZeroAtRegistrationNeverCalls", 0.0f, 0.1f, {}},
    {"NotANumberNeverCallsAgain", 0.1f, std::numeric_limits<float>::quiet_NaN(), {1}},
    {"InfinityNeverCallsAgain", 0.1f, std::numeric_limits<float>::infinity(), {1}},
};

// Names each case after its row. GoogleTest needs these names unique and made of letters and
// digits, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Delays, FlightLoopTiming, ::testing::ValuesIn(kTimings),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's own frames, as the simulator's: each a little longer or
// shorter than 1/fps, and a timer called at the first frame that begins at
// or after its time, never before it, so always a little late.
class FramesAsTheSimulators : public ::testing::Test {
protected:
    FramesAsTheSimulators() : host(options(zsim::kDefaultFrameSeed))
    {
        gHost = &host;
        gCalls.clear();
        host.loadLinked({}, "test");
    }
    static zsim::HostOptions options(std::uint64_t seed)
    {
        zsim::HostOptions o;
        o.fps = 60;
        o.frameSeed = seed;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }
    // Runs that many frames; starts[f] is when frame f began, from frame 0.
    void run(std::int64_t frames)
    {
        for (std::int64_t f = 0; f < frames; ++f) {
            host.runFrames(1);
            starts.push_back(host.now());
        }
    }
    zsim::Host host;
    std::vector<double> starts{0.0};
};

TEST_F(FramesAsTheSimulators, VaryAroundTheFrameRateWithinTheSpread)
{
    run(6000);
    double shortest = 1.0, longest = 0.0;
    for (std::size_t f = 1; f < starts.size(); ++f) {
        shortest = std::min(shortest, starts[f] - starts[f - 1]);
        longest = std::max(longest, starts[f] - starts[f - 1]);
    }
    EXPECT_GE(shortest, (1.0 - zsim::kFrameSpread) / 60.0);
    EXPECT_LE(longest, (1.0 + zsim::kFrameSpread) / 60.0);
    // Spread over most of the range, not one length repeated.
    EXPECT_LT(shortest, (1.0 - 0.9 * zsim::kFrameSpread) / 60.0);
    EXPECT_GT(longest, (1.0 + 0.9 * zsim::kFrameSpread) / 60.0);
    // 6000 frames come to about 100 s.
    EXPECT_NEAR(starts.back(), 100.0, 0.5);
}

TEST_F(FramesAsTheSimulators, TheSameSeedGivesTheSameFramesAndAnotherOthers)
{
    run(100);
    const std::vector<double> mine = starts;
    zsim::Host same(options(zsim::kDefaultFrameSeed)), other(options(zsim::kDefaultFrameSeed + 1));
    std::vector<double> sameStarts{same.now()}, otherStarts{other.now()};
    for (int f = 0; f < 100; ++f) {
        same.runFrames(1);
        other.runFrames(1);
        sameStarts.push_back(same.now());
        otherStarts.push_back(other.now());
    }
    EXPECT_EQ(sameStarts, mine);
    EXPECT_NE(otherStarts, mine);
}

// 0.05 s at 60 frames a second is three frames on average, and so three
// or four from call to call: the deadline falls within the third frame as
// often as not.
TEST_F(FramesAsTheSimulators, ATimerIsCalledAtTheFirstFrameBeginningAfterItsTimeNeverBefore)
{
    gNextDelay = 0.05f;
    XPLMRegisterFlightLoopCallback(Record, 0.05f, nullptr);
    run(3000);
    ASSERT_GT(gCalls.size(), 700u);
    std::int64_t lastFrame = 0, threes = 0, fours = 0;
    for (const Call& c : gCalls) {
        const double deadline = starts[std::size_t(lastFrame)] + double(0.05f);
        EXPECT_GE(starts[std::size_t(c.frame)], deadline) << "frame " << c.frame;
        EXPECT_LT(starts[std::size_t(c.frame - 1)], deadline) << "frame " << c.frame;
        // The timing arguments are the time that passed.
        EXPECT_NEAR(c.sinceLastCall, starts[std::size_t(c.frame)] - starts[std::size_t(lastFrame)], 1e-5);
        EXPECT_NEAR(c.sinceLastLoop, starts[std::size_t(c.frame)] - starts[std::size_t(c.frame - 1)], 1e-5);
        threes += c.frame - lastFrame == 3;
        fours += c.frame - lastFrame == 4;
        lastFrame = c.frame;
    }
    EXPECT_EQ(threes + fours, std::int64_t(gCalls.size()));
    EXPECT_GT(threes, 100);
    EXPECT_GT(fours, 100);
}

// A count of frames is a count of frames, whatever their lengths.
TEST_F(FramesAsTheSimulators, ANegativeDelayStillCountsFrames)
{
    gNextDelay = -3.0f;
    XPLMRegisterFlightLoopCallback(Record, -2.0f, nullptr);
    host.runFrames(12);
    std::vector<std::int64_t> frames;
    for (const Call& c : gCalls)
        frames.push_back(c.frame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{2, 5, 8, 11}));
}

// Set from the loop's last call, the next call still comes no earlier.
TEST_F(FramesAsTheSimulators, AnIntervalSetFromTheLastCallIsLateToo)
{
    gNextDelay = 0.0f;
    XPLMRegisterFlightLoopCallback(Record, 0.1f, nullptr);
    run(20);
    ASSERT_EQ(gCalls.size(), 1u);
    const std::int64_t first = gCalls[0].frame;
    XPLMSetFlightLoopCallbackInterval(Record, 0.5f, 0, nullptr);
    run(60);
    ASSERT_EQ(gCalls.size(), 2u);
    const double deadline = starts[std::size_t(first)] + double(0.5f);
    EXPECT_GE(starts[std::size_t(gCalls[1].frame)], deadline);
    EXPECT_LT(starts[std::size_t(gCalls[1].frame - 1)], deadline);
}

// Running for some seconds stops at the first frame that begins once they
// have passed.
TEST_F(FramesAsTheSimulators, RunningSecondsStopsAtTheFirstFrameAfterThem)
{
    host.runSeconds(2.0);
    const double after = host.now();
    EXPECT_GE(after, 2.0);
    EXPECT_LT(after - host.loops().lastFrameLength(), 2.0);
    host.runSeconds(0.0);
    EXPECT_EQ(host.now(), after);
}

// A frame with nothing due runs no plug-in code, and the host says so; a
// host told not to keep the record of calls keeps none.
TEST(HostCounting, CountsCallsIntoPluginsAndKeepsNoRecordUnasked)
{
    zsim::HostOptions o = HostRules::options();
    o.recordCalls = false;
    zsim::Host host(o);
    // There is no fixture here, so its constructor's steps are repeated: without them Record would
    // use another host and add to an earlier test's calls.
    gHost = &host;
    gCalls.clear();
    host.loadLinked({}, "test");
    gNextDelay = 0.5f;
    XPLMRegisterFlightLoopCallback(Record, 0.3f, nullptr);
    EXPECT_TRUE(host.calls().empty());
    // Taken after loading and registering, so that only calls made by the frames below count.
    const std::uint64_t before = host.callsIntoPlugins();
    // The loop is due at frame 3 (0.3 s), so frames 1 and 2 must leave the count alone.
    host.runFrames(2);
    EXPECT_EQ(host.callsIntoPlugins(), before);
    host.runFrames(1);
    EXPECT_EQ(host.callsIntoPlugins(), before + 1);
    EXPECT_EQ(gCalls.size(), 1u);
    // Record asked for 0.5 s at frame 3, which is frame 8. Frames 4 to 7 therefore pass without a
    // call.
    host.runFrames(4);
    EXPECT_EQ(host.callsIntoPlugins(), before + 1);
}

TEST_F(HostRules, CallbacksGetTheSimulatorsArguments)
{
    gNextDelay = 0.2f;
    XPLMRegisterFlightLoopCallback(Record, 0.1f, nullptr);
    host.runFrames(5);
    ASSERT_EQ(gCalls.size(), 3u);  // frames 1, 3, 5
    // Before a first call there is no last one, so the time is counted from registration: one
    // frame, 0.1 s.
    EXPECT_NEAR(gCalls[0].sinceLastCall, 0.1, 1e-6);
    EXPECT_NEAR(gCalls[1].sinceLastCall, 0.2, 1e-6);
    // The time since the last loop is one frame even though this callback slept through frame 2,
    // unlike the 0.2 s since its own last call.
    EXPECT_NEAR(gCalls[1].sinceLastLoop, 0.1, 1e-6);
    // The counter goes up by one a frame, not by one a call: from frame 1 to frame 3 it gains 2.
    EXPECT_EQ(gCalls[1].counter - gCalls[0].counter, 2);
}

TEST_F(HostRules, LoopsAreKeyedByFunctionAndRefcon)
{
    gNextDelay = -1.0f;
    // Only the addresses matter: they are the refcons that make two loops out of one function.
    int a = 0, b = 0;
    XPLMRegisterFlightLoopCallback(Record, -1.0f, &a);
    XPLMRegisterFlightLoopCallback(Record, -1.0f, &b);
    // At -1 both loops run every frame: two frames give 4 calls. With one loop taken away, two
    // more frames add 2, making 6.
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
    // With calls that do not renew themselves, each frame number in the list below comes from
    // exactly one setting of the interval or, failing that, from the registration.
    gNextDelay = 0.0f;  // each call ends the calls
    // Left alone this would run at frame 10. The first setting replaces that with frame 8, and 10
    // is missing from the list.
    XPLMRegisterFlightLoopCallback(Record, 1.0f, nullptr);
    host.runFrames(3);
    // The third argument picks the starting point: 1 counts from the present frame, 0 from the
    // loop's last call.
    XPLMSetFlightLoopCallbackInterval(Record, 0.5f, 1, nullptr);  // frame 3 + 5
    host.runFrames(9);
    XPLMSetFlightLoopCallbackInterval(Record, 0.2f, 1, nullptr);  // ended; frame 12 + 2
    host.runFrames(6);
    XPLMSetFlightLoopCallbackInterval(Record, 1.0f, 0, nullptr);  // last call 14 + 10
    host.runFrames(8);
    // The host now stands at frame 26, so 25 cannot be met. The loop runs at 27 and is not
    // dropped.
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 0, nullptr);  // 24 + 1 is past: next frame
    host.runFrames(2);
    XPLMSetFlightLoopCallbackInterval(Record, -3.0f, 1, nullptr);  // three frames from 28
    host.runFrames(5);
    EXPECT_EQ(frames(), (std::vector<std::int64_t>{8, 14, 24, 27, 31}));

    // Now each call asks for the next. From frame 33 the loop runs at 34 and 35, which brings the
    // five calls so far to seven.
    gNextDelay = 0.1f;
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 1, nullptr);
    host.runFrames(2);
    // Zero stops even a loop that renews itself, but leaves it registered: the unregistering
    // further down is accepted, and only the setting after it is complained about.
    XPLMSetFlightLoopCallbackInterval(Record, 0.0f, 1, nullptr);  // ends it
    host.runFrames(10);
    EXPECT_EQ(gCalls.size(), 7u);
    // The host's own remarks begin with this prefix, so its absence shows that nothing above was
    // taken as a mistake, not even setting a loop that had ended.
    EXPECT_EQ(host.log().text().find("zelvane-sim:"), std::string::npos) << host.log().text();
    XPLMUnregisterFlightLoopCallback(Record, nullptr);
    XPLMSetFlightLoopCallbackInterval(Record, 0.1f, 1, nullptr);
    EXPECT_NE(host.log().text().find("set the interval of a flight loop that is not registered"),
              std::string::npos);
}

// One click as the handler saw it; caller is the plug-in the host named as running at that moment.
struct MenuClick {
    void* menuRef;
    void* itemRef;
    XPLMPluginID caller;
};
std::vector<MenuClick> gClicks;
// Asks the host for the caller during the click itself, since the answer afterwards is the plug-in
// the test speaks for.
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
        {"Window/Go",
         "no menu \"Window\" in the menu bar, whose menus are Plugins; the items are Plugins/First "
         "one, Plugins/First two/Go, Plugins/First two/Stay"},
        {"First two/Go",
         "no menu \"First two\" in the menu bar, whose menus are Plugins; did you mean "
         "Plugins/First two/Go?"},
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

// Handed over as the refcon, so the accessor reads it anew through a pointer.
int gValue = 7;
int ReadValue(void* refcon)
{
    return *static_cast<int*>(refcon);
}

TEST_F(HostRules, DatarefsAreReadThroughTheirAccessorAndNamesAreUnique)
{
    // Only an integer reader is given; the other accessors are null. &gValue stands in the read
    // refcon's place, followed by a null write refcon.
    XPLMDataRef ref = XPLMRegisterDataAccessor("test/value", xplmType_Int, 0, ReadValue, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, &gValue, nullptr);
    EXPECT_EQ(host.readInt("test/value"), 7);
    // Changing the variable is enough: the host keeps no copy of the 7 it read before.
    gValue = 8;
    EXPECT_EQ(host.readInt("test/value"), 8);
    EXPECT_EQ(host.log().text(), "");

    // A repeated name is noted in the log but still registered, which shows once the first is
    // taken away.
    XPLMRegisterDataAccessor("test/value", xplmType_Int, 0, ReadValue, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &gValue, nullptr);
    EXPECT_NE(host.log().text().find("dataref test/value registered by test is already registered"),
              std::string::npos)
        << host.log().text();

    XPLMUnregisterDataAccessor(ref);
    EXPECT_EQ(host.readInt("test/value"), 8);  // the second one remains
    // An unknown name gives an empty optional, so it cannot be mistaken for a dataref whose value
    // is 0.
    EXPECT_FALSE(host.readInt("test/other").has_value());
}

// What the bindings were called for: "<description>@<frame>", one entry a call.
std::vector<std::string> gKeyCalls;
void RecordKey(void* refcon)
{
    gKeyCalls.push_back(std::string(static_cast<const char*>(refcon)) + "@" +
                        std::to_string(gHost->loops().frame()));
}

XPLMHotKeyID bindKey(unsigned char key, XPLMKeyFlags flags, const char* name)
{
    return XPLMRegisterHotKey(static_cast<char>(key), flags, name, RecordKey, const_cast<char*>(name));
}

TEST_F(HostRules, EachMessageOfATapCallsTheBindingsOfExactlyItsFlags)
{
    gKeyCalls.clear();
    bindKey(176, xplm_ShiftFlag | xplm_DownFlag, "down");
    bindKey(176, xplm_ShiftFlag | xplm_DownFlag, "down too");
    bindKey(176, xplm_ShiftFlag, "repeat");
    bindKey(176, xplm_ShiftFlag | xplm_UpFlag, "up");
    bindKey(176, xplm_ShiftFlag | xplm_DownFlag | xplm_UpFlag, "down and up");
    bindKey(176, xplm_DownFlag, "unshifted");
    bindKey(177, xplm_ShiftFlag | xplm_DownFlag, "other key");

    const zsim::KeyStroke tap = host.tap(176, xplm_ShiftFlag);
    // Down before the frame, up after it; no repeat in a tap.
    EXPECT_EQ(gKeyCalls, (std::vector<std::string>{"down@0", "down too@0", "up@1"}));
    EXPECT_EQ(tap.down, (std::vector<std::string>{"down", "down too"}));
    EXPECT_EQ(tap.repeats, 0);
    EXPECT_EQ(tap.up, std::vector<std::string>{"up"});
    EXPECT_EQ(tap.calls(), 3);
    EXPECT_DOUBLE_EQ(tap.downTime, 0.0);
    EXPECT_DOUBLE_EQ(tap.upTime, 0.1);

    // The modifiers are the ones held, whatever down or up bit comes with them.
    gKeyCalls.clear();
    host.tap(176, xplm_DownFlag | xplm_UpFlag);
    EXPECT_EQ(gKeyCalls, std::vector<std::string>{"unshifted@1"});
    gKeyCalls.clear();
    host.tap(176, xplm_ShiftFlag | xplm_ControlFlag);
    EXPECT_TRUE(gKeyCalls.empty());
}

TEST_F(HostRules, AHeldKeyRepeatsFromHalfASecondThirtyTimesASecondUntilItsRelease)
{
    gKeyCalls.clear();
    bindKey('R', 0, "repeat");
    bindKey('R', xplm_DownFlag, "down");
    bindKey('R', xplm_UpFlag, "up");
    const zsim::KeyStroke held = host.holdKey('R', 0, 2.0);
    // At 10 frames a second: the first repeat at 0.5 s, then three a frame
    // (30 a second), the last in the frame before the release at 2 s.
    std::vector<std::string> expected = {"down@0", "repeat@5"};
    for (int frame = 6; frame < 20; ++frame)
        expected.insert(expected.end(), 3, "repeat@" + std::to_string(frame));
    expected.push_back("up@20");
    EXPECT_EQ(gKeyCalls, expected);
    EXPECT_EQ(held.repeats, 43);
    EXPECT_EQ(held.repeated, std::vector<std::string>{"repeat"});
    EXPECT_EQ(held.repeatCalls, 43);
    EXPECT_EQ(held.calls(), 45);
    EXPECT_DOUBLE_EQ(held.upTime - held.downTime, 2.0);

    // Held a little under the delay: no repeat at all.
    gKeyCalls.clear();
    EXPECT_EQ(host.holdKey('R', 0, 0.4).repeats, 0);
    EXPECT_EQ(gKeyCalls.size(), 2u);
}

TEST_F(HostRules, AKeyGoesDownOnceAndUpOnce)
{
    gKeyCalls.clear();
    bindKey('K', xplm_DownFlag, "down");
    bindKey('K', 0, "repeat");
    bindKey('K', xplm_UpFlag, "up");
    host.keyDown('K', 0);
    host.keyDown('K', 0);  // already down: no second down message
    host.runSeconds(0.6);
    host.keyDown('L', 0);  // another key beside it
    const zsim::KeyStroke k = host.keyUp('K');
    EXPECT_EQ(k.down, std::vector<std::string>{"down"});
    EXPECT_EQ(k.repeats, 1);
    EXPECT_EQ(gKeyCalls, (std::vector<std::string>{"down@0", "repeat@5", "up@6"}));
    const zsim::KeyStroke again = host.keyUp('K');  // not down: nothing sent
    EXPECT_FALSE(again.released);
    EXPECT_EQ(again.calls(), 0);
    EXPECT_EQ(gKeyCalls.size(), 3u);
    EXPECT_TRUE(host.keyUp('L').released);
}

TEST_F(HostRules, ABindingDescribesItselfAndIsCalledNoMoreOnceReleased)
{
    gKeyCalls.clear();
    XPLMHotKeyID other = bindKey(176, xplm_DownFlag, "c");
    char key = 0, description[512] = {};
    XPLMKeyFlags flags = -1;
    XPLMPluginID owner = -2;
    XPLMGetHotKeyInfo(other, &key, &flags, description, &owner);
    EXPECT_EQ(static_cast<unsigned char>(key), 176);
    EXPECT_EQ(flags, xplm_DownFlag);
    EXPECT_STREQ(description, "c");
    EXPECT_EQ(owner, host.callingPlugin());

    XPLMUnregisterHotKey(other);
    EXPECT_EQ(host.tap(176, 0).calls(), 0);
    EXPECT_TRUE(gKeyCalls.empty());
}

// What a command handler saw: "<tag> <phase>@<frame>", one entry a call.
std::vector<std::string> gPhases;

// The phase is written as its number: 0 begin, 1 continue, 2 end. The refcon must point to a
// terminated string that outlives the registration's use. A result of 1 lets the next handler run,
// 0 stops the command there.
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
    // Asking again for a known name gives back the same reference, adds no second command and
    // ignores the new description.
    EXPECT_EQ(XPLMCreateCommand("test/a", "second"), a);
    ASSERT_EQ(host.commands().all().size(), 2u);
    EXPECT_EQ(host.commands().byRef(a)->description, "first");
    EXPECT_EQ(host.commands().find("test/a"), a);
    EXPECT_EQ(host.commands().find("test/c"), nullptr);
}

// One length of hold, with the entries RecordPhase should leave for it.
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
    // An array and not a literal, because the refcon is a void* and a string literal is const.
    char tag[] = "h";
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, tag);
    // Starts the hold at frame 2, so the expected entries show real frame numbers and not just
    // offsets from zero.
    host.runFrames(2);
    EXPECT_EQ(host.holdCommand(ref, GetParam().frames), 1);
    EXPECT_EQ(gPhases, GetParam().phases);
    // Time goes on while it is held.
    EXPECT_EQ(host.loops().frame(), 2 + std::max<std::int64_t>(GetParam().frames, 1));
}

// Three frames from frame 2: begin at 2, continue at 3 and 4, end at 5. The end takes the place of
// the last continue, so a hold of one frame has none. Zero is raised to one, since a begin must be
// followed by an end in a later frame.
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
    // Registered first but with 0 for "before", so it must still come last. The two handlers with
    // 1 keep the order they were registered in.
    XPLMRegisterCommandHandler(ref, RecordPhase, 0, after);
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, before1);
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, before2);
    // commandPhase returns how many handlers it called. It runs no frame, so every entry says
    // frame 0.
    EXPECT_EQ(host.commandPhase(ref, xplm_CommandBegin), 3);
    EXPECT_EQ(gPhases, (std::vector<std::string>{"before1 0@0", "before2 0@0", "after 0@0"}));

    gPhases.clear();
    // Joins the "before" handlers in third place and returns 0, so "after" is not reached. The
    // count of 3 includes the handler that stopped the command.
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
    // Same text at two addresses: the refcon is compared as a pointer, not by what it points to.
    char tag[] = "k", notTag[] = "k";
    XPLMRegisterCommandHandler(ref, RecordPhase, 1, tag);
    // Each of these three calls differs from the registration in one value: the "before" flag, the
    // refcon, the command. None may remove the handler, and each leaves its own line in the log.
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
    // A null command is refused with a log line of its own.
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
    // Reads the shared options and not the given host's, so it holds for hosts made from those
    // options.
    return HostRules::options().hfsPaths ? zsim::hfsPath(host.root()) : host.root();
#endif
}

std::string nativeRoot(const zsim::Host& host)
{
    return simulatorsForm(host.root());
}

// The answer depends on the plug-in the test speaks for at the time, not on the test or host
// alone.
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
    // The process number keeps test programs running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("zlv-log-" + std::to_string(processId()));
    fs::remove_all(folder);
    // Makes a directory with the log's name, so opening it as a file for writing must fail.
    fs::create_directories(folder / "Log.txt");
    zsim::Log log;
    log.openFile(folder / "Log.txt");
    EXPECT_TRUE(log.fileFailed());
    log.append("kept\n");
    EXPECT_EQ(log.text(), "kept\n");
    // Opening another file clears the failure, so the flag speaks of the present file alone.
    log.openFile(folder / "other.txt");
    EXPECT_FALSE(log.fileFailed());
    log.append("written\n");
    EXPECT_FALSE(log.fileFailed());
#if !defined(_WIN32)
    // This device opens normally but refuses each write as if the disk were full. The failure must
    // therefore show after append, not after openFile.
    log.openFile("/dev/full");
    EXPECT_FALSE(log.fileFailed());
    log.append("lost\n");
    EXPECT_TRUE(log.fileFailed());
#endif
    log.openFile("");
    // Holds only what was appended while it was the open file: "kept" came before it and "lost"
    // went elsewhere.
    EXPECT_EQ(readFile(folder / "other.txt"), "written\n");
    fs::remove_all(folder);
}

TEST_F(HostRules, TheLogKeepsTextUnchangedAndWritesLogTxt)
{
    XPLMDebugString("one");
    // The pieces are joined as they come, with no line break added between calls. The unfinished
    // last line still counts as a line.
    XPLMDebugString(" line\nand a half");
    EXPECT_EQ(host.log().text(), "one line\nand a half");
    EXPECT_EQ(host.log().lines(), (std::vector<std::string>{"one line", "and a half"}));
    // Read while the host is still running, so the text has to reach the disk with each call and
    // not only when the host ends. Joining the name directly works because the root ends in a
    // separator.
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
    // The feature is there but off until a plug-in asks for it.
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));

    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 1);
    EXPECT_EQ(systemPath(), nativeRoot(host));
    EXPECT_EQ(nativeRoot(host).back(), '/');
    // Asks on behalf of the first plug-in, which never enabled the feature, while the second has
    // it on.
    EXPECT_EQ(host.systemPathFor(first), legacyRoot(host)) << "another plug-in's choice leaked";

    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));
    EXPECT_TRUE(host.log().text().empty()) << host.log().text();
}

// A plug-in file as the asking plug-in is told paths: in the root's form.
std::string pluginFileInfo(XPLMPluginID plugin)
{
    char path[256];
    // Filled with a letter so that a terminator found afterwards must have been written by the
    // call. The check is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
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
    EXPECT_EQ(pluginFileInfo(loaded), simulatorsForm(file));
    // No backslash but a drive's.
    EXPECT_EQ(pluginFileInfo(loaded).find('\\', 3), std::string::npos);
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

// The tools say of the plug-in linked into them where it lies, as if they
// had loaded it from there: it is told that file as its own.
TEST_F(HostRules, ALinkedPluginSaidToLieInAFileIsToldThatFile)
{
    const std::filesystem::path file =
        std::filesystem::u8path(host.root()) / "Aircraft" / "plugins" / "Zelvane" / "64" / "lin.xpl";
    const XPLMPluginID linked = host.loadLinked({}, "linked", file.u8string());
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(pluginFileInfo(linked), simulatorsForm(file.lexically_normal().make_preferred()));
    EXPECT_EQ(host.plugins().find(linked)->file, file.lexically_normal().make_preferred());
}

TEST_F(HostRules, AFeatureTheHostLacksIsNotedAndNeverEnabled)
{
    EXPECT_EQ(XPLMHasFeature("XPLM_NO_SUCH_FEATURE"), 0);
    XPLMEnableFeature("XPLM_NO_SUCH_FEATURE", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_NO_SUCH_FEATURE"), 0);
    // The one line comes from the attempt to enable; asking whether the feature exists or is on is
    // not a mistake and logs nothing.
    EXPECT_EQ(host.log().lines(),
              (std::vector<std::string>{"zelvane-sim: test enabled a feature the host does not have: "
                                        "XPLM_NO_SUCH_FEATURE"}));
}

// An older simulator, without the feature, names its root in its older form
// whatever a plug-in asks.
TEST(OlderHost, HasNoNativePaths)
{
    zsim::HostOptions o = HostRules::options();
    // Takes the feature away from this host alone; o is a copy, so other tests keep theirs.
    o.nativePaths = false;
    zsim::Host host(o);
    host.loadLinked({}, "test");
    EXPECT_EQ(XPLMHasFeature("XPLM_USE_NATIVE_PATHS"), 0);
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    EXPECT_EQ(XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"), 0);
    EXPECT_EQ(systemPath(), legacyRoot(host));
    // Enabling is refused with one remark, as for any feature the host lacks, and the path stays
    // in its older form.
    EXPECT_EQ(host.log().lines().size(), 1u);
}

TEST(HfsPath, NamesPathsAsTheMacDoes)
{
    // The leading slash becomes the start-up volume's name, the other slashes become colons, and a
    // closing slash stays as a closing colon.
    EXPECT_EQ(zsim::hfsPath("/tmp/zelvane sim/"), "Macintosh HD:tmp:zelvane sim:");
    // Below /Volumes the next part is itself a volume, so it comes first and neither "Volumes" nor
    // the start-up volume appears.
    EXPECT_EQ(zsim::hfsPath("/Volumes/Flight/X-Plane 12/"), "Flight:X-Plane 12:");
    // The two separators change places: a colon inside a name becomes a slash, or it would read as
    // another folder.
    EXPECT_EQ(zsim::hfsPath("/tmp/a:b/Log.txt"), "Macintosh HD:tmp:a/b:Log.txt");
    EXPECT_EQ(zsim::hfsPath("/"), "Macintosh HD:");
}

}  // namespace

namespace {

// A linked plug-in whose start and enable answer as told, recording the
// entry points called and the messages it receives.
struct Answers {
    int start = 1, enable = 1;
    std::vector<std::string> calls;
    std::vector<int> messages;
};
Answers gAnswers;

int ReadSeven(void*)
{
    return 7;
}

int AnswerStart(char* name, char* signature, char*)
{
    std::snprintf(name, 256, "answers");
    std::snprintf(signature, 256, "zelvane.tests.answers");
    gAnswers.calls.push_back("start");
    XPLMRegisterDataAccessor("zelvane/tests/seven", xplmType_Int, 0, ReadSeven, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
    return gAnswers.start;
}
void AnswerStop()
{
    gAnswers.calls.push_back("stop");
}
int AnswerEnable()
{
    gAnswers.calls.push_back("enable");
    return gAnswers.enable;
}
void AnswerDisable()
{
    gAnswers.calls.push_back("disable");
}
void AnswerMessage(XPLMPluginID, int message, void*)
{
    gAnswers.messages.push_back(message);
}

struct EnableCase {
    const char* name;
    int start, enable;
    std::vector<std::string> calls;  // entry points called by start
    bool enabled;
    friend void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }
};

class PluginEnabling : public ::testing::TestWithParam<EnableCase> {};

// XPluginStart's and XPluginEnable's results are honoured: a plug-in that
// fails to start is never enabled, one that refuses to be stays disabled;
// a disabled plug-in gets no messages and its datarefs read 0.
TEST_P(PluginEnabling, TheEntryPointsResultsAreHonoured)
{
    const EnableCase& c = GetParam();
    gAnswers = Answers{};
    gAnswers.start = c.start;
    gAnswers.enable = c.enable;
    zsim::Host host(HostRules::options());
    gHost = &host;
    const XPLMPluginID id =
        host.loadLinked({AnswerStart, AnswerStop, AnswerEnable, AnswerDisable, AnswerMessage}, "answers");
    EXPECT_EQ(host.start(id), c.start);
    EXPECT_EQ(gAnswers.calls, c.calls);
    EXPECT_EQ(host.plugins().find(id)->enabled, c.enabled);
    host.sendMessage(XPLM_PLUGIN_XPLANE, id, 101, nullptr);
    EXPECT_EQ(gAnswers.messages.size(), c.enabled ? 1u : 0u);
}

const EnableCase kEnableCases[] = {
    {"StartsAndEnables", 1, 1, {"start", "enable"}, true},
    {"RefusesToEnable", 1, 0, {"start", "enable"}, false},
    {"FailsToStart", 0, 1, {"start"}, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, PluginEnabling, ::testing::ValuesIn(kEnableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pilot disables and enables a plug-in that stays loaded and started.
TEST(PluginAdminRules, ADisabledPluginGetsNoMessagesAndItsDatarefsReadZero)
{
    gAnswers = Answers{};
    zsim::Host host(HostRules::options());
    gHost = &host;
    const XPLMPluginID id =
        host.loadLinked({AnswerStart, AnswerStop, AnswerEnable, AnswerDisable, AnswerMessage}, "answers");
    ASSERT_EQ(host.start(id), 1);
    EXPECT_EQ(host.readInt("zelvane/tests/seven"), 7);

    EXPECT_FALSE(host.disable(id));
    EXPECT_TRUE(host.plugins().find(id)->started);
    EXPECT_EQ(host.readInt("zelvane/tests/seven"), 0);
    host.newFlight();
    EXPECT_TRUE(gAnswers.messages.empty());
    // Disabled twice is disabled once.
    host.disable(id);
    EXPECT_EQ(gAnswers.calls, (std::vector<std::string>{"start", "enable", "disable"}));

    EXPECT_TRUE(host.enable(id));
    EXPECT_EQ(host.readInt("zelvane/tests/seven"), 7);
    host.newFlight();
    EXPECT_EQ(gAnswers.messages.size(), 2u);
    // A refusal at a later enable leaves it disabled.
    host.disable(id);
    gAnswers.enable = 0;
    EXPECT_FALSE(host.enable(id));
    EXPECT_EQ(host.readInt("zelvane/tests/seven"), 0);
    // Stopped from disabled: no second XPluginDisable.
    host.stop(id);
    EXPECT_EQ(gAnswers.calls, (std::vector<std::string>{"start", "enable", "disable", "enable", "disable",
                                                        "enable", "stop"}));
}

}  // namespace

namespace {

int ReadFortyTwo(void*)
{
    return 42;
}
float ReadHalf(void*)
{
    return 0.5f;
}

struct TypedRead {
    const char* name;
    XPLMDataTypeID types;
    bool intReader, floatReader;
    int asInt;
    float asFloat;
    friend void PrintTo(const TypedRead& c, std::ostream* os) { *os << c.name; }
};

class DatarefTypes : public HostRules, public ::testing::WithParamInterface<TypedRead> {};

// Each read goes to the accessor of its own type; a dataref without that
// type reads 0, whatever accessors it has: nothing is converted.
TEST_P(DatarefTypes, AReadOfATypeTheDatarefLacksIsZero)
{
    const TypedRead& c = GetParam();
    XPLMRegisterDataAccessor("zelvane/tests/typed", c.types, 0, c.intReader ? ReadFortyTwo : nullptr, nullptr,
                             c.floatReader ? ReadHalf : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const XPLMDataRef ref = XPLMFindDataRef("zelvane/tests/typed");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(XPLMGetDataRefTypes(ref), c.types);
    EXPECT_EQ(XPLMGetDatai(ref), c.asInt);
    EXPECT_EQ(XPLMGetDataf(ref), c.asFloat);
    EXPECT_EQ(host.readInt("zelvane/tests/typed").value_or(c.asInt), c.asInt);
    EXPECT_EQ(XPLMFindDataRef("zelvane/tests/none"), nullptr);
    EXPECT_EQ(XPLMGetDatai(nullptr), 0);
}

const TypedRead kTypedReads[] = {
    {"IntOnly", xplmType_Int, true, false, 42, 0.0f},
    {"FloatOnly", xplmType_Float, false, true, 0, 0.5f},
    {"Both", xplmType_Int | xplmType_Float, true, true, 42, 0.5f},
    // Accessors the types do not name are never called.
    {"IntReaderNamedFloat", xplmType_Float, true, false, 0, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Types, DatarefTypes, ::testing::ValuesIn(kTypedReads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --- what the SDK forbids, as faults -------------------------------------

enum class FromLoop { Unregister, SetInterval };

FromLoop gFromLoop;
float ForbiddenCall(float, float, int, void*)
{
    if (gFromLoop == FromLoop::Unregister)
        XPLMUnregisterFlightLoopCallback(ForbiddenCall, nullptr);
    else
        XPLMSetFlightLoopCallbackInterval(ForbiddenCall, 0.5f, 1, nullptr);
    return 0.1f;
}

struct Forbidden {
    const char* name;
    FromLoop call;
    const char* fault;
    friend void PrintTo(const Forbidden& c, std::ostream* os) { *os << c.name; }
};

class ForbiddenCalls : public HostRules, public ::testing::WithParamInterface<Forbidden> {};

// "Do NOT call it from your callback": from a flight-loop callback the call
// is a fault; from anywhere else it is the plain call it always was.
TEST_P(ForbiddenCalls, FromAFlightLoopAreFaults)
{
    const Forbidden& c = GetParam();
    gFromLoop = c.call;
    XPLMRegisterFlightLoopCallback(ForbiddenCall, 0.1f, nullptr);
    if (c.call == FromLoop::SetInterval)
        XPLMSetFlightLoopCallbackInterval(ForbiddenCall, 0.2f, 1, nullptr);
    EXPECT_TRUE(host.faults().empty());
    host.runFrames(2);  // one call, in frame 1 or 2
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find(c.fault), std::string::npos) << host.faults()[0];
    EXPECT_NE(host.log().text().find(c.fault), std::string::npos);
    if (c.call == FromLoop::SetInterval)
        XPLMUnregisterFlightLoopCallback(ForbiddenCall, nullptr);
    EXPECT_EQ(host.faults().size(), 1u);
}

const Forbidden kForbidden[] = {
    {"Unregister", FromLoop::Unregister,
     "called XPLMUnregisterFlightLoopCallback from a flight-loop callback"},
    {"SetInterval", FromLoop::SetInterval,
     "called XPLMSetFlightLoopCallbackInterval from a flight-loop callback"},
};

INSTANTIATE_TEST_SUITE_P(Calls, ForbiddenCalls, ::testing::ValuesIn(kForbidden),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the order of due flight loops ---------------------------------------

std::vector<int> gOrder;
float Ordered(float, float, int, void* refcon)
{
    gOrder.push_back(*static_cast<int*>(refcon));
    return -1.0f;
}

// Five loops due every frame, in each of 40 frames: the orders they ran in.
std::vector<std::vector<int>> ordersOf(const zsim::HostOptions& options)
{
    zsim::Host host(options);
    gHost = &host;
    static int names[5] = {0, 1, 2, 3, 4};
    for (int& n : names)
        XPLMRegisterFlightLoopCallback(Ordered, -1.0f, &n);
    std::vector<std::vector<int>> orders;
    for (int f = 0; f < 40; ++f) {
        gOrder.clear();
        host.runFrames(1);
        orders.push_back(gOrder);
    }
    return orders;
}

// The simulator runs the loops due in a frame in no fixed order; the host
// varies it from frame to frame, the same for the same seed, and keeps
// registration order in exact frames.
TEST(FlightLoopOrder, VariesFromFrameToFrameAsTheSeedSays)
{
    zsim::HostOptions o;
    o.dataRefEditor = o.dataRefTool = false;
    const std::vector<std::vector<int>> orders = ordersOf(o);
    std::vector<std::vector<int>> distinct;
    for (const std::vector<int>& order : orders) {
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));  // each loop once
        if (std::find(distinct.begin(), distinct.end(), order) == distinct.end())
            distinct.push_back(order);
    }
    EXPECT_GT(distinct.size(), 20u);
    EXPECT_EQ(ordersOf(o), orders);
    o.frameSeed = 2;
    EXPECT_NE(ordersOf(o), orders);

    o.frames = zsim::FrameTiming::Exact;
    for (const std::vector<int>& order : ordersOf(o))
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// --- hot keys are their owner's to unregister -----------------------------

void NoPress(void*) {}

XPLMHotKeyID gOwnKey;
int OwnerStart(char* name, char* signature, char*)
{
    std::snprintf(name, 256, "owner");
    std::snprintf(signature, 256, "zelvane.tests.owner");
    gOwnKey = XPLMRegisterHotKey(char(0x74), xplm_DownFlag, "owner's F5", NoPress, nullptr);
    return 1;
}
int OtherStart(char* name, char* signature, char*)
{
    std::snprintf(name, 256, "other");
    std::snprintf(signature, 256, "zelvane.tests.other");
    XPLMUnregisterHotKey(gOwnKey);
    return 1;
}
void NothingToStop() {}
int EnableAlways()
{
    return 1;
}
void NothingToDisable() {}
void NoMessage(XPLMPluginID, int, void*) {}

// "You can only unregister your own hot keys": another plug-in's attempt is
// a fault, and the key stays bound.
TEST(HotkeyOwners, AnotherPluginsHotKeyStaysBoundAndTheAttemptIsAFault)
{
    zsim::Host host(HostRules::options());
    gHost = &host;
    const XPLMPluginID owner =
        host.loadLinked({OwnerStart, NothingToStop, EnableAlways, NothingToDisable, NoMessage}, "owner");
    const XPLMPluginID other =
        host.loadLinked({OtherStart, NothingToStop, EnableAlways, NothingToDisable, NoMessage}, "other");
    ASSERT_EQ(host.start(owner), 1);
    ASSERT_EQ(host.start(other), 1);
    EXPECT_EQ(host.hotkeys().liveOf(owner).size(), 1u);
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("unregistered hotkey \"owner's F5\" of"), std::string::npos)
        << host.faults()[0];
}

}  // namespace

namespace {

struct NativeForm {
    const char* name;
    const char* path;
    bool folder;
    const char* handed;  // as the simulator hands it over with native paths
    friend void PrintTo(const NativeForm& c, std::ostream* os) { *os << c.name; }
};

class NativeForms : public ::testing::TestWithParam<NativeForm> {};

// With native paths the simulator "will use forward slashes but preserve
// C:\ or another drive letter", as a published log shows it:
// "F:\SteamLibrary/steamapps/common/X-Plane 12/".
TEST_P(NativeForms, AreForwardSlashesWithTheDriveKept)
{
    const NativeForm& c = GetParam();
    EXPECT_EQ(zsim::nativePath(std::filesystem::u8path(c.path), c.folder), c.handed);
}

const NativeForm kNativeForms[] = {
    {"SteamLibrary", "F:/SteamLibrary/steamapps/common/X-Plane 12", true,
     "F:\\SteamLibrary/steamapps/common/X-Plane 12/"},
    {"DriveRoot", "C:/", true, "C:\\"},
    {"FileOnADrive", "C:/X-Plane 12/Resources/plugins/Zelvane/64/win.xpl", false,
     "C:\\X-Plane 12/Resources/plugins/Zelvane/64/win.xpl"},
    {"LowerCaseDrive", "d:/X-Plane", true, "d:\\X-Plane/"},
    {"Posix", "/home/pilot/X-Plane 12", true, "/home/pilot/X-Plane 12/"},
};

INSTANTIATE_TEST_SUITE_P(Paths, NativeForms, ::testing::ValuesIn(kNativeForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
