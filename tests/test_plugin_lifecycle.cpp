// The built plug-in library loaded into the simulated host, as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "PluginNames.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#if !defined(_WIN32)
#include "sim/MachOLoader.h"
#endif
#include "RunProgram.h"

namespace {

// The order is part of what the tests check: position i is matched to the i-th registered dataref,
// and i / 3 to the i-th command.
const std::vector<std::string>& kDatarefs = kDatarefNames;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { load(60); }

    void load(int fps)
    {
        zsim::HostOptions o;
        o.fps = fps;
        host = std::make_unique<zsim::Host>(o);
        std::string error;
        id = host->load(zlvtest::pluginPath(), error);
        ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    }

    // Dereferences what find returns, so id must be one the current host knows. Looking it up on
    // each call shows the entry as it is after the latest start.
    const zsim::PluginEntry& plugin() { return *host->plugins().find(id); }

    std::unique_ptr<zsim::Host> host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_F(Lifecycle, StartReportsIdentity)
{
    EXPECT_EQ(host->start(id), 1);
    EXPECT_EQ(plugin().name, "Zelvane");
    EXPECT_EQ(plugin().signature, "tamrock.projects.zelvane");
    EXPECT_FALSE(plugin().description.empty());
    EXPECT_TRUE(plugin().enabled);
    EXPECT_EQ(host->plugins().findBySignature("tamrock.projects.zelvane"), id);
}

TEST_F(Lifecycle, PublishesNineReadOnlyIntegerDatarefsAtZero)
{
    host->start(id);
    // Nine datarefs, the publisher and nine stepping loops, and with no
    // setup file no hotkeys.
    const zsim::Registrations r = host->registrationsOf(id);
    EXPECT_EQ(r.datarefs, 9u);
    EXPECT_EQ(r.flightLoops, 10u);
    EXPECT_EQ(r.hotkeys, 0u);
    std::vector<const zsim::Dataref*> refs = host->datarefs().liveOf(id);
    ASSERT_EQ(refs.size(), 9u);
    // One index walks both lists, so this checks the order of registration as well as the names.
    for (std::size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(refs[i]->name, kDatarefs[i]);
        // 1 is xplmType_Int alone; a dataref offering a second type would have another bit set and
        // fail.
        EXPECT_EQ(refs[i]->types, 1);
        EXPECT_FALSE(refs[i]->writable);
        EXPECT_EQ(refs[i]->writeInt, nullptr);
        // readInt can come back without a value, which does not equal 0, so an unreadable dataref
        // fails here too.
        EXPECT_EQ(host->readInt(kDatarefs[i]), 0);
    }
    host->runSeconds(5);
    for (const std::string& name : kDatarefs)
        EXPECT_EQ(host->readInt(name), 0) << name;
}

// Three commands a part, in item order, named after its dataref and
// described for the joystick settings screen; then the setup file's reload.
TEST_F(Lifecycle, OffersThreeCommandsAPartEachWithOneHandler)
{
    const char* const parts[] = {
        "the tail stairs",  "the cargo bay door", "the boarding door", "the cabin cargo/boarding door",
        "engine nacelle 1", "engine nacelle 2",   "spare door 1",      "spare door 2",
        "spare door 3",
    };
    const char* const actions[][2] = {{"toggle", "Toggle"}, {"open", "Open"}, {"close", "Close"}};
    host->start(id);
    // A copy of the host's list, so taking the last command off below changes nothing in the host.
    // The 28 are nine parts times three actions, plus the reload.
    std::vector<zsim::Command> commands = host->commands().all();
    ASSERT_EQ(commands.size(), 28u);
    const zsim::Command reload = commands.back();
    commands.pop_back();
    EXPECT_EQ(reload.name, "tamrock/doors/reload_setup");
    EXPECT_EQ(reload.description, "Reload Zelvane.ini");
    ASSERT_EQ(reload.handlers.size(), 1u);
    EXPECT_EQ(reload.handlers[0].owner, id);
    // i / 3 picks the part and i % 3 the action: i = 4 gives part 1 and action 1, so "Open the
    // cargo bay door" is expected.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string dataref = kDatarefs[i / 3];
        // Drops the ending "_transit", so tamrock/doors/tailstairs_transit becomes
        // tamrock/doors/tailstairs, to which "_open" and the like are added.
        const std::string stem = dataref.substr(0, dataref.size() - std::string("_transit").size());
        EXPECT_EQ(commands[i].name, stem + "_" + actions[i % 3][0]);
        EXPECT_EQ(commands[i].description, std::string(actions[i % 3][1]) + " " + parts[i / 3]);
        ASSERT_EQ(commands[i].handlers.size(), 1u) << commands[i].name;
        EXPECT_EQ(commands[i].handlers[0].owner, id);
        EXPECT_TRUE(commands[i].handlers[0].before);
    }
    // Spelled out in full, so that a slip in the names computed above cannot hide a wrong name or
    // description.
    EXPECT_EQ(commands.front().description, "Toggle the tail stairs");
    EXPECT_EQ(commands[1].name, "tamrock/doors/tailstairs_open");
    EXPECT_EQ(commands[2].description, "Close the tail stairs");
    EXPECT_EQ(commands.back().name, "tamrock/doors/sparedoor3_close");
    EXPECT_EQ(host->registrationsOf(id).commandHandlers, 28u);
}

