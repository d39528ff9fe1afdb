// Setup-file path for the path form this executable is built with: the
// simulated host, with or without the native-paths feature, hands out each
// case's root as its system path and records what the unit logs. The Mac form converts through the Core Foundation
// stand-in, whose hooks pick the startup volume and make a conversion step
// fail.
#include "setup/ZLV_SetupPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "sim/Host.h"

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace {

const std::string kTooLong = "Zelvane - setup file path too long\n";

// What follows the root in a native path, the same on every system.
const std::string kNativeTail = "Resources/plugins/Zelvane/Zelvane.ini";
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
const std::string kTail = "Resources:plugins:Zelvane:Zelvane.ini";
const std::string kPOSIXTail = kNativeTail;
const std::string kNotConverted = "Zelvane - Unable to convert ZLV_PluginINIFile path\n";
#else
const std::string kTail = kNativeTail;
#endif
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
const std::string kLegacyTail = "Resources\\plugins\\Zelvane\\Zelvane.ini";
#endif
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC64
const std::string kNoNativePaths = "Zelvane - the simulator gives no native paths; setup file not read\n";
#endif

// head + filler + end, with the filler sized so the text is length long.
std::string Sized(const std::string& head, size_t length, const std::string& end)
{
    return head + std::string(length - head.size() - end.size(), 'd') + end;
}

// The longest root whose setup-file path still fits, NUL included.
constexpr size_t kLongestPath = ZLV_SETUP_PATH_SIZE - 1;
const size_t kLongestRoot = kLongestPath - kTail.size();

struct PathCase {
    std::string name;
    std::string root;
    std::string expectedPath;
    std::string expectedLog;
    const char* startupVolume = nullptr;  // Mac form: nullptr keeps "Macintosh HD"
    int failCreationAfter = -1;           // Mac form: which conversion step fails
    bool nativePaths = true;              // the host offers native paths
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.name;
}

std::vector<PathCase> PathCases()
{
    std::vector<PathCase> cases = {
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
        // Native paths on Windows: forward slashes, the drive kept with its
        // backslash, as the simulator writes them.
        {"TypicalRoot", "C:\\X-Plane 12/", "C:\\X-Plane 12/" + kNativeTail, ""},
        {"SteamRoot", "F:\\SteamLibrary/steamapps/common/X-Plane 12/",
         "F:\\SteamLibrary/steamapps/common/X-Plane 12/" + kNativeTail, ""},
        {"DriveRoot", "D:\\", "D:\\" + kNativeTail, ""},
        {"PercentInRootIsNotAFormat", "C:\\100%s%n/", "C:\\100%s%n/" + kNativeTail, ""},
        // A host without native paths names its root with backslashes.
        {"LegacyTypicalRoot", "C:\\X-Plane 11\\", "C:\\X-Plane 11\\" + kLegacyTail, "", nullptr, -1, false},
        {"LegacyDriveRoot", "D:\\", "D:\\" + kLegacyTail, "", nullptr, -1, false},
        {"LegacyPercentInRootIsNotAFormat", "C:\\100%s%n\\", "C:\\100%s%n\\" + kLegacyTail, "", nullptr, -1,
         false},
        {"LegacyRootOneTooLong", Sized("R", kLongestPath - kLegacyTail.size() + 1, "\\"), "", kTooLong,
         nullptr, -1, false},
#elif ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
        {"StartupVolume", "Macintosh HD:Applications:X-Plane 11:",
         "/Applications/X-Plane 11/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"StartupVolumeRoot", "Macintosh HD:", "/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"OtherVolume",
         "Flight:X-Plane 11:", "/Volumes/Flight/X-Plane 11/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"SlashInFolderName",
         "Macintosh HD:Sims:X-Plane 10/11:", "/Sims/X-Plane 10:11/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"RenamedStartupVolume", "Flight:X-Plane:", "/X-Plane/Resources/plugins/Zelvane/Zelvane.ini", "",
         "Flight"},
        {"DefaultNameOnOtherVolume", "Macintosh HD:X-Plane:",
         "/Volumes/Macintosh HD/X-Plane/Resources/plugins/Zelvane/Zelvane.ini", "", "Flight"},
        {"MacRomanLetterKept",
         "Macintosh HD:Simul\x8Ator:", "/Simul\x8Ator/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"PercentInRootIsNotAFormat",
         "Macintosh HD:100%s%n:", "/100%s%n/Resources/plugins/Zelvane/Zelvane.ini", ""},
        {"TextConversionFails", "Flight:X-Plane:", "Flight:X-Plane:" + kTail, kNotConverted, nullptr, 0},
        {"URLCreationFails", "Flight:X-Plane:", "Flight:X-Plane:" + kTail, kNotConverted, nullptr, 1},
        {"POSIXCopyFails", "Flight:X-Plane:", "Flight:X-Plane:" + kTail, kNotConverted, nullptr, 2},
        // "Flight:" grows into "/Volumes/Flight/", so a colon path that only
        // just fits has no room once converted.
        {"ConvertedPathTooLong", Sized("Flight:", kLongestRoot, ":"),
         Sized("Flight:", kLongestRoot, ":") + kTail, kNotConverted},
        {"LongestRootFits", Sized("Macintosh HD:", kLongestRoot, ":"),
         Sized("/", kLongestRoot - std::strlen("Macintosh HD:") + 1, "/") + kPOSIXTail, ""},
#elif ZLV_PATH_FORM == ZLV_PATH_FORM_MAC64
        {"StartupVolume", "/Applications/X-Plane 12/", "/Applications/X-Plane 12/" + kNativeTail, ""},
        {"OtherVolume", "/Volumes/Flight/X-Plane 12/", "/Volumes/Flight/X-Plane 12/" + kNativeTail, ""},
        {"FileSystemRoot", "/", "/" + kNativeTail, ""},
        {"PercentInRootIsNotAFormat", "/Users/100%s%n/", "/Users/100%s%n/" + kNativeTail, ""},
        // A colon path is no path for this form: nothing is read.
        {"NoNativePaths", "Macintosh HD:Applications:X-Plane 12:", "", kNoNativePaths, nullptr, -1, false},
#else
        {"TypicalRoot", "/home/pilot/X-Plane 11/", "/home/pilot/X-Plane 11/" + kNativeTail, ""},
        {"FileSystemRoot", "/", "/" + kNativeTail, ""},
        {"PercentInRootIsNotAFormat", "/opt/100%s%n/", "/opt/100%s%n/" + kNativeTail, ""},
        // Linux names its paths the one way with native paths or without.
        {"LegacyTypicalRoot", "/home/pilot/X-Plane 11/", "/home/pilot/X-Plane 11/" + kNativeTail, "", nullptr,
         -1, false},
#endif
        {"RootOneTooLong", Sized("R", kLongestRoot + 1, "/"), "", kTooLong},
        {"RootFillsHostBuffer", Sized("R", ZLV_SETUP_PATH_SIZE - 1, "/"), "", kTooLong},
        {"RootBeyondHostBuffer", Sized("R", 600, "/"), "", kTooLong},
    };
#if ZLV_PATH_FORM != ZLV_PATH_FORM_MAC
    std::string longest = Sized("R", kLongestRoot, "/");
    cases.push_back({"LongestRootFits", longest, longest + kTail, ""});
#endif
    return cases;
}

class SetupPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        zsim::HostOptions o;
        o.dataRefEditor = o.dataRefTool = false;
        // A root longer than the host's buffer reaches the plug-in cut off
        // there, without a NUL.
        o.systemPath = GetParam().root;
        o.nativePaths = GetParam().nativePaths;
        host = std::make_unique<zsim::Host>(o);
        // Whatever an earlier start left must not survive a new build.
        std::memset(ZLV_PluginINIFile, 'x', sizeof ZLV_PluginINIFile);
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
        ZLVCF_SetStartupVolume(GetParam().startupVolume);
        ZLVCF_FailCreationAfter(GetParam().failCreationAfter);
#endif
    }

    void TearDown() override
    {
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
        ZLVCF_SetStartupVolume(nullptr);
        ZLVCF_FailCreationAfter(-1);
#endif
    }

    std::unique_ptr<zsim::Host> host;
};

