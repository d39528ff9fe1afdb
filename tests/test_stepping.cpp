// Stepping of the nine parts, with the plug-in's code in the simulated host.
#include <gtest/gtest.h>

#include "LinkedPlugin.h"

namespace {

class Stepping : public LinkedPlugin {};

struct RunCase {
    const char* name;
    // googletest finds this by argument lookup and prints the case's name in messages instead of
    // the struct's raw bytes.
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
    int item;
    float transitTime;
    int from;
    int mode;
    int expectedSteps;  // position changes until the item rests
    int expectedEnd;
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test beside the fixture's own.
class SteppingRun : public LinkedPlugin, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SteppingRun, RunsToItsEndAndRests)
{
    const RunCase& c = GetParam();
    // The time is set before start(), which keeps it. Position and LoopEnabled have to be set
    // after, because start() puts both back to zero.
    ZLV_TransitItems[c.item].TransitTime = c.transitTime;
    start();
    ZLV_TransitItems[c.item].TransitData = c.from;
    ZLV_TransitItems[c.item].Mode = c.mode;
    ZLV_TransitItems[c.item].LoopEnabled = 1;

    std::vector<std::int64_t> changes = runUntilRest(c.item, 100000);
    EXPECT_EQ(static_cast<int>(changes.size()), c.expectedSteps);
    EXPECT_EQ(position(c.item), c.expectedEnd);
    EXPECT_EQ(ZLV_TransitItems[c.item].LoopEnabled, 0);

    // At rest it stays put, and the other parts never moved.
    host.runSeconds(2);
    EXPECT_EQ(position(c.item), c.expectedEnd);
    // start() left the other parts at 0 with their motion off, so any other value here means a
    // step reached the wrong item.
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        if (i != c.item) {
            EXPECT_EQ(position(i), 0) << ZLV_Items[i].dataref;
        }
    }
}

// Positions run from 0 to 99, so a full run is 99 changes and one down from 40 is 40. The cases
// that begin at the end they head for expect no change at all, yet LoopEnabled must still be
// cleared.
const RunCase kRuns[] = {
    {"UpFromStart", kTailstairs, 0.05f, 0, ZLV_ModeUp, 99, 99},
    {"UpFromStartLastItem", kSpareDoor3, 0.02f, 0, ZLV_ModeUp, 99, 99},
    {"DownFromEnd", kBoardingDoor, 0.05f, 99, ZLV_ModeDown, 99, 0},
    {"DownFromMiddle", kEngineNacelle1, 0.1f, 40, ZLV_ModeDown, 40, 0},
    // Two presses at an end send an item past it; it comes to rest at the end.
    {"DownFromStartStaysAtStart", kCargoBayDoor, 0.05f, 0, ZLV_ModeDown, 0, 0},
    {"UpFromEndFirstItems", kTailstairs, 0.05f, 99, ZLV_ModeUp, 0, 99},
    {"UpFromEndOtherItems", kCabinCargoBoardingDoor, 0.05f, 99, ZLV_ModeUp, 0, 99},
    {"UpFromEndSpareDoor", kSpareDoor1, 0.05f, 99, ZLV_ModeUp, 0, 99},
};

INSTANTIATE_TEST_SUITE_P(Items, SteppingRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames of exactly equal length let the gaps between steps be compared for equality; the Stepping
// fixture's uneven frames only allow bounds.
class SteppingInExactFrames : public LinkedPlugin {
protected:
    SteppingInExactFrames() : LinkedPlugin(60, zsim::FrameTiming::Exact) {}
};

TEST_F(SteppingInExactFrames, StepsComeTransitTimeApart)
{
    ZLV_TransitItems[kCargoBayDoor].TransitTime = 0.05f;  // 3 frames at 60 fps
    start();
    ZLV_TransitItems[kCargoBayDoor].LoopEnabled = 1;
    std::vector<std::int64_t> changes = runUntilRest(kCargoBayDoor, 1000);
    // Must stop the test on a mismatch, since front() and back() below need a change to refer to.
    ASSERT_EQ(changes.size(), 99u);
    // The first step comes at the first frame after 0.01 s.
    EXPECT_EQ(changes.front(), 1);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], 3) << "step " << i;
    // A full run lasts about 99 step intervals.
    EXPECT_NEAR(host.loops().timeOf(changes.back() - changes.front()), 98 * 0.05, 1e-9);
}

// In frames as the simulator's, a step comes at the first frame that begins
// once its interval has passed: 0.05 s at 60 fps is three frames or four,
// and a run takes longer than 99 intervals, never less.
TEST_F(Stepping, StepsComeNoSoonerThanTransitTimeApart)
{
    ZLV_TransitItems[kCargoBayDoor].TransitTime = 0.05f;
    start();
    ZLV_TransitItems[kCargoBayDoor].LoopEnabled = 1;
    // starts[0] is the time before the first frame and starts[k] the time after k frames. The
    // entries of changes are indices into it, so each step can be matched with its own frame and
    // the one before.
    std::vector<double> starts{host.now()};
    std::vector<std::size_t> changes;
    int last = position(kCargoBayDoor);
    // Frames run singly so that no step goes unseen. At four frames a step a run needs about 400,
    // so the bound of 1000 only ends a run that never rests.
    for (int f = 0; f < 1000 && ZLV_TransitItems[kCargoBayDoor].LoopEnabled; ++f) {
        host.runFrames(1);
        starts.push_back(host.now());
        if (position(kCargoBayDoor) != last)
            changes.push_back(starts.size() - 1);
        last = position(kCargoBayDoor);
    }
    ASSERT_EQ(changes.size(), 99u);
    int fours = 0;
    for (std::size_t i = 1; i < changes.size(); ++i) {
        // Widened from the float on purpose: 0.05f is slightly more than 0.05, and the deadline
        // has to be the one the stored TransitTime gives.
        const double deadline = starts[changes[i - 1]] + double(0.05f);
        EXPECT_GE(starts[changes[i]], deadline) << "step " << i;
        // The frame before the step had not reached the deadline. Together with the check above,
        // this pins the step to the first frame that could take it.
        EXPECT_LT(starts[changes[i] - 1], deadline) << "step " << i;
        EXPECT_TRUE(changes[i] - changes[i - 1] == 3 || changes[i] - changes[i - 1] == 4) << "step " << i;
        fours += changes[i] - changes[i - 1] == 4;
    }
    // Shows that the frames really were uneven; with a gap of three every time, the bounds above
    // would test little.
    EXPECT_GT(fours, 10);
    EXPECT_GT(starts[changes.back()] - starts[changes.front()], 98 * 0.05);
}

