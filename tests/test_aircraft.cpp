// Zelvane shipped inside an aircraft, through the built plug-in: loaded from
// <aircraft>/plugins/Zelvane/64/, it reads the aircraft's own Zelvane.ini
// where the simulator's Resources/plugins/Zelvane/ holds none, and the
// simulator's file where it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "NativeForm.h"
#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

const char* const kAircraftSetup = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.05\nTAILSTAIRSHOTKEY = F6\n";
const char* const kGlobalSetup = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.05\nTAILSTAIRSHOTKEY = F7\n";

const std::string kParsed = "Zelvane - parsing setup file\nZelvane - parsing successful\n";
const std::string kNoFile =
    "Zelvane - parsing setup file\nZelvane - No Zelvane.ini file found, will use defaults\n";

enum class Where { Aircraft, Global };

struct Layout {
    const char* name;
    friend void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }
    Where plugin;         // where the plug-in is installed
    bool globalFile;      // Resources/plugins/Zelvane/Zelvane.ini
    bool aircraftFile;    // <aircraft>/plugins/Zelvane/Zelvane.ini
    const char* binding;  // the tail stairs' key, or nullptr for none
    bool namesTheFile;    // the log names the aircraft's file first
};

class Aircraft : public ::testing::Test {
protected:
    Aircraft()
    {
        zsim::HostOptions o;
        o.dataRefEditor = o.dataRefTool = false;
        host = std::make_unique<zsim::Host>(o);
    }

    fs::path root() const { return fs::path(host->root()); }
    fs::path globalFolder() const { return setupFolderUnder(root()); }
    fs::path aircraftFolder() const
    {
        return root() / "Aircraft" / "Tamrock Ostrava" / "plugins" / "Zelvane";
    }

    // The built plug-in copied into `folder`'s 64/ as a user installs it.
    fs::path install(const fs::path& folder)
    {
        const fs::path built(zlvtest::pluginPath());
        fs::create_directories(folder / "64");
        const fs::path copy = folder / "64" / built.filename();
        fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    XPLMPluginID load(const fs::path& plugin)
    {
        std::string error;
        XPLMPluginID id = host->load(plugin.u8string(), error);
        EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
        return id;
    }

    std::optional<std::string> tailstairsKey(XPLMPluginID id)
    {
        for (const zsim::Hotkey* k : host->hotkeys().liveOf(id))
            if (k->description == "00")
                return std::to_string(k->key);
        return std::nullopt;
    }

    // The plug-in names the file as the host names its paths: natively.
    std::string fileLine() const
    {
        return "Zelvane - setup file " + simulatorsForm(aircraftFolder() / "Zelvane.ini") + "\n";
    }

    std::unique_ptr<zsim::Host> host;
};

class AircraftLayout : public Aircraft, public ::testing::WithParamInterface<Layout> {};

TEST_P(AircraftLayout, ReadsTheFileTheSimulatorsFolderOrTheAircraftCarries)
{
    const Layout& c = GetParam();
    if (c.globalFile)
        write(globalFolder() / "Zelvane.ini", kGlobalSetup);
    if (c.aircraftFile)
        write(aircraftFolder() / "Zelvane.ini", kAircraftSetup);
    const XPLMPluginID id = load(install(c.plugin == Where::Aircraft ? aircraftFolder() : globalFolder()));
    ASSERT_EQ(host->start(id), 1);

    const std::string read = c.binding == nullptr ? kNoFile : kParsed;
    EXPECT_EQ(host->log().text(), (c.namesTheFile ? fileLine() : "") + read);
    const std::optional<std::string> key = tailstairsKey(id);
    if (c.binding == nullptr)
        EXPECT_FALSE(key.has_value());
    else
        EXPECT_EQ(key, std::string(c.binding));
    host->runFrames(1);
    EXPECT_EQ(host->tap(c.binding == nullptr ? 0x75 : std::stoi(c.binding), 0).calls(),
              c.binding == nullptr ? 0 : 1);
    host->runSeconds(6);
    EXPECT_EQ(host->readInt("tamrock/doors/tailstairs_transit"), c.binding == nullptr ? 0 : 99);

    host->unload(id);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
}

// Key codes: F6 is 117, F7 118.
const Layout kLayouts[] = {
    {"AircraftFileOnly", Where::Aircraft, false, true, "117", true},
    {"GlobalFileFirst", Where::Aircraft, true, true, "118", false},
    {"GlobalFileOnly", Where::Aircraft, true, false, "118", false},
    {"Neither", Where::Aircraft, false, false, nullptr, false},
    {"GlobalInstallWithNoFile", Where::Global, false, false, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Files, AircraftLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder where a setup file should be is no file: the simulator's folder
// then holds none, and one in the aircraft's place is not read either; nor
// is a file inside the fat layout's 64/, which is not the plug-in folder.
TEST_F(Aircraft, OnlyAFileInThePluginFolderIsRead)
{
    fs::create_directories(globalFolder() / "Zelvane.ini");
    write(aircraftFolder() / "Zelvane.ini", kAircraftSetup);
    XPLMPluginID id = load(install(aircraftFolder()));
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->log().text(), fileLine() + kParsed);
    host->unload(id);

    fs::remove(aircraftFolder() / "Zelvane.ini");
    fs::create_directories(aircraftFolder() / "Zelvane.ini");
    write(aircraftFolder() / "64" / "Zelvane.ini", kAircraftSetup);
    host->log().clear();
    id = load(install(aircraftFolder()));
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->log().text(), kNoFile);
    EXPECT_FALSE(tailstairsKey(id).has_value());
    host->unload(id);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
}

#if !defined(_WIN32)
// The host writes a plug-in's path into 256 bytes; a path that fills them
// may have been cut and would name some other file, so none is read. (Not
// on Windows, whose folders do not go this deep.)
TEST_F(Aircraft, APathTheHostHadToCutFindsNoFile)
{
    // Every folder on the way has a file, so that wherever a cut falls it
    // would find one.
    fs::path deep = aircraftFolder();
    write(deep / "Zelvane.ini", kAircraftSetup);
    while ((deep / "64" / fs::path(zlvtest::pluginPath()).filename()).string().size() < 300) {
        deep /= "deeper";
        write(deep / "Zelvane.ini", kAircraftSetup);
    }
    const XPLMPluginID id = load(install(deep));
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->log().text(), kNoFile);
    EXPECT_FALSE(tailstairsKey(id).has_value());
    host->unload(id);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
}
#endif

