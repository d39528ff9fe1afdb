// zelvane-sim as its users run it: scripts, transcripts, errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Quoted once here, since each run joins these paths into a single command line.
const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = quoted(ZLV_PLUGIN_PATH);

// The caller removes the file. Its path is also the prefix the simulator puts before a script
// error, which is why the bad-script test keeps the returned string.
std::string writeScript(const std::string& name, const std::string& text)
{
    fs::path p = fs::temp_directory_path() / ("zlv-" + std::to_string(processId()) + "-" + name);
    std::ofstream(p) << text;
    return p.string();
}

TEST(Sim, DemoRunsTheBuiltPluginCleanly)
{
    // Run with no arguments, the program has to supply the plug-in, script and setup file itself.
    // The checks pick out lines that show the start, the parse, a bound key, a handled command and
    // a moved part, rather than fixing the whole output.
    ProgramResult r = runProgram(kSim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("start Zelvane \"tamrock.projects.zelvane\" -> 1"), std::string::npos)
        << r.out;
    // With the sample setup file the parts are bound and move.
    EXPECT_NE(r.out.find("| Zelvane - parsing successful"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("F9 SHIFT \"04\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("command tamrock/doors/cargo_bay_door_open -> 1 handler"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamrock/doors/tailstairs_transit = 99"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// Each script in data/scripts runs against the built plug-in and prints
// exactly its stored transcript.
TEST(Sim, ScriptsMatchTheirTranscripts)
{
    const fs::path dir = fs::path(ZLV_TEST_DATA) / "scripts";
    // Counts the scripts run, so an empty data folder fails the test instead of passing with
    // nothing compared.
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".zsim")
            continue;
        ++seen;
        // The companions share the script's stem: keys.zsim goes with keys.expected, keys.args and
        // keys.ini. Only the transcript is required.
        fs::path expected = entry.path(), args = entry.path();
        expected.replace_extension(".expected");
        args.replace_extension(".args");  // options the script runs with, if any
        std::string options = fs::exists(args) ? readFile(args) : "";
        // The options are pasted into the middle of the command line, ahead of the script's path,
        // so the newline ending the file has to go.
        if (!options.empty() && options.back() == '\n')
            options.pop_back();
        // A setup file beside the script is installed in a root of its own.
        fs::path ini = entry.path(), root;
        ini.replace_extension(".ini");
        if (fs::exists(ini)) {
            // Scripts share this folder name within one process, so it is cleared before use;
            // otherwise one script's log or setup file could reach the next, and copy_file would
            // throw on a file already there.
            root = fs::temp_directory_path() / ("zlv-script-root-" + std::to_string(processId()));
            fs::remove_all(root);
            fs::create_directories(root / "Resources" / "plugins" / "Zelvane");
            fs::copy_file(ini, root / "Resources" / "plugins" / "Zelvane" / "Zelvane.ini");
            options += " --root " + quoted(root.string());
        }
        ProgramResult r = runProgram(kSim + " --plugin " + kPlugin + " " + options + " " +
                                     quoted(entry.path().string()));
        EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.err;
        EXPECT_EQ(r.out, readFile(expected)) << entry.path();
        // An empty root means the script had no setup file and nothing was made.
        if (!root.empty())
            fs::remove_all(root);
    }
    EXPECT_GT(seen, 0);
}

// The message begins with the line number, so path, colon and message together form the error's
// start, as in "name.zsim:3: unknown command". PrintTo makes GoogleTest show a case by its name.
struct BadScript {
    const char* name;
    friend void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }
    const char* text;
    const char* message;
};

class SimBadScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(SimBadScript, NamesTheLineAndFails)
{
    const BadScript& c = GetParam();
    const std::string path = writeScript(std::string(c.name) + ".zsim", c.text);
    ProgramResult r = runProgram(kSim + " --plugin " + kPlugin + " " + quoted(path));
    // A script error exits with 1, while a plug-in that cannot be loaded exits with 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path + ":" + c.message), std::string::npos) << r.err;
    // The plug-in is still stopped cleanly.
    EXPECT_NE(r.out.find("stop\n"), std::string::npos) << r.out;
    fs::remove(path);
}

const BadScript kBadScripts[] = {
    {"unknown", "show\n# fine\nfly 3\n", "3: unknown command \"fly\""},
    {"keyname", "press F25\n", "1: unknown key name \"F25\""},
    {"seconds", "run\n", "1: \"run\" takes 1 argument"},
    {"number", "\nrun soon\n", "2: bad number of seconds \"soon\""},
    {"dataref", "read tamrock/doors/nothing\n", "1: no integer dataref \"tamrock/doors/nothing\""},
    {"restart", "start\n", "1: the plug-in is already started"},
    {"command", "command tamrock/doors/tailstairs\n",
     "1: no command \"tamrock/doors/tailstairs\""},
    {"holdname", "hold tamrock/doors/nothing_open 1\n",
     "1: no command \"tamrock/doors/nothing_open\""},
    {"holdtime", "hold tamrock/doors/tailstairs_open\n", "1: \"hold\" takes 2 arguments"},
    {"holdseconds", "hold tamrock/doors/tailstairs_open -1\n",
     "1: bad number of seconds \"-1\""},
    {"commands", "commands all\n", "1: \"commands\" takes 0 arguments"},
    {"clickpath", "click\n", "1: \"click\" takes a menu item's path"},
    {"clickitem", "click Plugins/Zelvane/Reload\n",
     "1: no item \"Reload\" in menu \"Zelvane\""},
    {"clickmenu", "click Plugins/Zelvane\n", "1: item \"Zelvane\" opens a menu"},
    {"menus", "menus Plugins\n", "1: \"menus\" takes 0 arguments"},
};

INSTANTIATE_TEST_SUITE_P(Lines, SimBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sim, APluginThatCannotBeLoadedIsReportedWithTheReason)
{
    ProgramResult r = runProgram(kSim + " --plugin /nonexistent/lin.xpl");
    EXPECT_EQ(r.status, 2);
    // The text after the colon is the reason and is not compared; the test fixes only the part
    // before it.
    EXPECT_NE(r.err.find("cannot load plug-in /nonexistent/lin.xpl: "), std::string::npos) << r.err;
}

TEST(Sim, LogIsWrittenToLogTxtInTheRoot)
{
    const fs::path root = fs::temp_directory_path() / ("zlv-root-" + std::to_string(processId()));
    // With the root removed beforehand, finding Log.txt afterwards shows that this run made both
    // the folder and the file.
    fs::remove_all(root);
    const std::string path = writeScript("log.zsim", "log\n");
    ProgramResult r = runProgram(kSim + " --root " + quoted(root.string()) + " " + quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(root / "Log.txt"));
    fs::remove_all(root);
    fs::remove(path);
}

}  // namespace

namespace {

// --setup installs the file where the plug-in reads it: the same session as
// with the file laid into the root by hand.
TEST(Sim, SetupOptionInstallsTheFileFirst)
{
    // The transcript is the one ScriptsMatchTheirTranscripts checks for keys.zsim, where the setup
    // file is copied into a root by hand. No .args options are passed here, so that transcript
    // must not come to depend on any.
    const fs::path dir = fs::path(ZLV_TEST_DATA) / "scripts";
    ProgramResult r = runProgram(kSim + " --plugin " + kPlugin + " --setup " +
                                 quoted((dir / "keys.ini").string()) + " " +
                                 quoted((dir / "keys.zsim").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, readFile(dir / "keys.expected"));
    // A missing setup file ends the run with status 1, and the error names the path as it was
    // given.
    r = runProgram(kSim + " --plugin " + kPlugin + " --setup /nonexistent/Zelvane.ini " +
                   quoted((dir / "keys.zsim").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no setup file /nonexistent/Zelvane.ini"), std::string::npos) << r.err;
}

}  // namespace
