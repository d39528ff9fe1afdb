// The sample Zelvane.ini, installed where the plug-in looks for it: every
// part moves from its key, end to end, at the pace its interval sets.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"

namespace fs = std::filesystem;

namespace {

struct Part {
    const char* dataref;
    const char* key;
    const char* modifiers;
    double interval;
    friend void PrintTo(const Part& p, std::ostream* os) { *os << p.dataref; }
};

// What the sample file says, part by part.
const Part kParts[] = {
    {"tamrock/doors/tailstairs_transit", "F5", "", 0.03},
    {"tamrock/doors/cargo_bay_door_transit", "F6", "", 0.04},
    {"tamrock/doors/boarding_door_transit", "F7", "", 0.03},
    {"tamrock/doors/cabin_cargo_boarding_door_transit", "F8", "", 0.04},
    {"tamrock/doors/engine_nacelle1_transit", "F9", "SHIFT", 0.05},
    {"tamrock/doors/engine_nacelle2_transit", "F10", "SHIFT", 0.05},
    {"tamrock/doors/sparedoor1_transit", "F5", "CONTROL", 0.03},
    {"tamrock/doors/sparedoor2_transit", "F6", "CONTROL", 0.03},
    {"tamrock/doors/sparedoor3_transit", "F7", "CONTROL", 0.03},
};

constexpr int kFps = 1000;
// Each step comes at the first frame after its interval: at most one frame late.
constexpr double kLongestLateness = (1.0 + zsim::kFrameSpread) / kFps;

class SampleFile : public ::testing::TestWithParam<Part> {
protected:
    void SetUp() override
    {
        zsim::HostOptions o;
        o.fps = kFps;  // fine enough that a step's lateness is small beside its interval
        host = std::make_unique<zsim::Host>(o);
        const fs::path folder = setupFolderUnder(fs::path(host->root()));
        fs::create_directories(folder);
        fs::copy_file(ZLV_SAMPLE_SETUP, folder / "Zelvane.ini");
        std::string error;
        id = host->load(zlvtest::pluginPath(), error);
        ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        ASSERT_EQ(host->start(id), 1);
    }

    int value(const char* dataref) { return host->readInt(dataref).value_or(-1); }

    // Seconds from now until the part reads `target`.
    double secondsUntil(const char* dataref, int target)
    {
        const double from = host->now();
        while (value(dataref) != target && host->now() - from < 60)
            host->runFrames(1);
        return host->now() - from;
    }

    std::unique_ptr<zsim::Host> host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_P(SampleFile, ItsKeyMovesItToTheFarEndAndBack)
{
    const Part& p = GetParam();
    const unsigned char key = *zsim::parseKey(p.key);
    const XPLMKeyFlags flags = *zsim::parseModifiers(p.modifiers);
    ASSERT_EQ(host->tap(key, flags).calls(), 1);

    // A press waits for the part's next step, then takes 99 steps, each
    // a little late.
    const double out = secondsUntil(p.dataref, 99);
    EXPECT_GE(out, 98 * p.interval - 1e-6);
    EXPECT_LE(out, 99 * (p.interval + kLongestLateness) + 1e-6);
    host->runSeconds(1);
    EXPECT_EQ(value(p.dataref), 99);

    ASSERT_EQ(host->tap(key, flags).calls(), 1);
    const double back = secondsUntil(p.dataref, 0);
    EXPECT_GE(back, 98 * p.interval - 1e-6);
    EXPECT_LE(back, 99 * (p.interval + kLongestLateness) + 1e-6);
    host->runSeconds(1);
    EXPECT_EQ(value(p.dataref), 0);

    // Only this part moved.
    for (const Part& other : kParts)
        EXPECT_EQ(value(other.dataref), 0) << other.dataref;
}

INSTANTIATE_TEST_SUITE_P(Parts, SampleFile, ::testing::ValuesIn(kParts));

TEST(SampleFileLog, LoadsCleanly)
{
    zsim::Host host;
    const fs::path folder = setupFolderUnder(fs::path(host.root()));
    fs::create_directories(folder);
    fs::copy_file(ZLV_SAMPLE_SETUP, folder / "Zelvane.ini");
    std::string error;
    XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    host.start(id);
    EXPECT_EQ(host.log().text(), "Zelvane - parsing setup file\nZelvane - parsing successful\n");
    EXPECT_EQ(host.hotkeys().liveOf(id).size(), 9u);
}

}  // namespace

// In a decimal-comma locale, set by the simulator or another plug-in in its
// process, the sample reads as it does in the C locale: every interval,
// every binding, the same log.
TEST(SampleFileInADecimalCommaLocale, ReadsAsInTheCLocale)
{
    {
        // The locale is there and has the decimal comma the case is about.
        ASSERT_TRUE(zsim::localeAvailable(ZLV_DECIMAL_COMMA_LOCALE)) << ZLV_DECIMAL_COMMA_LOCALE;
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, ZLV_DECIMAL_COMMA_LOCALE);
        const std::string point = std::localeconv()->decimal_point;
        std::setlocale(LC_ALL, saved.c_str());
        ASSERT_EQ(point, ",");
    }
    auto run = [](const std::string& locale) {
        zsim::HostOptions o;
        o.locale = locale;
        zsim::Host host(o);
        const fs::path folder = setupFolderUnder(fs::path(host.root()));
        fs::create_directories(folder);
        fs::copy_file(ZLV_SAMPLE_SETUP, folder / "Zelvane.ini");
        std::string error;
        const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
        EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        EXPECT_EQ(host.start(id), 1);
        host.runFrames(1);
        std::string out;
        for (const std::string& line : host.log().lines())
            out += line + "\n";
        out += zsim::settingsReport(host, id);
        host.unload(id);
        return out;
    };
    const std::string inC = run("");
    EXPECT_NE(inC.find("Zelvane - parsing successful\n"), std::string::npos) << inC;
    for (const Part& p : kParts) {
        char interval[80];
        std::snprintf(interval, sizeof interval, "  %s %g\n", p.dataref, p.interval);
        EXPECT_NE(inC.find(interval), std::string::npos) << interval << inC;
    }
    EXPECT_EQ(run(ZLV_DECIMAL_COMMA_LOCALE), inC);
}
