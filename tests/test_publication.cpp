// The announcement of the nine dataref names to the dataref browsers, with
// the built plug-in in the simulated host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestPlugin.h"
#include "sim/Host.h"
#include "PluginNames.h"

namespace {

const std::vector<std::string>& kNames = kDatarefNames;

struct Browsers {
    const char* name;
    bool editor, tool;
    friend void PrintTo(const Browsers& b, std::ostream* os) { *os << b.name; }
};

class Publication : public ::testing::TestWithParam<Browsers> {};

// Returns the names in the order they arrived, checking each message's number and sender on the
// way. A browser that was not loaded gives an empty list, just like one that was told nothing.
std::vector<std::string> namesReceived(zsim::Host& host, const char* label, XPLMPluginID from)
{
    std::vector<std::string> names;
    XPLMPluginID standIn = host.plugins().findStandIn(label);
    if (standIn == XPLM_NO_PLUGIN_ID)
        return names;
    for (const zsim::ReceivedMessage& m : host.plugins().find(standIn)->received) {
        EXPECT_EQ(m.message, 0x01000000);
        // Reads through the plug-in's own pointer, so call this before the plug-in is unloaded.
        EXPECT_EQ(m.from, from);
        // The parameter still points at the same name long after sending.
        EXPECT_EQ(std::string(static_cast<const char*>(m.param)), m.text);
        names.push_back(m.text);
    }
    return names;
}

TEST_P(Publication, OneSecondAfterStartEachBrowserGetsTheNineNamesOnce)
{
    const Browsers& b = GetParam();
    zsim::HostOptions o;
    o.dataRefEditor = b.editor;
    o.dataRefTool = b.tool;
    zsim::Host host(o);
    std::string error;
    XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    host.start(id);

    // Every frame that begins before the second is up: nothing yet.
    while (host.loops().nextFrameTime() < 1.0)
        host.runFrames(1);
    EXPECT_TRUE(namesReceived(host, "DataRefEditor", id).empty());
    EXPECT_TRUE(namesReceived(host, "DataRefTool", id).empty());
    // The first frame after it: the names.
    host.runFrames(1);
    const std::vector<std::string> none;
    // Comparing whole lists also checks the order, and that no name is missing or doubled.
    EXPECT_EQ(namesReceived(host, "DataRefEditor", id), b.editor ? kNames : none);
    EXPECT_EQ(namesReceived(host, "DataRefTool", id), b.tool ? kNames : none);
    // A repeated announcement in this time would make the lists longer than nine names.
    host.runSeconds(30);
    EXPECT_EQ(namesReceived(host, "DataRefEditor", id), b.editor ? kNames : none);
    EXPECT_EQ(namesReceived(host, "DataRefTool", id), b.tool ? kNames : none);

    // Called once, never again: the publisher is the plug-in's first loop.
    const zsim::FlightLoop* publisher = nullptr;
    for (const zsim::FlightLoop& l : host.loops().all())
        if (l.owner == id && publisher == nullptr)
            publisher = &l;
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(publisher->calls, 1u);
    EXPECT_LT(publisher->nextFrame, 0);
}

const Browsers kBrowsers[] = {
    {"Both", true, true},
    {"DataRefEditorOnly", true, false},
    {"DataRefToolOnly", false, true},
    {"Neither", false, false},
};

INSTANTIATE_TEST_SUITE_P(Browsers, Publication, ::testing::ValuesIn(kBrowsers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublicationLate, ABrowserLoadedAfterTheFirstSecondIsNeverTold)
{
    zsim::HostOptions o;
    o.dataRefEditor = false;
    o.dataRefTool = false;
    zsim::Host host(o);
    std::string error;
    XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    host.start(id);
    // Past the one-second mark, so the publisher has already had its only call, with no browser
    // there.
    host.runSeconds(1.5);
    host.loadStandIn("DataRefEditor", zsim::kDataRefEditorSignature);
    host.runSeconds(30);
    EXPECT_TRUE(namesReceived(host, "DataRefEditor", id).empty());
}

TEST(PublicationLate, StopUnregistersThePublisherWhetherOrNotItRan)
{
    // 0.5 stops the plug-in before the announcement, 2.0 after it.
    for (double before : {0.5, 2.0}) {
        zsim::Host host;
        std::string error;
        XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
        ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        host.start(id);
        host.runSeconds(before);
        host.stop(id);
        EXPECT_EQ(host.registrationsOf(id).flightLoops, 0u) << before;
        // Takes the 0.5 case to 2.5 seconds, where a publisher left registered would have sent its
        // names.
        host.runSeconds(2);
        EXPECT_EQ(namesReceived(host, "DataRefEditor", id).size(), before < 1 ? 0u : 9u);
        host.unload(id);
        EXPECT_TRUE(host.faults().empty());
    }
}

}  // namespace
