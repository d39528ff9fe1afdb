// A new flight and a change of aircraft, as the simulator tells every
// plug-in of them, with the built plug-in installed globally: it stays
// loaded and started through both and ignores their messages, so a part
// stays where the pilot left it, a moving part goes on moving, and the
// close commands bring the parts home.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "InstalledPlugin.h"
#include "sim/Host.h"
#include "XPLMPlugin.h"

namespace {

const char* const kStairs = "tamrock/doors/tailstairs_transit";
const char* const kDoor = "tamrock/doors/boarding_door_transit";

struct Event {
    const char* name;
    void (zsim::Host::*send)();
    std::vector<int> messages;  // what the simulator sends, in order
    friend void PrintTo(const Event& e, std::ostream* os) { *os << e.name; }
};

class FlightEvent : public ::testing::TestWithParam<Event> {
protected:
    FlightEvent() : host(options())
    {
        id = loadInstalledPlugin(host,
                                 "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.01\nBOARDINGDOORTRANSITTIME = 0.05\n");
    }

    static zsim::HostOptions options()
    {
        zsim::HostOptions o;
        o.dataRefTool = false;  // DataRefEditor stays, to see what was sent
        return o;
    }

    int read(const char* name) { return readPart(host, name); }
    void click(const std::string& command) { clickCommand(host, command); }

    // The simulator's messages that reached DataRefEditor's stand-in.
    std::vector<int> sentByTheSimulator()
    {
        std::vector<int> got;
        for (const zsim::ReceivedMessage& m :
             host.plugins().find(host.plugins().findStandIn("DataRefEditor"))->received)
            if (m.from == XPLM_PLUGIN_XPLANE)
                got.push_back(m.message);
        return got;
    }

    zsim::Host host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_P(FlightEvent, LeavesEveryPartWhereThePilotLeftIt)
{
    const Event& e = GetParam();
    ASSERT_EQ(host.start(id), 1);
    click("tamrock/doors/tailstairs_open");
    host.runSeconds(5);
    ASSERT_EQ(read(kStairs), 99);
    click("tamrock/doors/boarding_door_open");
    host.runSeconds(1);
    const int doorBefore = read(kDoor);
    ASSERT_GT(doorBefore, 0);
    ASSERT_LT(doorBefore, 99);

    const zsim::Registrations registered = host.registrationsOf(id);
    const std::string log = host.log().text();
    const std::size_t calls = host.calls().size();
    const std::uint64_t into = host.callsIntoPlugins();
    (host.*e.send)();

    // Every message reached the plug-in, and it did nothing with them.
    EXPECT_EQ(sentByTheSimulator(), e.messages);
    EXPECT_EQ(host.callsIntoPlugins(), into + e.messages.size());
    EXPECT_EQ(host.calls().size(), calls);
    EXPECT_EQ(host.log().text(), log);
    const zsim::Registrations now = host.registrationsOf(id);
    EXPECT_EQ(now.flightLoops, registered.flightLoops);
    EXPECT_EQ(now.datarefs, registered.datarefs);
    EXPECT_EQ(now.commandHandlers, registered.commandHandlers);
    EXPECT_EQ(now.menuItems, registered.menuItems);
    EXPECT_EQ(read(kStairs), 99);
    EXPECT_EQ(read(kDoor), doorBefore);

    // The door goes on to the far end; the stairs stay out.
    host.runSeconds(10);
    EXPECT_EQ(read(kDoor), 99);
    EXPECT_EQ(read(kStairs), 99);

    // The close commands bring them home.
    click("tamrock/doors/tailstairs_close");
    click("tamrock/doors/boarding_door_close");
    host.runSeconds(10);
    EXPECT_EQ(read(kStairs), 0);
    EXPECT_EQ(read(kDoor), 0);
    EXPECT_TRUE(host.faults().empty());
}

const Event kEvents[] = {
    {"NewFlight", &zsim::Host::newFlight, {XPLM_MSG_PLANE_LOADED, XPLM_MSG_AIRPORT_LOADED}},
    {"OtherAircraft",
     &zsim::Host::changeAircraft,
     {XPLM_MSG_PLANE_UNLOADED, XPLM_MSG_PLANE_LOADED, XPLM_MSG_AIRPORT_LOADED}},
};

INSTANTIATE_TEST_SUITE_P(Events, FlightEvent, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// The aircraft loaded or unloaded is named by its index in the parameter:
// 0, the pilot's own.
TEST(FlightMessages, NameThePilotsAircraftByIndexZero)
{
    zsim::Host host;
    host.changeAircraft();
    const zsim::PluginEntry* editor = host.plugins().find(host.plugins().findStandIn("DataRefEditor"));
    ASSERT_EQ(editor->received.size(), 3u);
    for (const zsim::ReceivedMessage& m : editor->received) {
        EXPECT_EQ(m.from, XPLM_PLUGIN_XPLANE);
        if (m.message != XPLM_MSG_AIRPORT_LOADED) {
            EXPECT_EQ(reinterpret_cast<std::intptr_t>(m.param), XPLM_USER_AIRCRAFT);
        }
    }
}

}  // namespace
