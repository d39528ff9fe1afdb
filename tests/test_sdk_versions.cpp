// The simulator's SDK version: a simulator offers only the calls of its
// SDK and older, and the built plug-in needs SDK 2.1 (XPLMRemoveMenuItem,
// at stop), as docs/pilots.md says.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestPlugin.h"
#include "sim/Host.h"
#include "sim/SdkVersions.h"

namespace {

struct Version {
    const char* name;
    zsim::SdkVersion sdk;
    bool enough;  // the plug-in's calls are all there
    friend void PrintTo(const Version& v, std::ostream* os) { *os << v.name; }
};

class SdkVersions : public ::testing::TestWithParam<Version> {};

TEST_P(SdkVersions, ThePluginNeedsTwoPointOne)
{
    const Version& v = GetParam();
    zsim::HostOptions o;
    o.sdk = v.sdk;
    zsim::Host host(o);
    std::string error;
    const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    ASSERT_EQ(host.start(id), 1);
    EXPECT_TRUE(host.faults().empty());
#if defined(ZLV_TEST_PLUGIN_HFS_PATHS)
    // The 32-bit Mac form keeps to the HFS paths whatever the simulator offers.
    EXPECT_FALSE(host.features().enabled(id, zsim::kNativePathsFeature));
#else
    // Native paths came with 2.1.
    EXPECT_EQ(host.features().enabled(id, zsim::kNativePathsFeature), v.sdk >= zsim::SdkVersion::v210);
#endif
    host.unload(id);
    if (v.enough) {
        EXPECT_TRUE(host.faults().empty()) << host.faults().front();
    } else {
        ASSERT_FALSE(host.faults().empty());
        EXPECT_NE(
            host.faults()[0].find("called XPLMRemoveMenuItem, which SDK 2.0 does not have (it is SDK 2.1)"),
            std::string::npos)
            << host.faults()[0];
    }
}

const Version kVersions[] = {
    {"Sdk20", zsim::SdkVersion::v200, false},
    {"Sdk21", zsim::SdkVersion::v210, true},
    {"Sdk3", zsim::SdkVersion::v300, true},
    {"Sdk4", zsim::SdkVersion::v400, true},
};

INSTANTIATE_TEST_SUITE_P(Versions, SdkVersions, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// Every function XPLM_64.dll exports has its version in the table, and
// the table names no other.
TEST(SdkVersionTable, NamesEveryFunctionTheHostExports)
{
    std::ifstream def(ZLV_SOURCE_DIR "/sdk/XPLM_64.def");
    ASSERT_TRUE(def) << "no sdk/XPLM_64.def";
    std::set<std::string> exported, listed;
    bool inExports = false;
    for (std::string line; std::getline(def, line);) {
        if (line.rfind("EXPORTS", 0) == 0) {
            inExports = true;
            continue;
        }
        std::istringstream words(line);
        std::string name;
        if (inExports && !line.empty() && (line[0] == ' ' || line[0] == '\t') && words >> name)
            exported.insert(name);
    }
    for (const zsim::SdkFunction& f : zsim::sdkFunctions())
        listed.insert(f.name);
    EXPECT_FALSE(exported.empty());
    EXPECT_EQ(listed, exported);
    EXPECT_EQ(zsim::sdkVersionOf("XPLMRemoveMenuItem"), 210);
    EXPECT_EQ(zsim::sdkVersionText(210), "2.1");
    EXPECT_EQ(zsim::sdkVersionText(300), "3.x");
}

}  // namespace
