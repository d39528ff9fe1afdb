// Soak drill: a whole simulated day at 60 frames a second, with a pilot
// pressing the keys of random parts at random times. Every frame, every
// dataref is checked against what a pilot is promised:
//   - it reads 0 to 99;
//   - a part moves only after a press of its key, one unit a step, its
//     steps one timer period apart, and turns round only on a press;
//   - a moving part comes to rest only at an end;
//   - a run from one end to the other without a press on the way takes 99
//     steps.
// The day runs in simulated time, frame by frame straight through the host,
// and reads go straight to the accessors, so it stays quick even under the
// sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "DrillHost.h"

namespace {

using zsim::PluginHeap;

const int kFps = 60;
const std::int64_t kDay = 24LL * 3600 * kFps;
const std::int64_t kLongAgo = std::numeric_limits<std::int32_t>::min();

// Per part: step interval, key and modifiers. The intervals are far from
// whole numbers of frames, so each timer period is plain.
struct PartSetup {
    const char* stem;
    double interval;
    const char* key;
    const char* modifiers;
};

const PartSetup kParts[] = {
    {"TAILSTAIRS", 0.005, "F1", ""},
    {"CARGOBAYDOOR", 0.01, "F2", "SHIFT"},
    {"BOARDINGDOOR", 0.02, "F3", ""},
    {"CABINCARGOBOARDINGDOOR", 0.03, "F4", "CONTROL"},
    {"ENGINENACELLE1", 0.045, "F5", "SHIFT+CONTROL"},
    {"ENGINENACELLE2", 0.06, "F6", ""},
    {"SPAREDOOR1", 0.075, "F7", "ALT"},
    {"SPAREDOOR2", 0.11, "F8", ""},
    {"SPAREDOOR3", 0.19, "F9", "SHIFT"},
};

std::string soakSetup()
{
    std::string text = "[CONFIG]\n";
    for (const PartSetup& p : kParts) {
        char line[128];
        std::snprintf(line, sizeof line, "%sTRANSITTIME = %g\n", p.stem, p.interval);
        text += line;
        text += std::string(p.stem) + "HOTKEY = " + p.key + "\n";
        text += std::string(p.stem) + "HOTKEYMODIFIERS = " + p.modifiers + "\n";
    }
    return text;
}

// What one part has been seen doing.
class PartWatch {
public:
    explicit PartWatch(double interval)
        // A timer comes due at the first frame at or after its time.
        : period_(std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(interval * kFps - 1e-3))))
    {}

    void pressed(std::int64_t frame)
    {
        lastPress_ = frame;
        if (moving_)
            runPressed_ = true;
    }

    // The part reads `v` after frame `frame` ran.
    ::testing::AssertionResult frame(std::int64_t frame, int v)
    {
        if (v < 0 || v > 99)
            return ::testing::AssertionFailure() << "reads " << v;
        const bool pressedLately = frame - lastPress_ <= period_;
        if (v != value_) {
            const int direction = v - value_;
            if (direction != 1 && direction != -1)
                return ::testing::AssertionFailure() << "jumps from " << value_ << " to " << v;
            if (!moving_) {
                if (!pressedLately)
                    return ::testing::AssertionFailure() << "moves from " << value_ << " unpressed";
                moving_ = true;
                runFrom_ = value_;
                runSteps_ = 0;
                runPressed_ = false;
                runFirstStep_ = frame;
            } else {
                if (frame - lastStep_ != period_)
                    return ::testing::AssertionFailure()
                           << "steps " << frame - lastStep_ << " frames apart, not " << period_;
                if (direction != direction_ && !pressedLately)
                    return ::testing::AssertionFailure() << "turns round at " << v << " unpressed";
            }
            ++runSteps_;
            lastStep_ = frame;
            direction_ = direction;
            value_ = v;
        } else if (moving_ && frame - lastStep_ >= period_) {
            // Its timer came round without a step: it is at rest.
            moving_ = false;
            if (v != 0 && v != 99)
                return ::testing::AssertionFailure() << "comes to rest at " << v;
            if (!runPressed_ && runFrom_ == 99 - v) {
                if (runSteps_ != 99)
                    return ::testing::AssertionFailure()
                           << "runs from " << runFrom_ << " to " << v << " in " << runSteps_ << " steps";
                if (lastStep_ - runFirstStep_ != 98 * period_)
                    return ::testing::AssertionFailure()
                           << "takes " << lastStep_ - runFirstStep_ << " frames for a full run";
                ++fullRuns_;
            }
        }
        return ::testing::AssertionSuccess();
    }

    int fullRuns() const { return fullRuns_; }

private:
    std::int64_t period_;
    int value_ = 0;
    bool moving_ = false;
    int direction_ = 0;
    std::int64_t lastStep_ = kLongAgo;
    std::int64_t lastPress_ = kLongAgo;
    int runFrom_ = 0;
    int runSteps_ = 0;
    bool runPressed_ = false;
    std::int64_t runFirstStep_ = 0;
    int fullRuns_ = 0;
};

TEST(SoakDrill, ADayOfRandomPressesKeepsEveryPartInItsBounds)
{
    if (drill::kCountsHeap) {
        ASSERT_TRUE(PluginHeap::counting());
    }
    std::mt19937 random(drill::drillSeed("soak drill"));
    zsim::HostOptions o;
    o.fps = kFps;
    // Whole frames, so that each timer period is a count of frames.
    o.frames = zsim::FrameTiming::Exact;
    zsim::Host host(o);
    drill::writeSetup(host, soakSetup());
    const XPLMPluginID id = drill::loadPlugin(host);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID);
    ASSERT_EQ(host.start(id), 1);
    ASSERT_EQ(host.log().lines().back(), "Zelvane - parsing successful");

    const std::vector<drill::Reader> read = drill::readers(host, id);
    const std::vector<drill::Binding> keys = drill::bindings(host, id);
    ASSERT_EQ(read.size(), 9u);
    ASSERT_EQ(keys.size(), 9u);
    std::vector<PartWatch> watch;
    for (const PartSetup& p : kParts)
        watch.emplace_back(p.interval);

    // On average a press every five seconds, now and then two at once.
    std::uniform_int_distribution<std::int64_t> gap(0, 10 * kFps);
    std::uniform_int_distribution<std::size_t> anyKey(0, keys.size() - 1);
    std::int64_t nextPress = gap(random);
    int presses = 0;
    PluginHeap::reset();
    while (host.loops().frame() < kDay) {
        const std::int64_t now = host.loops().frame();
        while (now == nextPress) {
            const drill::Binding& k = keys[anyKey(random)];
            ASSERT_EQ(drill::press(host, k), 1);
            watch[static_cast<std::size_t>(k.item)].pressed(now);
            ++presses;
            nextPress += gap(random);
        }
        host.runFrames(1);
        for (std::size_t i = 0; i < read.size(); ++i)
            ASSERT_TRUE(watch[i].frame(now + 1, read[i]())) << read[i].name << " at " << host.now() << " s";
    }
    EXPECT_DOUBLE_EQ(host.now(), 24.0 * 3600);
    if (drill::kCountsHeap) {
        EXPECT_EQ(PluginHeap::counts().allocations, 0u) << "heap taken during the day";
    }

    // The day must have seen every part make full runs, or the checks on
    // them never ran.
    for (std::size_t i = 0; i < watch.size(); ++i)
        EXPECT_GT(watch[i].fullRuns(), 0) << read[i].name;
    std::cout << "soak drill: " << presses << " presses in 24 simulated hours\n";

    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}

}  // namespace