TEST_F(Lifecycle, ItemCallbacksAreFirstCalledAfterTenMilliseconds)
{
    // Replaces the 60 fps host from SetUp, whose frames of about 16.7 ms are too coarse to tell 9
    // ms from 10.
    load(1000);  // one frame a millisecond
    host->start(id);
    // Counts the plug-in's flight loops that have run at least once, not the number of calls they
    // had.
    auto itemLoopCalls = [&] {
        std::size_t called = 0;
        for (const zsim::FlightLoop& l : host->loops().all())
            called += (l.owner == id && l.calls > 0);
        return called;
    };
    host->runFrames(9);
    EXPECT_EQ(itemLoopCalls(), 0u);
    host->runFrames(1);
    // At least nine, because the publisher's loop is counted as well once it has run.
    EXPECT_GE(itemLoopCalls(), 9u);
}

TEST_F(Lifecycle, MessagesFromAnySenderChangeNothing)
{
    host->start(id);
    const zsim::Registrations before = host->registrationsOf(id);
    const std::string log = host->log().text();
    // The simulator, the plug-in itself, no plug-in, the DataRefEditor and an arbitrary number.
    const XPLMPluginID senders[] = {XPLM_PLUGIN_XPLANE, id, XPLM_NO_PLUGIN_ID,
                                    host->plugins().findBySignature(zsim::kDataRefEditorSignature), 12345};
    const int messages[] = {0, 101, 102, 103, 104, 105, 106, 0x01000000, 0x7fffffff, -1};
    int param = 7;
    // Five senders, ten messages and two forms of parameter make 100 messages; the null ones would
    // show a handler that reads its parameter unasked.
    for (XPLMPluginID from : senders)
        for (int message : messages) {
            host->sendMessage(from, id, message, &param);
            host->sendMessage(from, id, message, nullptr);
        }
    // Gives the flight loops time to act on anything a message might have left for later.
    host->runSeconds(2);
    EXPECT_EQ(host->registrationsOf(id).total(), before.total());
    EXPECT_EQ(host->log().text(), log);
    for (const std::string& name : kDatarefs)
        EXPECT_EQ(host->readInt(name), 0) << name;
}

TEST_F(Lifecycle, StopLeavesNothingRegisteredAndRestartWorks)
{
    host->start(id);
    host->runSeconds(2);
    host->stop(id);
    EXPECT_EQ(host->registrationsOf(id).total(), 0u);
    EXPECT_EQ(host->datarefs().find(kDatarefs[0]), nullptr);

    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->datarefs().liveOf(id).size(), 9u);
    EXPECT_EQ(host->readInt(kDatarefs[8]), 0);
    host->runSeconds(1);
    // Unloaded while still started, unlike the explicit stop above, so this way out must leave
    // nothing behind either.
    host->unload(id);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
    // Neither a name registered twice nor a release of something unknown.
    EXPECT_EQ(host->log().text().find("zelvane-sim:"), std::string::npos) << host->log().text();
}

