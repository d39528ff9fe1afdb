// The plug-in takes nothing from the heap in its callbacks. The host counts
// what plug-in code allocates (PluginHeap); first that the count sees what a
// plug-in takes and not what the host takes on its behalf, then that the
// built plug-in's count stays at zero everywhere, start-up included: the
// setup file is read through a buffer of the plug-in's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "DrillHost.h"

namespace {

using zsim::PluginHeap;

// Blocks stored here have escaped, so the compiler cannot leave out the
// allocations that made them.
void* volatile gEscaped;

TEST(PluginHeap, CountsOnlyInsidePluginCode)
{
    ASSERT_TRUE(PluginHeap::counting()) << "the counting allocator is not linked in";
    PluginHeap::reset();
    auto outside = std::make_unique<int[]>(100);
    gEscaped = outside.get();
    EXPECT_EQ(PluginHeap::counts().allocations, 0u);
    {
        PluginHeap::PluginCode inPlugin;
        auto inside = std::make_unique<int[]>(10);
        gEscaped = inside.get();
        void* block = std::malloc(7);
        gEscaped = block;
        {
            PluginHeap::HostCode serving;
            auto hosts = std::make_unique<int[]>(10);
            gEscaped = hosts.get();
        }
        std::free(block);
        EXPECT_EQ(PluginHeap::counts().allocations, 2u);
        EXPECT_EQ(PluginHeap::counts().bytes, 10 * sizeof(int) + 7);
        EXPECT_EQ(PluginHeap::counts().outstanding(), 1);
    }
    EXPECT_EQ(PluginHeap::counts().releases, 2u);
    EXPECT_EQ(PluginHeap::counts().outstanding(), 0);
}

TEST(PluginHeap, PutsAPluginsOwnAllocationsOnItsAccountAndTheHostsOnNobodys)
{
    ASSERT_TRUE(PluginHeap::counting());
    zsim::HostOptions o;
    o.dataRefEditor = o.dataRefTool = false;
    zsim::Host host(o);
    std::string error;
    const XPLMPluginID id = host.load(ZLV_ALLOCATING_PLUGIN_PATH, error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;

    // Start-up takes 100 bytes itself; the host copies a long log line and
    // keeps a flight loop for it, which is not the plug-in's heap.
    PluginHeap::reset();
    ASSERT_EQ(host.start(id), 1);
    EXPECT_NE(host.log().text().find("long enough"), std::string::npos);
    EXPECT_EQ(PluginHeap::counts().allocations, 1u);
    EXPECT_EQ(PluginHeap::counts().bytes, 100u);

    PluginHeap::reset();
    host.runFrames(5);
    EXPECT_EQ(PluginHeap::counts().allocations, 5u);
    EXPECT_EQ(PluginHeap::counts().bytes, 5 * 24u);
    EXPECT_EQ(PluginHeap::counts().outstanding(), 5);

    PluginHeap::reset();
    host.stop(id);
    EXPECT_EQ(PluginHeap::counts().allocations, 0u);
    EXPECT_EQ(PluginHeap::counts().releases, 6u);
    host.unload(id);
    EXPECT_TRUE(host.faults().empty());
}

TEST(PluginHeapUse, NoCallbackTakesHeap)
{
    ASSERT_TRUE(PluginHeap::counting());
    zsim::Host host;  // with the DataRefEditor and DataRefTool stand-ins
    drill::writeSetup(host, drill::readText(ZLV_SAMPLE_SETUP));
    const XPLMPluginID id = drill::loadPlugin(host);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID);

    auto expectNoHeap = [](const char* what) {
        const PluginHeap::Counts c = PluginHeap::counts();
        EXPECT_EQ(c.allocations, 0u) << what << ": " << c.bytes << " bytes";
        EXPECT_EQ(c.releases, 0u) << what;
        PluginHeap::reset();
    };

    PluginHeap::reset();
    ASSERT_EQ(host.start(id), 1);
    const PluginHeap::Counts start = PluginHeap::counts();
    if (drill::kStartUpHeapIsThePluginsAlone) {
        // The setup file is read through the plug-in's own buffer, not a
        // C library stream.
        EXPECT_EQ(start.allocations, 0u) << "start-up takes heap: " << start.bytes << " bytes";
        EXPECT_EQ(start.outstanding(), 0) << "start-up keeps heap it took";
    }
    PluginHeap::reset();

    const std::vector<drill::Binding> keys = drill::bindings(host, id);
    ASSERT_EQ(keys.size(), 9u);
    for (const drill::Binding& k : keys)
        drill::press(host, k);
    expectNoHeap("hotkey presses");

    host.runSeconds(0.5);
    expectNoHeap("stepping");
    host.runSeconds(1.0);  // the announcement comes one second after start
    expectNoHeap("stepping and the dataref announcement");
    const zsim::PluginEntry* editor =
        host.plugins().find(host.plugins().findBySignature(zsim::kDataRefEditorSignature));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->received.size(), 9u);

    for (const drill::Reader& read : drill::readers(host, id))
        EXPECT_GT(read(), 0) << read.name;
    expectNoHeap("dataref reads");

    for (int message : {0, 101, 102, 0x01000000})
        host.sendMessage(XPLM_PLUGIN_XPLANE, id, message, nullptr);
    expectNoHeap("messages");

    host.stop(id);
    expectNoHeap("stop");
    host.unload(id);
    EXPECT_TRUE(host.faults().empty());
}

}  // namespace
