// The pilot's plug-in manager, with the built plug-in: disabled, it stays
// loaded and started, every part reads 0 to the aircraft and it is sent no
// messages; enabled again, every part reads where it stands, and it moves
// on as before.
#include <gtest/gtest.h>

#include <string>

#include "InstalledPlugin.h"
#include "PluginNames.h"
#include "sim/Host.h"

namespace {

const char* const kStairs = "tamrock/doors/tailstairs_transit";
const char* const kDoor = "tamrock/doors/boarding_door_transit";

class PluginAdmin : public ::testing::Test {
protected:
    PluginAdmin()
    {
        id = loadInstalledPlugin(host,
                                 "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.01\nBOARDINGDOORTRANSITTIME = 0.05\n");
        EXPECT_EQ(host.start(id), 1);
    }

    int read(const char* name) { return readPart(host, name); }
    void click(const std::string& command) { clickCommand(host, command); }

    zsim::Host host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_F(PluginAdmin, ADisabledPluginsPartsReadZeroUntilItIsEnabledAgain)
{
    click("tamrock/doors/tailstairs_open");
    host.runSeconds(5);
    click("tamrock/doors/boarding_door_open");
    host.runSeconds(1);
    const int door = read(kDoor);
    ASSERT_EQ(read(kStairs), 99);
    ASSERT_GT(door, 0);

    EXPECT_FALSE(host.disable(id));
    EXPECT_TRUE(host.plugins().find(id)->started);
    for (const std::string& name : kDatarefNames)
        EXPECT_EQ(read(name.c_str()), 0) << name;
    // Nothing reaches it: no message, no read.
    const std::uint64_t into = host.callsIntoPlugins();
    host.newFlight();
    read(kStairs);
    EXPECT_EQ(host.callsIntoPlugins(), into);

    // Its timers run on meanwhile (the host's guess), so the door is further.
    host.runSeconds(0.5);

    EXPECT_TRUE(host.enable(id));
    EXPECT_EQ(read(kStairs), 99);
    EXPECT_GT(read(kDoor), door);
    host.runSeconds(10);
    EXPECT_EQ(read(kDoor), 99);
    click("tamrock/doors/tailstairs_close");
    host.runSeconds(5);
    EXPECT_EQ(read(kStairs), 0);
    host.unload(id);
    EXPECT_TRUE(host.faults().empty());
}

}  // namespace