TEST_F(Lifecycle, UnloadReportsWhatALeakyPluginLeavesAndNeverCallsIt)
{
    std::string error;
    XPLMPluginID leaky = host->load(ZLV_LEAKY_PLUGIN_PATH, error);
    ASSERT_NE(leaky, XPLM_NO_PLUGIN_ID) << error;
    host->start(leaky);
    host->runFrames(3);
    host->unload(leaky);
    EXPECT_EQ(host->faults().size(), 6u);
    for (const char* fault : {"handler of command test/leaky still registered after L was unloaded",
                              "menu \"Leaky\" still there after L was unloaded",
                              "item \"Leaky\" of menu \"Plugins\" still there after L was unloaded"})
        EXPECT_NE(std::find(host->faults().begin(), host->faults().end(), fault), host->faults().end())
            << fault;
    std::string why;
    EXPECT_FALSE(host->click("Plugins/Leaky/Leak", why));
    EXPECT_EQ(host->tap('A', 0).calls(), 0);
    EXPECT_EQ(host->holdCommand(host->commands().find("test/leaky"), 3), 0);
    EXPECT_FALSE(host->readInt("test/leaky").has_value());
    host->runFrames(3);  // would crash if the unloaded loop were called
}

// A reload is a fresh load of the same file under the same id: what the
// last load left registered is reported then, its storage starts anew (the
// leaky plug-in's count of calls is back at 0) and it has no feature on.
TEST_F(Lifecycle, AReloadLoadsTheFileAfreshUnderTheSameId)
{
    std::string error;
    XPLMPluginID leaky = host->load(ZLV_LEAKY_PLUGIN_PATH, error);
    ASSERT_NE(leaky, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host->start(leaky), 1);
    host->runFrames(3);
    ASSERT_EQ(host->readInt("test/leaky"), 3);
    host->stop(leaky);
    // Stopping alone reports nothing; the leftovers become faults when the library is unloaded,
    // which the reload does.
    ASSERT_TRUE(host->faults().empty()) << host->faults().front();

    ASSERT_TRUE(host->reload(leaky, error)) << error;
    EXPECT_EQ(host->faults().size(), 6u);
    EXPECT_TRUE(host->plugins().find(leaky)->loaded);
    ASSERT_EQ(host->start(leaky), 1);
    EXPECT_EQ(host->readInt("test/leaky"), 0);
    host->runFrames(2);
    EXPECT_EQ(host->readInt("test/leaky"), 2);
    host->unload(leaky);
    // Six faults from the reload and six more from this unload, since the second load leaked the
    // same things.
    EXPECT_EQ(host->faults().size(), 12u);

    // A fresh load has no feature on, whatever the last one took (the
    // 32-bit Mac form takes none itself, so it is set here).
    ASSERT_EQ(host->start(id), 1);
    host->stop(id);
    // Set after the stop and right before the reload, so only the reload can be what turns it off.
    ASSERT_TRUE(host->features().enable(id, zsim::kNativePathsFeature, true));
    ASSERT_TRUE(host->reload(id, error)) << error;
    EXPECT_FALSE(host->features().enabled(id, zsim::kNativePathsFeature));
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->datarefs().liveOf(id).size(), 9u);
    host->unload(id);
    // Still twelve: the fixture's own plug-in adds no fault through its stop, reload and unload.
    EXPECT_EQ(host->faults().size(), 12u);
}

// Signatures are unique: a second copy of the plug-in (an aircraft's own
// beside the global install, say) is refused at its start, stopped and
// unloaded; the first runs on.
TEST_F(Lifecycle, ASecondPluginWithTheSameSignatureIsRefused)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(host->root()) / "Aircraft" / "plugins" / "Zelvane";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(zlvtest::pluginPath()).filename();
    fs::copy_file(zlvtest::pluginPath(), copy);
    std::string error;
    const XPLMPluginID second = host->load(copy.u8string(), error);
    ASSERT_NE(second, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->start(second), 0);
    EXPECT_FALSE(host->plugins().find(second)->loaded);
    EXPECT_FALSE(host->plugins().find(second)->enabled);
    EXPECT_EQ(host->registrationsOf(second).total(), 0u);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
    EXPECT_NE(host->log().text().find("zelvane-sim: " + copy.u8string() +
                                      " has the signature \"tamrock.projects.zelvane\" of "),
              std::string::npos)
        << host->log().text();
    EXPECT_EQ(host->plugins().findBySignature("tamrock.projects.zelvane"), id);
    EXPECT_TRUE(plugin().enabled);
    EXPECT_EQ(host->datarefs().liveOf(id).size(), 9u);
}

