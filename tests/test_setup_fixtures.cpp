// Every setup file in data/setup, installed where the plug-in looks for it
// and read by the built plug-in in the simulated host: the host's log and
// the settings the host then sees must match the file's .expected baseline
// exactly. A baseline without an .ini beside it is the run with no file.
//
// ZLV_UPDATE_BASELINES=1 rewrites the baselines from what the plug-in does;
// review the diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#include "tools/script/Report.h"
#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(ZLV_TEST_DATA) / "setup";

std::vector<std::string> fixtureNames()
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(kData))
        if (e.path().extension() == ".expected" || e.path().extension() == ".ini")
            names.insert(e.path().stem().string());
    return {names.begin(), names.end()};
}

std::string runFixture(const std::string& name)
{
    zsim::Host host;
    const fs::path ini = kData / (name + ".ini");
    if (fs::exists(ini)) {
        const fs::path folder = setupFolderUnder(fs::path(host.root()));
        fs::create_directories(folder);
        fs::copy_file(ini, folder / "Zelvane.ini");
    }
    std::string error;
    XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    if (id == XPLM_NO_PLUGIN_ID)
        return error;
    int started = host.start(id);
    host.runFrames(1);
    std::string out = "start: " + std::to_string(started) + "\nlog:\n";
    for (const std::string& line : host.log().lines())
        out += "  " + line + "\n";
    out += zsim::settingsReport(host, id);
    host.unload(id);
    EXPECT_TRUE(host.faults().empty());
    return out;
}

class SetupFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(SetupFixture, LogAndSettingsMatchTheBaseline)
{
    const std::string actual = runFixture(GetParam());
    const fs::path expected = kData / (GetParam() + ".expected");
    if (std::getenv("ZLV_UPDATE_BASELINES") != nullptr)
        std::ofstream(expected, std::ios::binary) << actual;
    EXPECT_EQ(actual, readFile(expected));
}

INSTANTIATE_TEST_SUITE_P(Files, SetupFixture, ::testing::ValuesIn(fixtureNames()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

}  // namespace