TEST_P(SetupPath, FormsPathAndLogs)
{
    const PathCase& c = GetParam();

    ZLV_BuildSetupFilePath();

    ASSERT_NE(std::memchr(ZLV_PluginINIFile, '\0', sizeof ZLV_PluginINIFile), nullptr);
    EXPECT_EQ(std::string(ZLV_PluginINIFile), c.expectedPath);
    EXPECT_EQ(host->log().text(), c.expectedLog);
    // Every form but the 32-bit Mac one takes native paths where offered.
    const bool asked = ZLV_PATH_FORM != ZLV_PATH_FORM_MAC && c.nativePaths;
    EXPECT_EQ(host->features().enabled(XPLM_NO_PLUGIN_ID, zsim::kNativePathsFeature), asked);
    EXPECT_EQ(ZLV_PluginINIFileIsUTF8, asked);
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 0L);
#endif
}

INSTANTIATE_TEST_SUITE_P(Forms, SetupPath, ::testing::ValuesIn(PathCases()),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC

struct ConvertCase {
    const char* name;
    int failCreationAfter;
    int destinationSize;
    int expectedResult;
};

std::ostream& operator<<(std::ostream& os, const ConvertCase& c)
{
    return os << c.name;
}

const char kHFSSource[] = "Macintosh HD:X-Plane:Zelvane.ini";
const char kPOSIXResult[] = "/X-Plane/Zelvane.ini";
constexpr int kExactRoom = sizeof kPOSIXResult;  // text and NUL

const ConvertCase kConvertCases[] = {
    {"Succeeds", -1, kExactRoom, 0},          {"TextCreationFails", 0, kExactRoom, -1},
    {"URLCreationFails", 1, kExactRoom, -1},  {"POSIXCopyFails", 2, kExactRoom, -1},
    {"NoRoomForNul", -1, kExactRoom - 1, -1},
};

class ConvertPath : public ::testing::TestWithParam<ConvertCase> {
protected:
    void TearDown() override { ZLVCF_FailCreationAfter(-1); }
};

// Every object the conversion makes is released on success and on each way
// it can fail.
TEST_P(ConvertPath, ReleasesEverythingItMakes)
{
    const ConvertCase& c = GetParam();
    ZLVCF_FailCreationAfter(c.failCreationAfter);
    char destination[64] = {};

    EXPECT_EQ(ZLV_ConvertPath(kHFSSource, destination, c.destinationSize), c.expectedResult);
    if (c.expectedResult == 0) {
        EXPECT_STREQ(destination, kPOSIXResult);
    }
    EXPECT_EQ(ZLVCF_LiveObjectCount(), 0L);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConvertPath, ::testing::ValuesIn(kConvertCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

#endif

// The plug-in folder of a plug-in file: the folder holding it, or that
// folder's parent for the fat layout's folders.
struct FolderCase {
    const char* name;
    std::string pluginPath;
    std::string folder;  // "" when there is none
};

std::ostream& operator<<(std::ostream& os, const FolderCase& c)
{
    return os << c.name;
}

#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
const char kSep = '\\';
#else
const char kSep = '/';
#endif

// "a/b/" in this form's separator.
std::string Native(std::string path)
{
    std::replace(path.begin(), path.end(), '/', kSep);
    return path;
}

std::vector<FolderCase> FolderCases()
{
    std::vector<FolderCase> cases = {
        {"FatFolder64", Native("/A/plugins/Zelvane/64/lin.xpl"), Native("/A/plugins/Zelvane/")},
        {"FatFolder32", Native("/A/plugins/Zelvane/32/mac.xpl"), Native("/A/plugins/Zelvane/")},
        {"FatFolderWin", Native("/A/plugins/Doors/win_x64/Doors.xpl"), Native("/A/plugins/Doors/")},
        {"FatFolderMac", Native("/A/plugins/Doors/mac_x64/Doors.xpl"), Native("/A/plugins/Doors/")},
        {"FatFolderLin", Native("/A/plugins/Doors/lin_x64/Doors.xpl"), Native("/A/plugins/Doors/")},
        {"OldLayoutBesideTheFile", Native("/A/plugins/Zelvane/lin.xpl"), Native("/A/plugins/Zelvane/")},
        {"OtherFolderIsNotFat", Native("/A/plugins/Zelvane/x64/lin.xpl"), Native("/A/plugins/Zelvane/x64/")},
        {"FatNameIsExact", Native("/A/plugins/Zelvane/640/lin.xpl"), Native("/A/plugins/Zelvane/640/")},
        {"FatFolderAtTheTop", Native("/64/lin.xpl"), Native("/")},
        {"FatFolderWithNoParent", Native("64/lin.xpl"), ""},
        {"NoFolder", "lin.xpl", ""},
        {"Empty", "", ""},
    };
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
    cases.push_back({"EitherSeparator", "C:/X-Plane/Aircraft/A/plugins/Zelvane/64\\win.xpl",
                     "C:/X-Plane/Aircraft/A/plugins/Zelvane/"});
    // As the simulator names a plug-in's file with native paths.
    cases.push_back({"DriveKept", "C:\\X-Plane 12/Aircraft/A/plugins/Zelvane/64/win.xpl",
                     "C:\\X-Plane 12/Aircraft/A/plugins/Zelvane/"});
#else
    cases.push_back({"BackslashIsALetterHere", "/A/plugins/Zelvane\\64\\lin.xpl", "/A/plugins/"});
#endif
    return cases;
}

class PluginFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PluginFolder, IsTheFoldersOwnOrItsParentForFatFolders)
{
    const FolderCase& c = GetParam();
    char folder[ZLV_SETUP_PATH_SIZE];
    const bool found = ZLV_PluginFolder(c.pluginPath.c_str(), folder, sizeof folder);
    EXPECT_EQ(found, !c.folder.empty());
    if (found) {
        EXPECT_EQ(std::string(folder), c.folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PluginFolder, ::testing::ValuesIn(FolderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(PluginFolderSize, AFolderThatDoesNotFitIsNone)
{
    const std::string path = Native("/A/plugins/Zelvane/64/lin.xpl");
    const size_t folderLength = Native("/A/plugins/Zelvane/").size();
    char folder[64];
    std::memset(folder, 'x', sizeof folder);
    EXPECT_FALSE(ZLV_PluginFolder(path.c_str(), folder, static_cast<int>(folderLength)));
    EXPECT_EQ(folder[0], 'x');  // nothing written
    EXPECT_TRUE(ZLV_PluginFolder(path.c_str(), folder, static_cast<int>(folderLength + 1)));
    EXPECT_EQ(std::strlen(folder), folderLength);
}

TEST(SameFolder, ComparesAsThePlatformNamesFolders)
{
    EXPECT_TRUE(ZLV_SameFolder(Native("/X/Resources/plugins/Zelvane/").c_str(),
                               Native("/X/Resources/plugins/Zelvane/").c_str()));
    EXPECT_FALSE(ZLV_SameFolder(Native("/X/Resources/plugins/Zelvane/").c_str(),
                                Native("/X/Resources/plugins/Zelvan/").c_str()));
    EXPECT_FALSE(ZLV_SameFolder(Native("/X/Aircraft/plugins/Zelvane/").c_str(),
                                Native("/X/Resources/plugins/Zelvane/").c_str()));
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
    EXPECT_TRUE(ZLV_SameFolder("C:\\X-Plane\\Resources\\plugins\\Zelvane\\",
                               "c:/x-plane/RESOURCES/plugins/zelvane\\"));
#else
    EXPECT_FALSE(ZLV_SameFolder("/X/Resources/plugins/Zelvane/", "/x/resources/plugins/zelvane/"));
#endif
}

}  // namespace