TEST_F(Lifecycle, OnlyAPluginFromAFileIsLoadedAgain)
{
    std::string error;
    XPLMPluginID linked = host->loadLinked({}, "linked");
    EXPECT_FALSE(host->reload(linked, error));
    EXPECT_EQ(error, "only a plug-in loaded from a file can be loaded again");
    XPLMPluginID standIn = host->plugins().findStandIn("DataRefEditor");
    ASSERT_NE(standIn, XPLM_NO_PLUGIN_ID);
    EXPECT_FALSE(host->reload(standIn, error));
    EXPECT_TRUE(host->plugins().find(standIn)->loaded);
}

#if !defined(_WIN32)
const std::set<std::string> kEntryPoints = {"XPluginStart", "XPluginStop", "XPluginEnable", "XPluginDisable",
                                            "XPluginReceiveMessage"};
#endif

#if !defined(_WIN32)
// The dynamic symbols a Linux plug-in defines, as nm reads them; for a Mac
// file, the export trie of the slice this host loads, as the host's loader
// reads it. (The Windows build reads its DLL's tables with objdump instead.)
TEST(PluginLibrary, ExportsOnlyTheFiveEntryPoints)
{
    std::set<std::string> names;
    if (zlvtest::pluginIsMachO()) {
        std::string error;
        std::unique_ptr<zsim::MachOImage> image = zsim::MachOImage::load(zlvtest::pluginPath(), error);
        ASSERT_TRUE(image) << error;
        for (const auto& e : image->exports())
            names.insert(e.first.substr(e.first.rfind('_', 0) == 0 ? 1 : 0));
    } else {
        const std::string command = "nm -D --defined-only " + quoted(zlvtest::pluginPath());
        std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(nm);
        char line[512];
        while (fgets(line, sizeof line, nm.get())) {
            std::string l(line);
            std::string name = l.substr(l.find_last_of(' ') + 1);
            name.erase(name.find_last_not_of("\n\r") + 1);
            names.insert(name);
        }
    }
    EXPECT_EQ(names, kEntryPoints);
}
#endif

#if !defined(_WIN32)
// A file gone since the last load cannot be loaded again; the plug-in is
// then unloaded, with the loader's reason. (Windows keeps a loaded DLL's
// file from being removed.)
TEST(PluginLibrary, AReloadOfAFileGoneReportsTheLoadersReason)
{
    zsim::Host host;
    const std::filesystem::path copy = std::filesystem::path(host.root()) / "gone.xpl";
    std::filesystem::copy_file(zlvtest::pluginPath(), copy);
    std::string error;
    XPLMPluginID id = host.load(copy.u8string(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host.start(id), 1);
    host.stop(id);
    std::filesystem::remove(copy);
    EXPECT_FALSE(host.reload(id, error));
    EXPECT_NE(error.find("gone.xpl"), std::string::npos) << error;
    EXPECT_FALSE(host.plugins().find(id)->loaded);
    EXPECT_EQ(host.start(id), 0);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}
#endif

TEST(PluginLibrary, CannotLoadReportsTheLoadersReason)
{
    zsim::Host host;
    std::string error;
    EXPECT_EQ(host.load("/nonexistent/lin.xpl", error), XPLM_NO_PLUGIN_ID);
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// The simulator may give a plug-in another id at each load; the host
// always does, and only the new one answers to the signature.
TEST(PluginIds, EachLoadOfAPluginGetsAnIdOfItsOwn)
{
    zsim::Host host;
    std::string error;
    XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host.start(id), 1);
    host.stop(id);
    const XPLMPluginID first = id;
    ASSERT_TRUE(host.reload(id, error)) << error;
    EXPECT_NE(id, first);
    EXPECT_FALSE(host.plugins().find(first)->loaded);
    ASSERT_EQ(host.start(id), 1);
    EXPECT_EQ(host.plugins().findBySignature("tamrock.projects.zelvane"), id);
    EXPECT_EQ(host.datarefs().liveOf(id).size(), 9u);
    EXPECT_TRUE(host.datarefs().liveOf(first).empty());
    host.unload(id);
    EXPECT_TRUE(host.faults().empty()) << host.faults().front();
}

}  // namespace
