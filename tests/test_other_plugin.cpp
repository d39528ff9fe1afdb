// Another plug-in reading Zelvane's datarefs, as a dataref browser or an
// aircraft's own plug-in does: it finds each by name, learns its types,
// and reads it as an int; read as a float it gets 0, for the simulator
// converts nothing. While Zelvane is disabled it finds none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InstalledPlugin.h"
#include "PluginNames.h"
#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "sim/Host.h"

namespace {

// What the reader saw of one dataref at its last look.
struct Seen {
    bool found = false;
    XPLMDataTypeID types = xplmType_Unknown;
    int asInt = -1;
    float asFloat = -1.0f;
};
std::vector<Seen> gSeen;

float Look(float, float, int, void*)
{
    gSeen.clear();
    for (const std::string& name : kDatarefNames) {
        Seen s;
        const XPLMDataRef ref = XPLMFindDataRef(name.c_str());
        s.found = ref != nullptr;
        s.types = XPLMGetDataRefTypes(ref);
        s.asInt = XPLMGetDatai(ref);
        s.asFloat = XPLMGetDataf(ref);
        gSeen.push_back(s);
    }
    return -1.0f;
}

int ReaderStart(char* name, char* signature, char*)
{
    std::snprintf(name, 256, "reader");
    std::snprintf(signature, 256, "zelvane.tests.reader");
    XPLMRegisterFlightLoopCallback(Look, -1.0f, nullptr);
    return 1;
}
void ReaderStop()
{
    XPLMUnregisterFlightLoopCallback(Look, nullptr);
}
int ReaderEnable()
{
    return 1;
}
void ReaderDisable() {}
void ReaderMessage(XPLMPluginID, int, void*) {}

class OtherPlugin : public ::testing::Test {
protected:
    OtherPlugin()
    {
        zelvane = loadInstalledPlugin(host, "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.01\n");
        EXPECT_EQ(host.start(zelvane), 1);
        reader =
            host.loadLinked({ReaderStart, ReaderStop, ReaderEnable, ReaderDisable, ReaderMessage}, "reader");
        EXPECT_EQ(host.start(reader), 1);
    }
    ~OtherPlugin() override
    {
        host.unload(reader);
        host.unload(zelvane);
    }

    zsim::Host host;
    XPLMPluginID zelvane = XPLM_NO_PLUGIN_ID, reader = XPLM_NO_PLUGIN_ID;
};

TEST_F(OtherPlugin, FindsEachDatarefAsAnIntAndReadsNoFloat)
{
    clickCommand(host, "tamrock/doors/tailstairs_open");
    host.runSeconds(5);
    ASSERT_EQ(gSeen.size(), kDatarefNames.size());
    for (std::size_t i = 0; i < gSeen.size(); ++i) {
        SCOPED_TRACE(kDatarefNames[i]);
        EXPECT_TRUE(gSeen[i].found);
        EXPECT_EQ(gSeen[i].types, xplmType_Int);
        EXPECT_EQ(gSeen[i].asInt, i == 0 ? 99 : 0);
        EXPECT_EQ(gSeen[i].asFloat, 0.0f);
    }

    // Disabled by the pilot, Zelvane publishes nothing to find.
    host.disable(zelvane);
    host.runFrames(1);
    for (const Seen& s : gSeen) {
        EXPECT_FALSE(s.found);
        EXPECT_EQ(s.types, xplmType_Unknown);
        EXPECT_EQ(s.asInt, 0);
    }
    host.enable(zelvane);
    host.runFrames(1);
    EXPECT_TRUE(gSeen[0].found);
    EXPECT_EQ(gSeen[0].asInt, 99);
}

}  // namespace