// A reload looks for the file as start-up does, whatever came or went in
// flight: the simulator's file first, then the aircraft's, named again.
struct ReloadLayout {
    const char* name;
    friend void PrintTo(const ReloadLayout& c, std::ostream* os) { *os << c.name; }
    // Each file's text at start-up and at the reload; nullptr: none there.
    const char* globalAtStart;
    const char* aircraftAtStart;
    const char* globalAtReload;
    const char* aircraftAtReload;
    const char* binding;  // the tail stairs' key after the reload, or nullptr
    bool namesTheFile;    // the reload's log names the aircraft's file first
};

class AircraftReload : public Aircraft, public ::testing::WithParamInterface<ReloadLayout> {
protected:
    void place(const fs::path& file, const char* text)
    {
        if (text != nullptr)
            write(file, text);
        else
            fs::remove(file);
    }
};

TEST_P(AircraftReload, LooksForTheFileAsStartUpDoes)
{
    const ReloadLayout& c = GetParam();
    place(globalFolder() / "Zelvane.ini", c.globalAtStart);
    place(aircraftFolder() / "Zelvane.ini", c.aircraftAtStart);
    const XPLMPluginID id = load(install(aircraftFolder()));
    ASSERT_EQ(host->start(id), 1);

    place(globalFolder() / "Zelvane.ini", c.globalAtReload);
    place(aircraftFolder() / "Zelvane.ini", c.aircraftAtReload);
    const std::size_t logAt = host->log().text().size();
    std::string error;
    ASSERT_TRUE(host->click("Plugins/Zelvane/Reload Zelvane.ini", error)) << error;
    const std::string read = c.binding == nullptr ? kNoFile : kParsed;
    EXPECT_EQ(host->log().text().substr(logAt), (c.namesTheFile ? fileLine() : "") + read);
    const std::optional<std::string> key = tailstairsKey(id);
    if (c.binding == nullptr)
        EXPECT_FALSE(key.has_value());
    else
        EXPECT_EQ(key, std::string(c.binding));
    host->unload(id);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
}

const char* const kEditedAircraftSetup = "[CONFIG]\nTAILSTAIRSHOTKEY = F8\n";

// Key codes: F6 is 117, F7 118, F8 119.
const ReloadLayout kReloadLayouts[] = {
    {"AircraftFileEdited", nullptr, kAircraftSetup, nullptr, kEditedAircraftSetup, "119", true},
    {"GlobalFileAddedInFlight", nullptr, kAircraftSetup, kGlobalSetup, kEditedAircraftSetup, "118", false},
    {"AircraftFileGoneGlobalAdded", nullptr, kAircraftSetup, kGlobalSetup, nullptr, "118", false},
    {"GlobalFileGoneAircraftRead", kGlobalSetup, kAircraftSetup, nullptr, kAircraftSetup, "117", true},
    {"BothGone", nullptr, kAircraftSetup, nullptr, nullptr, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Files, AircraftReload, ::testing::ValuesIn(kReloadLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A second start in the same library looks afresh too.
TEST_F(Aircraft, ARestartLooksAfresh)
{
    write(aircraftFolder() / "Zelvane.ini", kAircraftSetup);
    const XPLMPluginID id = load(install(aircraftFolder()));
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(tailstairsKey(id), "117");
    host->stop(id);
    write(globalFolder() / "Zelvane.ini", kGlobalSetup);
    const std::size_t restartAt = host->log().text().size();
    ASSERT_EQ(host->start(id), 1);
    EXPECT_EQ(host->log().text().substr(restartAt), kParsed);
    EXPECT_EQ(tailstairsKey(id), "118");
    host->unload(id);
    EXPECT_TRUE(host->faults().empty()) << host->faults().front();
}

// zelvane-sim runs a plug-in from an aircraft's folder as from the global one.
TEST_F(Aircraft, ZelvaneSimRunsThePluginFromAnAircraftFolder)
{
    write(aircraftFolder() / "Zelvane.ini", kAircraftSetup);
    const fs::path plugin = install(aircraftFolder());
    const fs::path script = root() / "aircraft.zsim";
    write(script, "log\nbindings\npress F6\nrun 6\nread tamrock/doors/tailstairs_transit\n");
    // Without its trailing separator, which Windows would read as escaping
    // the closing quote.
    const std::string rootArgument = root().parent_path().string();
    ProgramResult r = runProgram(quoted(ZLV_SIM_PATH) + " --root " + quoted(rootArgument) + " --plugin " +
                                 quoted(plugin.string()) + " " + quoted(script.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("| " + fileLine().substr(0, fileLine().size() - 1) + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("F6 DOWN \"00\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tamrock/doors/tailstairs_transit = 99"), std::string::npos) << r.out;
}

}  // namespace
