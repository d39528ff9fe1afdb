// Commands, with the plug-in's code in the simulated host: the three of each
// part, mixed with presses of its hotkey, and their handlers' lifecycle.
//
// At 20 frames a second and 0.05 s a step a moving part takes one step a
// frame, and a click (begin, one frame, end) is one step too, so every
// position below can be counted by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LinkedPlugin.h"
#include "XPLMUtilities.h"
#include "items/ZLV_Commands.h"
#include "items/ZLV_Hotkeys.h"

namespace {

const int kF5 = 116;

// The commands' names, as aircraft authors and pilots are told them.
const char* const kStems[ZLV_ItemCount] = {
    "tailstairs",      "cargo_bay_door",  "boarding_door", "cabin_cargo_boarding_door",
    "engine_nacelle1", "engine_nacelle2", "sparedoor1",    "sparedoor2",
    "sparedoor3",
};

// The one part left without an interval, as a setup file that names none.
const int kStill = kSpareDoor2;

class Commands : public LinkedPlugin {
protected:
    // Exact frames, so that a part stands where a count of steps puts it.
    Commands() : LinkedPlugin(20, zsim::FrameTiming::Exact) {}

    void SetUp() override
    {
        for (int i = 0; i < ZLV_ItemCount; ++i)
            ZLV_TransitItems[i].TransitTime = i == kStill ? 0.0f : 0.05f;
        start();
        // The pilot acts after the parts' first tick, long after start-up.
        host.runFrames(1);
    }

    void bindF5(int item)
    {
        ZLV_Hotkeys[item].VirtualKey = kF5;
        ZLV_Hotkeys[item].KeyFlags = 0;
        ZLV_Hotkeys[item].Configured = 1;
        ZLV_RegisterHotkeys();
    }

    XPLMCommandRef command(int item, const std::string& action)
    {
        const std::string name = std::string("tamrock/doors/") + kStems[item] + "_" + action;
        XPLMCommandRef ref = host.commands().find(name);
        EXPECT_NE(ref, nullptr) << name;
        return ref;
    }

    // A click of the part's command, as a joystick button gives it.
    int click(int item, const std::string& action) { return host.holdCommand(command(item, action), 1); }

    // One word of a sequence: a command's action, "press" (the part's
    // hotkey), "run" (until any part has come to rest), "Ns" (N seconds),
    // or "hold:ACTION:FRAMES".
    void act(int item, const std::string& word)
    {
        if (word == "toggle" || word == "open" || word == "close") {
            ASSERT_EQ(click(item, word), 1) << word;
        } else if (word == "press") {
            ASSERT_EQ(host.tap(kF5, 0).calls(), 1);
        } else if (word == "run") {
            host.runSeconds(10);
        } else if (word.back() == 's') {
            host.runSeconds(std::atof(word.c_str()));
        } else if (word.rfind("hold:", 0) == 0) {
            const std::size_t colon = word.find(':', 5);
            ASSERT_NE(colon, std::string::npos) << word;
            const std::int64_t frames = std::atoll(word.c_str() + colon + 1);
            ASSERT_EQ(host.holdCommand(command(item, word.substr(5, colon - 5)), frames), 1);
        } else {
            FAIL() << "no such step \"" << word << "\"";
        }
    }
};

struct Sequence {
    const char* name;
    int item;
    const char* steps;
    int position;  // where the part ends
    friend void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }
};

class CommandSequence : public Commands, public ::testing::WithParamInterface<Sequence> {};

TEST_P(CommandSequence, EndsWhereThePilotSentThePart)
{
    const Sequence& s = GetParam();
    bindF5(s.item);
    std::istringstream steps(s.steps);
    for (std::string word; steps >> word;) {
        act(s.item, word);
        if (HasFatalFailure())
            return;
    }
    // Each command moves its own part and no other.
    for (int other = 0; other < ZLV_ItemCount; ++other)
        EXPECT_EQ(position(other), other == s.item ? s.position : 0) << ZLV_Items[other].dataref;
}

const Sequence kSequences[] = {
    // Toggle is a press of the hotkey, and the two take turns as one.
    {"ToggleSendsThePartUp", kTailstairs, "toggle run", 99},
    {"ToggleTwiceBringsItBack", kTailstairs, "toggle run toggle run", 0},
    {"PressThenToggleBringsItBack", kCargoBayDoor, "press run toggle run", 0},
    {"ToggleThenPressBringsItBack", kBoardingDoor, "toggle run press run", 0},
    // 1 at the click, 21 after a second; 20 at the second click, 10 after half a second.
    {"ToggleReversesWhereThePartStands", kTailstairs, "toggle 1s toggle 0.5s", 10},
    {"PressToggleAndPressAlternate", kCabinCargoBoardingDoor, "press toggle press run", 99},
    // Open and close go one way whatever went before.
    {"OpenSendsThePartUp", kEngineNacelle1, "open run", 99},
    {"OpenThenPressCloses", kEngineNacelle2, "open run press run", 0},
    {"OpenAgainKeepsOpening", kSpareDoor1, "open 1s open run", 99},
    {"OpenAfterPressKeepsOpening", kSpareDoor1, "press 1s open run", 99},
    {"OpenAtTheFarEndChangesNothing", kSpareDoor3, "open run open 1s", 99},
    {"OpenAtTheFarEndThenPressCloses", kSpareDoor3, "open run open run press run", 0},
    {"CloseAtTheStartChangesNothing", kCabinCargoBoardingDoor, "close 1s", 0},
    {"CloseAgainKeepsClosing", kTailstairs, "press run close 1s close run", 0},
    {"CloseThenPressOpens", kCargoBayDoor, "open run close run press run", 99},
    {"CloseAfterPressThenPressOpens", kCargoBayDoor, "press run close run press run", 99},
    // 21 after a second of opening, 20 at the close, 10 after half a second.
    {"CloseReversesAnOpeningPart", kCargoBayDoor, "open 1s close 0.5s", 10},
    // 98 at the close, 78 a second on, 79 at the open, 89 half a second on.
    {"OpenReversesAClosingPart", kBoardingDoor, "open run close 1s open 0.5s", 89},
    // 21 after a second of opening, 20 after the tap's frame, 10 half a second on.
    {"PressReversesAnOpeningPart", kEngineNacelle1, "open 1s press 0.5s", 10},
    // Held down, a command acts at the press only.
    {"HeldToggleActsOnce", kEngineNacelle2, "hold:toggle:40 run", 99},
    {"HeldOpenThenPressCloses", kSpareDoor1, "hold:open:20 run press run", 0},
    {"HeldCloseActsOnce", kSpareDoor3, "open run hold:close:33 run press run", 99},
    // Without an interval the part's timer has stopped: nothing moves it.
    {"NoIntervalOpenStaysStill", kStill, "open run", 0},
    {"NoIntervalToggleAndPressStayStill", kStill, "toggle run press run", 0},
};