TEST_F(Stepping, ReversalContinuesFromWhereItStands)
{
    ZLV_TransitItems[kBoardingDoor].TransitTime = 0.05f;
    start();
    TransitItem& door = ZLV_TransitItems[kBoardingDoor];
    door.LoopEnabled = 1;
    // A step moves the part by one, so going frame by frame stops at exactly 40.
    while (position(kBoardingDoor) < 40)
        host.runFrames(1);
    // Only Mode changes in mid-run. Position and LoopEnabled are left alone, so the part turns
    // round without a new start.
    door.Mode = ZLV_ModeDown;

    // Begins with the 40 it stands at and adds a position only when it differs from the last, so
    // 40 down to 0 makes 41 entries.
    std::vector<int> seen{position(kBoardingDoor)};
    while (door.LoopEnabled) {
        host.runFrames(1);
        if (seen.back() != position(kBoardingDoor))
            seen.push_back(position(kBoardingDoor));
    }
    ASSERT_EQ(seen.size(), 41u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 40 - static_cast<int>(i));
}

TEST_F(Stepping, ZeroTransitTimeEndsTheTimerForGood)
{
    start();  // every TransitTime is 0, as after a load without a setup file
    // Sums the calls of every flight loop registered with an item's step function, so a loop
    // registered a second time would also raise the count.
    auto expectEachItemCalledOnce = [&] {
        for (const ZLV_ItemInfo& info : ZLV_Items) {
            std::uint64_t calls = 0;
            for (const zsim::FlightLoop& loop : host.loops().all())
                calls += loop.fn == info.step ? loop.calls : 0;
            EXPECT_EQ(calls, 1u) << info.dataref;
        }
    };
    host.runFrames(1);
    expectEachItemCalledOnce();
    // By now each callback has run once with a time of 0, which ended its timer. Setting a time
    // and enabling motion does not bring it back, even over ten seconds.
    ZLV_TransitItems[kTailstairs].LoopEnabled = 1;
    ZLV_TransitItems[kTailstairs].TransitTime = 0.05f;
    host.runSeconds(10);
    EXPECT_EQ(position(kTailstairs), 0);
    expectEachItemCalledOnce();
}

TEST_F(Stepping, NegativeTransitTimeStepsEveryThatManyFrames)
{
    ZLV_TransitItems[kSpareDoor2].TransitTime = -2.0f;
    start();
    ZLV_TransitItems[kSpareDoor2].LoopEnabled = 1;
    std::vector<std::int64_t> changes = runUntilRest(kSpareDoor2, 1000);
    // A negative time counts frames instead of seconds, so the gaps are exactly two even though
    // this fixture's frames vary in length.
    ASSERT_EQ(changes.size(), 99u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], 2) << "step " << i;
}

TEST_F(Stepping, ReadsNeverMoveAnything)
{
    // Half a second is many frames, so after the first step the next is still far off and a change
    // seen below could only come from reading.
    ZLV_TransitItems[kEngineNacelle2].TransitTime = 0.5f;
    start();
    ZLV_TransitItems[kEngineNacelle2].LoopEnabled = 1;
    host.runFrames(1);
    ASSERT_EQ(position(kEngineNacelle2), 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(position(kEngineNacelle2), 1);
    EXPECT_EQ(ZLV_TransitItems[kEngineNacelle2].TransitData, 1);
    EXPECT_EQ(ZLV_TransitItems[kEngineNacelle2].LoopEnabled, 1);
}

TEST_F(Stepping, UnknownModeTakesNoStep)
{
    ZLV_TransitItems[kSpareDoor1].TransitTime = 0.05f;
    start();
    // Position 10 leaves room on both sides, so a step either way would show. The two seconds run
    // below cover 40 intervals of 0.05 s.
    ZLV_TransitItems[kSpareDoor1].TransitData = 10;
    ZLV_TransitItems[kSpareDoor1].Mode = 2;
    ZLV_TransitItems[kSpareDoor1].LoopEnabled = 1;
    host.runSeconds(2);
    EXPECT_EQ(position(kSpareDoor1), 10);
}

TEST_F(Stepping, StartResetsPositionMotionAndToggleButNotTimeOrMode)
{
    // The position and both flags start out nonzero, so each reset is visible. Time and mode get
    // values that would be noticed if start() replaced them.
    ZLV_TransitItems[kTailstairs] = {55, 0.25f, 1, ZLV_ModeDown, 1};
    start();
    const TransitItem& it = ZLV_TransitItems[kTailstairs];
    EXPECT_EQ(it.TransitData, 0);
    EXPECT_EQ(it.LoopEnabled, 0);
    EXPECT_EQ(it.TransitToggle, 0);
    EXPECT_EQ(it.Mode, ZLV_ModeDown);
    // Times set before start() depend on this, as in the other tests here.
    EXPECT_EQ(it.TransitTime, 0.25f);
}

}  // namespace
