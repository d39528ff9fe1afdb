// The setup file in a folder named outside a Western Windows' ANSI code
// page (1252), and in one named inside it, in the simulator's folder and in
// an aircraft's: the built plug-in, started in the simulated host with and
// without the native-paths feature. With native paths it finds the file on
// every system. Without them Windows hands the folder over in the code page,
// with "?" for what the page lacks, so a name inside the page is still found
// and one outside it is lost: never read from the folder that the page's
// look-alikes would make of it ("Ł" is "L" there), which may well exist and
// be another's. The 64-bit Mac form reads no file at all without them; Linux
// names its folders the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "NativeForm.h"
#include "SetupFolder.h"
#include "TestPlugin.h"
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
// Western European alone: every letter is in code page 1252.
const char kWestern[] = u8"Pilot Jos\u00E9";

const char* const kParsed = "Zelvane - parsing successful";
const std::string kSetupFile = "Zelvane - setup file ";

struct NativePathCase {
    const char* name;
    const char* folder;     // the root's name
    const char* lookAlike;  // a folder beside the root with a setup file of its own, or nullptr
    bool inCodePage;        // code page 1252 holds the root's name
    bool nativePaths;       // the host offers the feature
};

std::ostream& operator<<(std::ostream& os, const NativePathCase& c)
{
    return os << c.name;
}

const NativePathCase kCases[] = {
    {"OutsideWithNativePaths", kPolishJapanese, nullptr, false, true},
    {"OutsideWithoutNativePaths", kPolishJapanese, nullptr, false, false},
    {"LookAlikeBesideWithNativePaths", kPolish, kPolishLookAlike, false, true},
    {"LookAlikeBesideWithoutNativePaths", kPolish, kPolishLookAlike, false, false},
    {"InsideWithNativePaths", kWestern, nullptr, true, true},
    {"InsideWithoutNativePaths", kWestern, nullptr, true, false},
};

// Whether the plug-in reads the file.
bool foundIn(const NativePathCase& c)
{
    if (c.nativePaths)
        return true;
#if defined(_WIN32)
    return c.inCodePage;
#elif defined(ZLV_TEST_PLUGIN_FORM_MAC64)
    return false;
#else
    return true;
#endif
}

// The line that says it does not.
#if defined(ZLV_TEST_PLUGIN_FORM_MAC64)
const char* const kNotFound = "Zelvane - the simulator gives no native paths; setup file not read";
#else
const char* const kNotFound = "Zelvane - No Zelvane.ini file found, will use defaults";
#endif

class NativePaths : public ::testing::TestWithParam<NativePathCase> {
protected:
    NativePaths() : base_(fs::temp_directory_path() / ("zlv-native-paths-" + std::to_string(processId()))) {}
    ~NativePaths() override
    {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    static void writeSetupFile(const fs::path& folder, const char* text)
    {
        fs::create_directories(folder);
        std::ofstream(folder / "Zelvane.ini", std::ios::binary) << text;
    }

    static fs::path globalFolder(const fs::path& root) { return setupFolderUnder(root); }

    // A host rooted at `root`, with or without the feature as the case says.
    static zsim::HostOptions options(const fs::path& root)
    {
        zsim::HostOptions o;
        o.dataRefEditor = o.dataRefTool = false;
        o.nativePaths = GetParam().nativePaths;
        o.root = root.u8string();
        return o;
    }

    // Starts the plug-in at `plugin` and checks the log and the binding the
    // case expects; `named`, when given, is the line that names the file
    // read, which comes exactly when it is found: word for word with native
    // paths, and in whatever older form the system names it without them
    // (on Windows the code page's bytes and backslashes).
    static void startAndCheck(zsim::Host& host, const fs::path& plugin, const std::string& named = "")
    {
        const NativePathCase& c = GetParam();
#if defined(_WIN32)
        // Which names the page holds, and which look-alikes it makes, is
        // 1252's answer.
        ASSERT_EQ(GetACP(), 1252u) << "the cases are those of a Western Windows";
#endif
        std::string error;
        const XPLMPluginID id = host.load(plugin.u8string(), error);
        ASSERT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        ASSERT_EQ(host.start(id), 1);

        const std::vector<std::string> log = host.log().lines();
        const bool found = foundIn(c);
        const char* const line = found ? kParsed : kNotFound;
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << host.log().text();
        EXPECT_EQ(std::find(log.begin(), log.end(), kParsed) != log.end(), found) << host.log().text();
        if (!named.empty()) {
            const std::string& expected = c.nativePaths ? named : kSetupFile;
            const bool seen = std::any_of(log.begin(), log.end(), [&](const std::string& l) {
                return c.nativePaths ? l == expected : l.rfind(expected, 0) == 0;
            });
            EXPECT_EQ(seen, found) << host.log().text();
        }
        EXPECT_EQ(host.registrationsOf(id).hotkeys, found ? 1u : 0u);
        host.unload(id);
        EXPECT_TRUE(host.faults().empty());
    }

    fs::path base_;
};

TEST_P(NativePaths, FindTheSetupFileUnderARootNamedInAnyLanguage)
{
    const NativePathCase& c = GetParam();
    // The look-alike's file binds two keys, the plug-in's own one.
    if (c.lookAlike != nullptr)
        writeSetupFile(globalFolder(base_ / c.lookAlike),
                       "[CONFIG]\nTAILSTAIRSHOTKEY = F5\nCARGOBAYDOORHOTKEY = F6\n");
    zsim::Host host(options(base_ / fs::u8path(c.folder)));
    ASSERT_NE(host.root().find(c.folder), std::string::npos) << host.root();
    writeSetupFile(globalFolder(host.rootPath()), "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n");
    ASSERT_NO_FATAL_FAILURE(startAndCheck(host, fs::u8path(zlvtest::pluginPath())));
}

INSTANTIATE_TEST_SUITE_P(Hosts, NativePaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NativePathCase>& info) {
                             return info.param.name;
                         });

// The plug-in's own path comes the same way: shipped in an aircraft whose
// folder is named outside the code page, with no file in the simulator's
// folder, it finds the aircraft's file (and names it natively in the log)
// exactly where it finds the simulator's.
class NativePluginPath : public NativePaths {};

TEST_P(NativePluginPath, FindTheAircraftsFileInAFolderNamedInAnyLanguage)
{
    const NativePathCase& c = GetParam();
    zsim::Host host(options(base_ / "X-Plane"));
    const fs::path folder = host.rootPath() / "Aircraft" / fs::u8path(c.folder) / "plugins" / "Zelvane";
    writeSetupFile(folder, "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n");
    fs::create_directories(folder / "64");
    const fs::path plugin = folder / "64" / fs::u8path(zlvtest::pluginPath()).filename();
    fs::copy_file(fs::u8path(zlvtest::pluginPath()), plugin);
    ASSERT_NO_FATAL_FAILURE(
        startAndCheck(host, plugin, kSetupFile + simulatorsForm(folder / "Zelvane.ini")));
}

INSTANTIATE_TEST_SUITE_P(Hosts, NativePluginPath, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NativePathCase>& info) {
                             return info.param.name;
                         });

}  // namespace
