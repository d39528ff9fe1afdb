// The setup file in a folder whose name a Western Windows' ANSI code page
// (1252) cannot hold: the built plug-in, started in the simulated host with
// and without the native-paths feature. With native paths it finds the file
// on every system. Without them Windows hands the folder over in the code
// page, with "?" for what it lacks, and the file is lost: never read from a
// folder whose name the page's look-alikes would make of it ("Ł" is "L"
// there), which may well exist and be another's. The 64-bit Mac form reads
// no file at all; Linux names its folders the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "sim/Host.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Polish and Japanese: "日本" has no look-alike in code page 1252 at all.
const char kPolishJapanese[] = u8"Pilot \u0141ukasz \u65E5\u672C";
// Polish alone: "Ł" has a look-alike, which WC_NO_BEST_FIT_CHARS refuses;
// beside it stands the folder that look-alike would name, with a setup file
// of its own.
const char kPolish[] = u8"Pilot \u0141ukasz";
const char kPolishLookAlike[] = "Pilot Lukasz";

const char* const kParsed = "Zelvane - parsing successful";

struct NativePathCase {
    const char* name;
    const char* folder;     // the root's name
    const char* lookAlike;  // a folder beside the root with a setup file of its own, or nullptr
    bool nativePaths;       // the host offers the feature
    bool found;             // the plug-in reads the setup file
    const char* logLine;    // a line the log must hold
};

std::ostream& operator<<(std::ostream& os, const NativePathCase& c) { return os << c.name; }

#if defined(_WIN32)
const bool kFoundWithoutNativePaths = false;
const char* const kWithoutNativePaths = "Zelvane - No Zelvane.ini file found, will use defaults";
#elif defined(ZLV_TEST_PLUGIN_FORM_MAC64)
const bool kFoundWithoutNativePaths = false;
const char* const kWithoutNativePaths = "Zelvane - the simulator gives no native paths; setup file not read";
#else
const bool kFoundWithoutNativePaths = true;
const char* const kWithoutNativePaths = kParsed;
#endif

const NativePathCase kCases[] = {
    {"WithNativePaths", kPolishJapanese, nullptr, true, true, kParsed},
    {"WithoutNativePaths", kPolishJapanese, nullptr, false, kFoundWithoutNativePaths, kWithoutNativePaths},
    {"LookAlikeBesideWithNativePaths", kPolish, kPolishLookAlike, true, true, kParsed},
    {"LookAlikeBesideWithoutNativePaths", kPolish, kPolishLookAlike, false, kFoundWithoutNativePaths,
     kWithoutNativePaths},
};

class NativePaths : public ::testing::TestWithParam<NativePathCase> {
protected:
    NativePaths()
        : base_(fs::temp_directory_path() / ("zlv-native-paths-" + std::to_string(processId())))
    {
    }
    ~NativePaths() override
    {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    static void writeSetupFile(const fs::path& root, const char* text)
    {
        const fs::path folder = root / "Resources" / "plugins" / "Zelvane";
        fs::create_directories(folder);
        std::ofstream(folder / "Zelvane.ini", std::ios::binary) << text;
    }

    fs::path base_;
};

TEST_P(NativePaths, FindTheSetupFileInAFolderOutsideTheCodePage)
{
    const NativePathCase& c = GetParam();
#if defined(_WIN32)
    // A system whose ANSI code page is UTF-8 holds every name; the loss shown
    // here is that of every other code page.
    ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8)) << "the ANSI code page is UTF-8";
    // Whether "Ł" is lost, and to which look-alike, is 1252's answer.
    if (c.lookAlike != nullptr) {
        ASSERT_EQ(GetACP(), 1252u) << "the look-alike case is that of a Western Windows";
    }
#endif
    zsim::HostOptions o;
    o.dataRefEditor = o.dataRefTool = false;
    o.nativePaths = c.nativePaths;
    o.root = (base_ / fs::u8path(c.folder)).u8string();
    // The look-alike's file binds two keys, the plug-in's own one.
    if (c.lookAlike != nullptr)
        writeSetupFile(base_ / c.lookAlike, "[CONFIG]\nTAILSTAIRSHOTKEY = F5\nCARGOBAYDOORHOTKEY = F6\n");
    {
        zsim::Host host(o);
        ASSERT_NE(host.root().find(c.folder), std::string::npos) << host.root();
        writeSetupFile(host.rootPath(), "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n");

        std::string error;
        const XPLMPluginID id = host.load(ZLV_PLUGIN_PATH, error);
        ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        ASSERT_EQ(host.start(id), 1);

        const std::vector<std::string> log = host.log().lines();
        EXPECT_NE(std::find(log.begin(), log.end(), c.logLine), log.end()) << host.log().text();
        const bool found = std::find(log.begin(), log.end(), kParsed) != log.end();
        EXPECT_EQ(found, c.found) << host.log().text();
        EXPECT_EQ(host.registrationsOf(id).hotkeys, c.found ? 1u : 0u);
        host.unload(id);
        EXPECT_TRUE(host.faults().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, NativePaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NativePathCase>& info) { return info.param.name; });

}  // namespace
