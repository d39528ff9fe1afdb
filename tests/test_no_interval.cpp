// A part with no interval never moves, through the built plug-in: its timer
// ends at its first call, 0.01 s after start, and a press or a command that
// comes before that call (an aircraft's own script may fire one as it loads)
// takes no step either, so the part does not stick one step out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"

namespace fs = std::filesystem;

namespace {

const unsigned char kF5 = 0x74;  // the simulator's virtual-key code for F5

struct NoIntervalCase {
    const char* name;
    const char* interval;  // the tail stairs' interval line, or none
    bool command;          // the first move is the open command, not the key
    friend void PrintTo(const NoIntervalCase& c, std::ostream* os) { *os << c.name; }
};

const NoIntervalCase kCases[] = {
    {"NoIntervalKeyPressAtStart", nullptr, false},
    {"IntervalZeroPressAtStart", "TAILSTAIRSTRANSITTIME = 0", false},
    {"IntervalNoNumberCommandAtStart", "TAILSTAIRSTRANSITTIME = fast", true},
    {"IntervalMinusZeroCommandAtStart", "TAILSTAIRSTRANSITTIME = -0.0", true},
};

class NoInterval : public ::testing::TestWithParam<NoIntervalCase> {};

TEST_P(NoInterval, APressBeforeTheFirstTimerCallLeavesThePartAt0)
{
    const NoIntervalCase& c = GetParam();
    zsim::Host host;
    const fs::path folder = setupFolderUnder(fs::path(host.root()));
    fs::create_directories(folder);
    std::ofstream(folder / "Zelvane.ini", std::ios::binary) << "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n"
                                                            << (c.interval ? c.interval : "") << "\n";
    std::string error;
    const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host.start(id), 1);

    // Before any frame: no timer has been called yet.
    if (c.command) {
        const XPLMCommandRef open = host.commands().find("tamrock/doors/tailstairs_open");
        ASSERT_NE(open, nullptr);
        ASSERT_EQ(host.commandPhase(open, xplm_CommandBegin), 1);
    } else {
        ASSERT_EQ(host.tap(kF5, 0).calls(), 1);
    }
    for (int second = 0; second < 5; ++second) {
        host.runSeconds(1);
        EXPECT_EQ(host.readInt("tamrock/doors/tailstairs_transit"), 0) << "after " << second + 1 << " s";
    }
    // A later press changes nothing either.
    host.tap(kF5, 0);
    host.runSeconds(2);
    EXPECT_EQ(host.readInt("tamrock/doors/tailstairs_transit"), 0);
    host.unload(id);
    EXPECT_TRUE(host.faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, NoInterval, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
