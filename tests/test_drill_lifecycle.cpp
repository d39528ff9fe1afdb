// Lifecycle drill: a thousand rounds of start, a few seconds of a pilot at
// the keys, a reload of the setup file from the plug-in's menu, and stop, all
// in one loaded library, the way a long session of aircraft reloads goes;
// then the library is unloaded. Every start must put its registrations up in
// its order, every stop take down everything its start put up in reverse,
// and nothing may be called once the library is gone.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "CallOrder.h"
#include "DrillHost.h"

namespace {

using zsim::PluginHeap;

const int kRounds = 1000;
const int kFramesARound = 3 * 60;  // three seconds at 60 frames a second

TEST(LifecycleDrill, AThousandRoundsInOneLoadedLibraryLeaveNothingBehind)
{
    if (drill::kCountsHeap) {
        ASSERT_TRUE(PluginHeap::counting());
    }
    std::mt19937 random(drill::drillSeed("lifecycle drill"));
    zsim::Host host;  // with the DataRefEditor and DataRefTool stand-ins
    drill::writeSetup(host, drill::readText(ZLV_SAMPLE_SETUP));
    const XPLMPluginID id = drill::loadPlugin(host);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID);
    zsim::PluginEntry* editor =
        host.plugins().find(host.plugins().findBySignature(zsim::kDataRefEditorSignature));
    ASSERT_NE(editor, nullptr);

    std::uniform_int_distribution<int> pressEvery(1, 40);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PluginHeap::reset();
        host.clearCalls();
        ASSERT_EQ(host.start(id), 1);
        if (drill::kStartUpHeapIsThePluginsAlone) {
            ASSERT_EQ(PluginHeap::counts().allocations, 0u);
            ASSERT_EQ(PluginHeap::counts().outstanding(), 0);
        }

        ASSERT_NO_FATAL_FAILURE(order::expectStartOrder(order::callsOf(host, id)));

        const zsim::Registrations up = host.registrationsOf(id);
        ASSERT_EQ(up.datarefs, 9u);
        ASSERT_EQ(up.flightLoops, 10u);
        ASSERT_EQ(up.hotkeys, 9u);
        ASSERT_EQ(up.commandHandlers, 28u);
        ASSERT_EQ(up.menus, 1u);
        ASSERT_EQ(up.menuItems, 1u);
        // Each name once among everything the host publishes.
        std::map<std::string, int> names;
        for (const zsim::Dataref* d : host.datarefs().live())
            ++names[d->name];
        for (const auto& [name, times] : names)
            ASSERT_EQ(times, 1) << name;

        const std::vector<drill::Reader> read = drill::readers(host, id);
        const std::vector<drill::Binding> keys = drill::bindings(host, id);
        ASSERT_EQ(keys.size(), 9u);
        const std::size_t announced = editor->received.size();
        PluginHeap::reset();
        int nextPress = pressEvery(random);
        for (int frame = 0; frame < kFramesARound; ++frame) {
            if (frame == nextPress) {
                const drill::Binding& k = keys[random() % keys.size()];
                ASSERT_EQ(drill::press(host, k), 1);
                nextPress += pressEvery(random);
            }
            host.runFrames(1);
            for (const drill::Reader& r : read) {
                const int v = r();
                ASSERT_TRUE(v >= 0 && v <= 99) << r.name << " reads " << v;
            }
        }
        if (drill::kCountsHeap) {
            ASSERT_EQ(PluginHeap::counts().allocations, 0u);
        }
        // The announcement runs once a start.
        ASSERT_EQ(editor->received.size(), announced + 9);

        // A reload takes no heap, as start-up takes none; the parts stay
        // where they are.
        std::vector<int> before;
        for (const drill::Reader& r : read)
            before.push_back(r());
        std::string error;
        ASSERT_TRUE(host.click("Plugins/Zelvane/Reload Zelvane.ini", error)) << error;
        if (drill::kStartUpHeapIsThePluginsAlone) {
            ASSERT_EQ(PluginHeap::counts().allocations, 0u);
            ASSERT_EQ(PluginHeap::counts().outstanding(), 0);
        }
        for (std::size_t i = 0; i < read.size(); ++i)
            ASSERT_EQ(read[i](), before[i]) << read[i].name;
        ASSERT_EQ(drill::bindings(host, id).size(), 9u);

        PluginHeap::reset();
        host.clearCalls();
        host.stop(id);
        if (drill::kCountsHeap) {
            ASSERT_EQ(PluginHeap::counts().allocations, 0u);
        }
        ASSERT_NO_FATAL_FAILURE(order::expectStopOrder(order::callsOf(host, id)));
        const zsim::Registrations down = host.registrationsOf(id);
        ASSERT_EQ(down.total(), 0u) << down.datarefs << " datarefs, " << down.flightLoops << " flight loops, "
                                    << down.hotkeys << " hotkeys, " << down.commandHandlers
                                    << " command handlers, " << down.menus << " menus, " << down.menuItems
                                    << " menu items left";
    }

    // Unloaded, the library is gone from the process, so any call the host
    // still made into it would crash the drill.
    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    EXPECT_FALSE(drill::pluginStillLoaded()) << "the plug-in library is still loaded";
    for (const zsim::FlightLoop& l : host.loops().all())
        EXPECT_FALSE(l.owner == id && l.fn != nullptr && !l.dead);
    EXPECT_TRUE(host.hotkeys().liveOf(id).empty());
    EXPECT_TRUE(host.datarefs().liveOf(id).empty());
    host.runSeconds(5);
    for (int key = 0; key < 256; ++key)
        for (XPLMKeyFlags flags : {0, 1, 2, 4, 5, 7})
            ASSERT_EQ(host.tap(static_cast<unsigned char>(key), flags).calls(), 0);
    for (const char* name : {"tamrock/doors/tailstairs_transit", "tamrock/doors/sparedoor3_transit"})
        EXPECT_FALSE(host.readInt(name).has_value()) << name;
    // No name registered twice, nothing released that was not registered.
    EXPECT_TRUE(drill::hostNotes(host).empty()) << drill::hostNotes(host).front();
}

}  // namespace