INSTANTIATE_TEST_SUITE_P(Sequences, CommandSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, EveryCommandDrivesItsOwnPartOnly)
{
    for (int item = 0; item < ZLV_ItemCount; ++item) {
        if (item == kStill)
            continue;
        // After the close the toggle goes up first, then down again.
        const std::pair<const char*, int> steps[] = {
            {"open", 99}, {"close", 0}, {"toggle", 99}, {"toggle", 0}};
        for (const auto& [action, end] : steps) {
            ASSERT_EQ(click(item, action), 1) << kStems[item] << " " << action;
            host.runSeconds(10);
            for (int other = 0; other < ZLV_ItemCount; ++other)
                EXPECT_EQ(position(other), other == item ? end : 0)
                    << kStems[item] << " " << action << ": " << ZLV_Items[other].dataref;
        }
    }
}

TEST_F(Commands, AHoldActsOnceHoweverLongItLasts)
{
    bindF5(kTailstairs);
    for (std::int64_t frames : {1, 2, 3, 20, 61}) {
        ASSERT_EQ(host.holdCommand(command(kTailstairs, "toggle"), frames), 1);
        // Moving up a step a frame all through the hold, never turned back.
        EXPECT_EQ(position(kTailstairs), frames) << frames << " frames";
        host.runSeconds(10);
        EXPECT_EQ(position(kTailstairs), 99) << frames << " frames";
        // The toggle flipped once, so the hotkey sends it back down.
        host.tap(kF5, 0);
        host.runSeconds(10);
        ASSERT_EQ(position(kTailstairs), 0) << frames << " frames";
    }
}

int gOthers;
int CountOthers(XPLMCommandRef, XPLMCommandPhase, void*)
{
    ++gOthers;
    return 1;
}

TEST_F(Commands, EveryPhaseGoesOnToTheNextHandler)
{
    gOthers = 0;
    XPLMCommandRef ref = command(kBoardingDoor, "open");
    // Another plug-in, or the test speaking for one, on the same command.
    XPLMRegisterCommandHandler(ref, CountOthers, 1, nullptr);
    for (XPLMCommandPhase phase : {xplm_CommandBegin, xplm_CommandContinue, xplm_CommandEnd})
        EXPECT_EQ(host.commandPhase(ref, phase), 2) << phase;
    EXPECT_EQ(gOthers, 3);
    XPLMUnregisterCommandHandler(ref, CountOthers, 1, nullptr);
}

TEST_F(Commands, ReferencesThatNameNoCommandAreIgnored)
{
    ZLV_Command outside = ZLV_Commands[kTailstairs][kActionOpen];
    const int bad[][2] = {
        {-1, kActionOpen}, {ZLV_ItemCount, kActionOpen}, {kTailstairs, -1}, {kTailstairs, ZLV_ActionCount}};
    for (const auto& b : bad) {
        outside.item = b[0];
        outside.action = b[1];
        EXPECT_EQ(ZLV_CommandHandler(nullptr, xplm_CommandBegin, &outside), 1);
    }
    EXPECT_EQ(ZLV_CommandHandler(nullptr, xplm_CommandBegin, nullptr), 1);
    for (const TransitItem& it : ZLV_TransitItems) {
        EXPECT_EQ(it.LoopEnabled, 0);
        EXPECT_EQ(it.TransitToggle, 0);
    }
}

TEST_F(Commands, StopLeavesNoHandlerAndRestartFindsTheSameCommands)
{
    bindF5(kTailstairs);
    // The 27 of the parts and the setup file's reload.
    ASSERT_EQ(host.registrationsOf(id).commandHandlers, 28u);
    host.stop(id);
    EXPECT_EQ(host.registrationsOf(id).commandHandlers, 0u);
    EXPECT_EQ(host.registrationsOf(id).total(), 0u);
    EXPECT_EQ(host.log().text().find("not registered"), std::string::npos) << host.log().text();
    // The commands stay the simulator's; clicking one now reaches nobody.
    ASSERT_EQ(host.commands().all().size(), 28u);
    EXPECT_EQ(click(kTailstairs, "open"), 0);
    EXPECT_EQ(ZLV_TransitItems[kTailstairs].LoopEnabled, 0);

    ASSERT_EQ(host.start(id), 1);
    EXPECT_EQ(host.commands().all().size(), 28u);
    EXPECT_EQ(host.registrationsOf(id).commandHandlers, 28u);
    host.runFrames(1);
    EXPECT_EQ(click(kTailstairs, "open"), 1);
    host.runSeconds(10);
    EXPECT_EQ(position(kTailstairs), 99);
}

}  // namespace
