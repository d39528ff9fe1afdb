// zelvane-sim as its users run it: scripts, transcripts, errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SetupFolder.h"
#include "RunProgram.h"
#include "TestPlugin.h"

namespace fs = std::filesystem;

namespace {

// Builds command lines for zelvane-sim, runs them through runProgram and judges the status, output
// and error text that come back. Scripts, roots and folders go under the temporary directory with
// the process id in their names, and are removed by the test that made them or by a Folder. Stored
// transcripts hold a version mark, which withVersion fills in before a comparison and asStored
// puts back when transcripts are rewritten. Tables of cases drive the bad scripts, the usage
// errors and the exit statuses, one test a row.
const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = quoted(zlvtest::pluginPath());

// Returns the path of a temporary file holding text. The process id in its name keeps test
// programs that run at the same time from overwriting each other's scripts. The caller removes the
// file.
std::string writeScript(const std::string& name, const std::string& text)
{
    fs::path p = fs::temp_directory_path() / ("zlv-" + std::to_string(processId()) + "-" + name);
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before the caller starts the program.
    std::ofstream(p) << text;
    return p.string();
}

TEST(Sim, DemoRunsTheBuiltPluginCleanly)
{
    ProgramResult r = runProgram(kSim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("start Zelvane \"tamrock.projects.zelvane\" -> 1"), std::string::npos) << r.out;
    // With the sample setup file the parts are bound and move.
    EXPECT_NE(r.out.find("| Zelvane - parsing successful"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("F9 SHIFT+DOWN \"04\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("command tamrock/doors/cargo_bay_door_open -> 1 handler"), std::string::npos)
        << r.out;
    // 99 is the last step of a run, so this line shows that the tailstairs went all the way and
    // did not merely start to move.
    EXPECT_NE(r.out.find("tamrock/doors/tailstairs_transit = 99"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// The demo's press lines that docs/authors.md shows are lines the demo
// prints.
TEST(Sim, TheAuthorsDocumentsDemoLinesAreTheDemos)
{
    ProgramResult r = runProgram(kSim);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string doc = readFile(ZLV_AUTHORS_DOC);
    const std::string lead = "two lines of the demo:\n\n";
    const std::size_t from = doc.find(lead);
    ASSERT_NE(from, std::string::npos) << "docs/authors.md no longer shows the demo's press lines";
    // Cuts out what stands between the lead and the next blank line. When no blank line follows,
    // find gives npos, the length stays larger than what is left, and substr takes the rest of the
    // document.
    std::istringstream block(
        doc.substr(from + lead.size(), doc.find("\n\n", from + lead.size()) - from - lead.size()));
    int shown = 0;
    // substr(4) drops the four characters of indent, so a line in the block needs at least four,
    // or substr throws. The newlines put on both sides make the match a whole line of the demo and
    // not a piece of a longer one.
    for (std::string line; std::getline(block, line); ++shown)
        EXPECT_NE(r.out.find("\n" + line.substr(4) + "\n"), std::string::npos)
            << "docs/authors.md shows a line the demo no longer prints:\n"
            << line << "\nthe demo prints:\n"
            << r.out;
    // The loop checks nothing when the block is empty, so the count is what makes that case fail.
    EXPECT_EQ(shown, 2);
}

// The transcripts write the plug-in's version as @ZLV_VERSION@, so that the
// one version, in project(), moves without rewriting them.
std::string withVersion(std::string text)
{
    const std::string mark = "@ZLV_VERSION@";
    // The search resumes at the start of the version just put in. That ends because the version
    // does not itself contain the mark.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), ZLV_VERSION);
    return text;
}

// The transcript as stored: the version written back as @ZLV_VERSION@.
std::string asStored(std::string text)
{
    const std::string version = ZLV_VERSION, mark = "@ZLV_VERSION@";
    // The search goes on behind the mark just written. Every occurrence of the version's text is
    // replaced, wherever in the transcript it stands.
    for (size_t at = text.find(version); at != std::string::npos; at = text.find(version, at + mark.size()))
        text.replace(at, version.size(), mark);
    return text;
}

// Each script in data/scripts runs against the built plug-in and prints
// exactly its stored transcript. ZLV_UPDATE_BASELINES=1 rewrites the
// transcripts from what the session prints.
TEST(Sim, ScriptsMatchTheirTranscripts)
{
    const fs::path dir = fs::path(ZLV_TEST_DATA) / "scripts";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".zsim")
            continue;
        ++seen;
        fs::path expected = entry.path(), args = entry.path();
        // A script's companions share its stem: for keys.zsim they are keys.expected, keys.args
        // and keys.ini. Only the transcript is required; the other two are looked for first.
        expected.replace_extension(".expected");
        args.replace_extension(".args");  // options the script runs with, if any
        // The text goes into the command line as it stands, so an option that needs quoting has to
        // be quoted in the .args file.
        std::string options = fs::exists(args) ? readFile(args) : "";
        // A final newline would end the shell's command before the script's path is reached. Only
        // one is removed, so the file must hold a single line.
        if (!options.empty() && options.back() == '\n')
            options.pop_back();
        // A setup file beside the script is installed in a root of its own.
        fs::path ini = entry.path(), root;
        ini.replace_extension(".ini");
        if (fs::exists(ini)) {
            // root stays empty for a script without a setup file, and the end of the loop goes by
            // that to know whether there is a folder to remove.
            root = fs::temp_directory_path() / ("zlv-script-root-" + std::to_string(processId()));
            // Every script with a setup file uses this same folder name, and copy_file throws if
            // its target exists, so whatever is left there has to go first.
            fs::remove_all(root);
            fs::create_directories(setupFolderUnder(root));
            fs::copy_file(ini, setupFileUnder(root));
            options += " --root " + quoted(root.string());
        }
        ProgramResult r =
            runProgram(kSim + " --plugin " + kPlugin + " " + options + " " + quoted(entry.path().string()));
        // EXPECT, not ASSERT: one failing script must not hide the ones after it, and the root
        // still has to be removed at the end of this pass.
        EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.err;
        // The variable only has to be set; its value is not looked at. The rewrite comes before
        // the comparison, so an update run also proves that the new file reads back as the
        // session's output. Binary mode keeps Windows from changing the line ends on the way.
        if (std::getenv("ZLV_UPDATE_BASELINES") != nullptr)
            std::ofstream(expected, std::ios::binary) << asStored(r.out);
        EXPECT_EQ(r.out, withVersion(readFile(expected))) << entry.path();
        if (!root.empty())
            fs::remove_all(root);
    }
    // A folder without any .zsim file would otherwise pass without a single run.
    EXPECT_GT(seen, 0);
}

// A whole script and the error it must cause. The message starts at the line number, for the test
// puts the script's path and a colon before it. Comment lines and blank lines count: the first row
// fails at 3 although "fly 3" is only its second command.
struct BadScript {
    const char* name;
    // googletest finds this function through the argument's type and prints the case's name in its
    // messages, where it would otherwise dump the struct's bytes.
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
    EXPECT_EQ(r.status, 3);
    // rfind from position 0 can match only at the very start, so this tests how the error begins.
    // Text after the expected message is allowed, which lets a row give just the part that
    // matters.
    EXPECT_EQ(r.err.rfind(path + ":" + c.message, 0), 0u) << r.err;
    // One newline means one line: no second error follows the first, and stopping the plug-in adds
    // none of its own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The plug-in is still stopped cleanly.
    EXPECT_NE(r.out.find("stop\n"), std::string::npos) << r.out;
    fs::remove(path);
}

const BadScript kBadScripts[] = {
    {"unknown", "show\n# fine\nfly 3\n", "3: unknown command \"fly\""},
    {"keyname", "press F25\n", "1: unknown key name \"F25\""},
    {"seconds", "run\n", "1: \"run\" takes 1 argument"},
    {"number", "\nrun soon\n", "2: bad number of seconds \"soon\""},
    {"pressflags", "press F5 SHIFT+DOWN\n",
     "1: \"press\" takes the modifiers held with the key (SHIFT, ALT, CONTROL); DOWN and UP are the key's "
     "own messages"},
    {"pressfor", "press F5 for\n",
     "1: \"press\" takes a key, its modifiers if any, and \"for SECONDS\" to hold it"},
    {"pressforafter", "press F5 SHIFT 2 for\n",
     "1: \"press\" takes a key, its modifiers if any, and \"for SECONDS\" to hold it"},
    {"pressseconds", "press F5 SHIFT for soon\n", "1: bad number of seconds \"soon\""},
    {"dataref", "read tamrock/doors/nothing\n", "1: no integer dataref \"tamrock/doors/nothing\""},
    {"restart", "start\n", "1: the plug-in is already started"},
    {"command", "command tamrock/doors/tailstairs\n", "1: no command \"tamrock/doors/tailstairs\""},
    {"holdname", "hold tamrock/doors/nothing_open 1\n", "1: no command \"tamrock/doors/nothing_open\""},
    {"holdtime", "hold tamrock/doors/tailstairs_open\n", "1: \"hold\" takes 2 arguments"},
    {"holdseconds", "hold tamrock/doors/tailstairs_open -1\n", "1: bad number of seconds \"-1\""},
    {"commands", "commands all\n", "1: \"commands\" takes 0 arguments"},
    {"clickpath", "click\n",
     "1: \"click\" takes a menu item's path, such as Plugins/Zelvane/Reload Zelvane.ini"},
    {"clickitem", "click Plugins/Zelvane/Reload\n", "1: no item \"Reload\" in menu \"Zelvane\""},
    {"clickmenu", "click Plugins/Zelvane\n", "1: item \"Zelvane\" opens a menu"},
    {"clickwithoutplugins", "click Zelvane/Reload Zelvane.ini\n",
     "1: no menu \"Zelvane\" in the menu bar, whose menus are Plugins; did you mean Plugins/Zelvane/Reload "
     "Zelvane.ini?"},
    {"clickelsewhere", "click Window/Go\n",
     "1: no menu \"Window\" in the menu bar, whose menus are Plugins; the one item is Plugins/Zelvane/Reload "
     "Zelvane.ini"},
    {"menus", "menus Plugins\n", "1: \"menus\" takes 0 arguments"},
    {"disable_twice", "disable\ndisable\n", "2: the plug-in is already disabled"},
    {"enable_enabled", "enable\n", "1: the plug-in is already enabled"},
    {"disable_stopped", "stop\ndisable\n", "2: the plug-in is not started"},
    {"flight_words", "flight KSEA\n", "1: \"flight\" takes 0 arguments"},
};

// These names also become part of the script's file name in the test above, one more reason to
// keep them to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, SimBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sim, APluginThatCannotBeLoadedIsReportedWithTheReason)
{
    ProgramResult r = runProgram(kSim + " --plugin /nonexistent/lin.xpl");
    EXPECT_EQ(r.status, 4);
    // The check stops at the colon because the reason after it may be worded differently from one
    // system to another.
    EXPECT_NE(r.err.find("cannot load plug-in /nonexistent/lin.xpl: "), std::string::npos) << r.err;
}

// The log of a session is the session's own: a root given gets no Log.txt.
TEST(Sim, TheLogStaysOutOfARootGiven)
{
    const fs::path root = fs::temp_directory_path() / ("zlv-root-" + std::to_string(processId()));
    // The folder has to start out empty, or the is_empty check below would fail over something an
    // earlier run left behind.
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string path = writeScript("log.zsim", "log\n");
    ProgramResult r = runProgram(kSim + " --root " + quoted(root.string()) + " " + quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    // Shows that the session did have a log with the plug-in's lines in it. Without this, an empty
    // root would prove nothing.
    EXPECT_NE(r.out.find("| Zelvane - "), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(root));
    fs::remove_all(root);
    fs::remove(path);
}

}  // namespace

namespace {

// --setup installs the file where the plug-in reads it: the same session as
// with the file laid into the root by hand.
// The frames' seed picks the session: the default's transcript again with
// --frame-seed 1, another with another seed, the same every time.
TEST(Sim, TheFrameSeedPicksTheFrames)
{
    const fs::path dir = fs::path(ZLV_TEST_DATA) / "scripts";
    // All but the seed is fixed in this string, so the runs below can differ through the seed
    // alone.
    const std::string run = kSim + " --plugin " + kPlugin + " --setup " +
                            quoted((dir / "keys.ini").string()) + " " + quoted((dir / "keys.zsim").string());
    const std::string stored = withVersion(readFile(dir / "keys.expected"));
    EXPECT_EQ(runProgram(run + " --frame-seed 1").out, stored);
    const ProgramResult other = runProgram(run + " --frame-seed 2");
    EXPECT_EQ(other.status, 0) << other.err;
    // This holds only while keys.zsim prints something that depends on the frames; keep that in
    // mind when changing the script.
    EXPECT_NE(other.out, stored);
    // A second run with the same seed has to repeat the first exactly. Without it, output that
    // varied at random would pass the line above.
    EXPECT_EQ(runProgram(run + " --frame-seed 2").out, other.out);
}

// A simulator with SDK 2.0 lacks XPLMRemoveMenuItem, which the plug-in
// calls at stop: a fault, status 5; with 2.1 the same session is clean.
TEST(Sim, AnOlderSdkLeavesANewerCallUnbound)
{
    const std::string path = writeScript("sdk.zsim", "run 0.1\n");
    ProgramResult r = runProgram(kSim + " --plugin " + kPlugin + " --sdk 2.0 " + quoted(path));
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("called XPLMRemoveMenuItem, which SDK 2.0 does not have (it is SDK 2.1)"),
              std::string::npos)
        << r.err;
    // The counterpart: the same script and plug-in with the SDK alone changed, so the fault above
    // comes from the missing call and not from the session.
    r = runProgram(kSim + " --plugin " + kPlugin + " --sdk 2.1 " + quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove(path);
}

TEST(Sim, SetupOptionInstallsTheFileFirst)
{
    const fs::path dir = fs::path(ZLV_TEST_DATA) / "scripts";
    ProgramResult r =
        runProgram(kSim + " --plugin " + kPlugin + " --setup " + quoted((dir / "keys.ini").string()) + " " +
                   quoted((dir / "keys.zsim").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // ScriptsMatchTheirTranscripts compares the same transcript after copying keys.ini into a root
    // itself. The two roots have different paths, so a transcript must not show where its root is.
    EXPECT_EQ(r.out, withVersion(readFile(dir / "keys.expected")));
    r = runProgram(kSim + " --plugin " + kPlugin + " --setup /nonexistent/Zelvane.ini " +
                   quoted((dir / "keys.zsim").string()));
    // The same script ran cleanly just before, so status 2 is down to the setup file alone.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no setup file /nonexistent/Zelvane.ini"), std::string::npos) << r.err;
}

}  // namespace

// --- the command line: help, version, mistakes, exit statuses ------------

namespace {

// A command line run from inside `dir`.
std::string inFolder(const fs::path& dir, const std::string& command)
{
#if defined(_WIN32)
    // With /d, cd changes the drive as well; without it a folder on another drive would not become
    // the current one.
    return "cd /d " + quoted(dir.string()) + " && " + command;
#else
    // && keeps the command from running in the wrong folder when cd fails.
    return "cd " + quoted(dir.string()) + " && " + command;
#endif
}

// A folder of the test's own, removed when it ends.
class Folder {
public:
    // Clears the path before creating it, since a run that was broken off may have left files
    // there. Two Folders with the same name in one process share one path, and the first to end
    // deletes it for both, so they must not be alive together.
    explicit Folder(const std::string& name)
        : path_(fs::temp_directory_path() / ("zlv-" + name + "-" + std::to_string(processId())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(CommandLine, HelpListsEverySubcommandAndEveryExitStatus)
{
    ProgramResult r = runProgram(kSim + " help");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: zelvane-sim ", 0), 0u) << r.out;
    // The leading newlines and the column spacing are part of each match, so the help's layout is
    // checked as well. An entry that ends in a newline fixes its line to the end; the others leave
    // the rest of the line open.
    for (const char* line :
         {"\n  check   what the plug-in makes of a setup file", "\n  live    ", "\n  plot    ",
          "\n  help    ", "\n   0  all went well\n", "\n   3  a script line is wrong",
          "\n   4  the plug-in cannot be loaded", "\n  64  a bad option or operand\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.err, "");
    // --help says the same.
    EXPECT_EQ(runProgram(kSim + " --help").out, r.out);
    // help with a subcommand's name is that subcommand's --help.
    const ProgramResult check = runProgram(kSim + " help check");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, runProgram(kSim + " check --help").out);
    EXPECT_EQ(check.out.rfind("usage: zelvane-sim check FILE", 0), 0u) << check.out;
}

TEST(CommandLine, VersionIsTheProjectsVersion)
{
    ProgramResult r = runProgram(kSim + " --version");
    EXPECT_EQ(r.status, 0);
    // ZLV_VERSION has to be a string literal: the compiler joins it with the literals on either
    // side.
    EXPECT_EQ(r.out, "zelvane-sim " ZLV_VERSION "\n");
}

// One wrong command line and its error. args is put behind the program's name unquoted, so the
// shell splits it into words; err leaves out the final newline, which the test adds.
struct UsageCase {
    const char* name;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
    const char* args;
    const char* err;  // the one line printed
};

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

// A usage error is one line that says what was wrong and where to look,
// with status 64 whichever subcommand it is.
TEST_P(CommandLineUsage, IsOneLineAndStatus64)
{
    const UsageCase& c = GetParam();
    // An empty current folder makes sure that no word such as chek or a.zsim happens to name a
    // file there. An existing file would be taken as the script, as
    // FilesInTheCurrentFolderAreFoundByName shows, and the usage error would not appear.
    Folder empty("usage");
    ProgramResult r = runProgram(inFolder(empty.path(), kSim + " " + c.args));
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, std::string(c.err) + "\n");
    EXPECT_EQ(r.out, "");
}

// lvie is two single-letter changes away from live, more than a short name is allowed, yet it gets
// a suggestion: swapping two neighbouring letters has to count as one edit. In the seed rows
// 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number, so frame_seed_too_large is
// past the limit by exactly one.
const UsageCase kUsageCases[] = {
    {"check_misspelt", "chek", "zelvane-sim: unknown subcommand \"chek\"; did you mean check?"},
    {"check_letters_swapped", "chcek", "zelvane-sim: unknown subcommand \"chcek\"; did you mean check?"},
    {"live_letters_swapped", "lvie --fps 30", "zelvane-sim: unknown subcommand \"lvie\"; did you mean live?"},
    {"plot_capitalised", "Plot x.zsim", "zelvane-sim: unknown subcommand \"Plot\"; did you mean plot?"},
    // Two edits from a long name, and from a short one only one.
    {"check_two_edits_off", "chk", "zelvane-sim: unknown subcommand \"chk\"; did you mean check?"},
    {"help_two_edits_off", "help helpme",
     "zelvane-sim help: unknown subcommand \"helpme\" (zelvane-sim help lists them)"},
    {"help_of_a_misspelt_subcommand", "help chek",
     "zelvane-sim help: unknown subcommand \"chek\"; did you mean check?"},
    {"help_of_no_subcommand", "help frobnicate",
     "zelvane-sim help: unknown subcommand \"frobnicate\" (zelvane-sim help lists them)"},
    {"unknown_option", "--frobnicate",
     "zelvane-sim: unknown option \"--frobnicate\" (zelvane-sim --help shows the usage)"},
    {"fps_not_a_whole_number", "--fps 3x",
     "zelvane-sim: --fps takes 1 to 10000, not \"3x\" (zelvane-sim --help shows the usage)"},
    {"frame_seed_not_a_number", "--frame-seed -1",
     "zelvane-sim: --frame-seed takes a number from 0 to 18446744073709551615, not \"-1\" (zelvane-sim --help "
     "shows the usage)"},
    {"frame_seed_too_large", "--frame-seed 18446744073709551616",
     "zelvane-sim: --frame-seed takes a number from 0 to 18446744073709551615, not \"18446744073709551616\" "
     "(zelvane-sim --help shows the usage)"},
    {"sdk_unknown", "--sdk 1.0",
     "zelvane-sim: --sdk takes 2.0, 2.1, 3 or 4, not \"1.0\" (zelvane-sim --help shows the usage)"},
    {"two_scripts", "a.zsim b.zsim",
     "zelvane-sim: one script at a time, not \"a.zsim\" and \"b.zsim\" (zelvane-sim --help shows the usage)"},
    {"check_unknown_option", "check x.ini --frobnicate",
     "zelvane-sim check: unknown option \"--frobnicate\" (zelvane-sim check --help shows the usage)"},
    {"check_without_a_file", "check",
     "zelvane-sim check: no setup file given (zelvane-sim check --help shows the usage)"},
    {"live_fps_without_a_value", "live --fps",
     "zelvane-sim live: --fps needs a number of frames a second (zelvane-sim live --help shows the usage)"},
    {"plot_without_svg", "plot",
     "zelvane-sim plot: no --svg file given (zelvane-sim plot --help shows the usage)"},
    {"plot_svg_without_a_value", "plot --svg",
     "zelvane-sim plot: --svg needs a file (zelvane-sim plot --help shows the usage)"},
};

INSTANTIATE_TEST_SUITE_P(Mistakes, CommandLineUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file named like a misspelt subcommand is still a script, and a plug-in
// named without a folder is the one in the current folder.
TEST(CommandLine, FilesInTheCurrentFolderAreFoundByName)
{
    Folder here("here");
    // filename() drops the folder, leaving a bare name. System loaders usually look for a bare
    // name along their own search path, so the program itself has to point it at the current
    // folder.
    const std::string plugin = fs::path(zlvtest::pluginPath()).filename().string();
    fs::copy_file(zlvtest::pluginPath(), here.path() / plugin);
    // Without this file, chek gets the answer "did you mean check?"; its existence has to win over
    // the suggestion, even without a .zsim ending.
    std::ofstream(here.path() / "chek") << "read tamrock/doors/tailstairs_transit\n";
    ProgramResult r = runProgram(inFolder(here.path(), kSim + " chek --plugin " + plugin));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("read tamrock/doors/tailstairs_transit = 0"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// What goes wrong outside the plug-in and the script ends in one line too.
TEST(CommandLine, ARootThatIsNoFolderIsOneLine)
{
    Folder here("root");
    std::ofstream(here.path() / "FILE", std::ios::binary) << "a file, not a folder\n";
    // Two ways for a root to be unusable: the path is itself a file, or it has a file where a
    // parent folder should be, so that the folder cannot be created either.
    for (const fs::path& root : {here.path() / "FILE", here.path() / "FILE" / "x"}) {
        ProgramResult r = runProgram(kSim + " --plugin " + kPlugin + " --root " + quoted(root.string()));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("zelvane-sim: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(root.string()), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The refused runs must leave the file that stood in the way exactly as it was.
    EXPECT_EQ(readFile(here.path() / "FILE"), "a file, not a folder\n");
}

struct StatusCase {
    const char* name;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    const char* args;  // {plugin}, {leaky}, {script}, {bad}, {ini}, {svg}, {folder} are filled in
    int status;
};

class CommandLineStatus : public ::testing::TestWithParam<StatusCase> {};

// Each kind of failure has one status, whichever subcommand meets it.
TEST_P(CommandLineStatus, IsTheSameInEverySubcommand)
{
    const StatusCase& c = GetParam();
    Folder here("status");
    std::ofstream(here.path() / "good.zsim") << "run 0.5\n";
    // The bad line comes second, so the plug-in has been loaded and has run before the script
    // fails.
    std::ofstream(here.path() / "bad.zsim") << "run 0.5\nfly\n";
    // A step interval of 0.05 s makes a full run of 99 * 0.05 = 4.95 s, well within the 1/30 s to
    // 60 s that check takes as plausible.
    std::ofstream(here.path() / "Zelvane.ini") << "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.05\n";
    std::string args = c.args;
    const std::pair<std::string, std::string> fills[] = {
        {"{plugin}", kPlugin},
        {"{leaky}", quoted(ZLV_LEAKY_PLUGIN_PATH)},
        {"{script}", quoted((here.path() / "good.zsim").string())},
        {"{bad}", quoted((here.path() / "bad.zsim").string())},
        {"{ini}", quoted((here.path() / "Zelvane.ini").string())},
        {"{svg}", quoted((here.path() / "out.svg").string())},
        {"{folder}", quoted(here.path().string())},
    };
    // Each search starts again from the front, so a mark used twice is filled in twice. The loop
    // ends only if no text contains its own mark.
    for (const auto& [mark, text] : fills)
        for (std::size_t at = args.find(mark); at != std::string::npos; at = args.find(mark))
            args.replace(at, mark.size(), text);
    ProgramResult r = runProgram(kSim + " " + args);
    EXPECT_EQ(r.status, c.status) << args << "\n" << r.err;
}

// Rows come in groups that meet the same failure through different subcommands.
// plot_svg_is_a_folder expects 73 and not 2, for an output that cannot be written is kept apart
// from an input that cannot be read. check_fault expects 5 whatever else the report holds, because
// CheckReport::status looks at the faults before parse errors and warnings.
const StatusCase kStatusCases[] = {
    {"script_runs", "--plugin {plugin} {script}", 0},
    {"script_missing", "--plugin {plugin} /nonexistent/x.zsim", 2},
    {"script_setup_missing", "--plugin {plugin} --setup /nonexistent/Zelvane.ini {script}", 2},
    {"plot_setup_missing", "plot --plugin {plugin} --setup /nonexistent/Zelvane.ini --svg {svg} {script}", 2},
    {"check_setup_missing", "check --plugin {plugin} /nonexistent/Zelvane.ini", 2},
    {"script_is_a_folder", "--plugin {plugin} {folder}", 2},
    {"plot_script_is_a_folder", "plot --plugin {plugin} --svg {svg} {folder}", 2},
    {"plot_svg_is_a_folder", "plot --plugin {plugin} --svg {folder} {script}", 73},
    {"script_bad_line", "--plugin {plugin} {bad}", 3},
    {"plot_bad_line", "plot --plugin {plugin} --svg {svg} {bad}", 3},
    {"script_cannot_load", "--plugin /nonexistent/lin.xpl {script}", 4},
    {"plot_cannot_load", "plot --plugin /nonexistent/lin.xpl --svg {svg} {script}", 4},
    {"check_cannot_load", "check --plugin /nonexistent/lin.xpl {ini}", 4},
    {"script_fault", "--plugin {leaky} {script}", 5},
    {"plot_fault", "plot --plugin {leaky} --svg {svg} {script}", 5},
    {"check_fault", "check --plugin {leaky} {ini}", 5},
    {"live_usage", "live --frobnicate", 64},
};

INSTANTIATE_TEST_SUITE_P(Failures, CommandLineStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
