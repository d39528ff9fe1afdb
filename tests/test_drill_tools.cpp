// Bad-inputs drill for the tools: what a careless command line, or a
// strange file, can put in front of zelvane-sim. Whatever it meets, it ends
// within a few seconds with the status that tells the kind of failure, and
// the files it was given are, to the byte, what they were: a root given is
// only read, an output never lands on an input, and the temporary root it
// made for itself is gone, a signal's end included.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "SetupFolder.h"
#include "FileTree.h"
#include "RunProgram.h"
#include "TestPlugin.h"

namespace {

namespace fs = std::filesystem;

const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = quoted(zlvtest::pluginPath());
// A slow machine's bound; a case that waits on its input would take for ever.
const double kSecondsAtMost = 20.0;

const char* const kPilotSetup = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\nTAILSTAIRSHOTKEY = F6\n";
const char* const kAuthorSetup = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.01\nTAILSTAIRSHOTKEY = F5\n";

// A scratch folder of the drill's own, holding a pilot's simulator (root/,
// with its Zelvane.ini), an author's setup file and a script.
class Scratch {
public:
    Scratch()
    {
        static int n = 0;
        path_ = fs::temp_directory_path() /
                ("zlv-tools-drill-" + std::to_string(processId()) + "-" + std::to_string(++n));
        fs::remove_all(path_);
        fs::create_directories(setupFolder());
        fs::create_directories(path_ / "tmp");
        write(setupFolder() / "Zelvane.ini", kPilotSetup);
        write(path_ / "setup.ini", kAuthorSetup);
        write(path_ / "s.zsim", "press F5\nrun 2\nshow\n");
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path setupFolder() const { return setupFolderUnder(path_ / "root"); }
    static void write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

// `args` with every "@" made the scratch folder.
std::string expand(const std::string& args, const fs::path& dir)
{
    std::string out;
    for (char c : args)
        out += c == '@' ? dir.string() : std::string(1, c);
    return out;
}

struct Timed {
    ProgramResult result;
    double seconds = 0;
};

// The tool run with its temporary folder in the scratch folder, so that
// what it leaves there is seen; its standard output to `out` when given.
Timed runTool(const std::string& args, const fs::path& dir, const std::string& out, int memoryMiB = 0,
              const char* tmpdir = "tmp")
{
    std::string line = kSim + " " + expand(args, dir);
#if !defined(_WIN32)
    // A hang fails the case rather than the whole run.
    line = "TMPDIR=" + quoted((dir / tmpdir).string()) + " timeout -k 1 " +
           std::to_string(int(kSecondsAtMost) + 10) + " " + line;
    if (!out.empty())
        line = "{ " + line + " >" + out + "; }";
    if (memoryMiB != 0)
        line = "ulimit -v " + std::to_string(memoryMiB * 1024) + " && " + line;
#else
    (void)out;
    (void)memoryMiB;
    (void)tmpdir;
#endif
    const auto begin = std::chrono::steady_clock::now();
    Timed t;
    t.result = runProgram(line);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return t;
}

struct ToolCase {
    const char* name;
    std::function<void(const Scratch&)> lay;  // what the case adds to the scratch folder
    const char* args;                         // "@" is the scratch folder
    int status;
    const char* said;           // a piece of what it says on its standard error (or output)
    const char* made = "";      // the one file the run may add, under the scratch folder
    const char* stdoutTo = "";  // a file the standard output goes to instead
    // The virtual memory the run is held to, in MiB, where memory is the
    // fault (0: none); not under the address sanitizer, whose shadow alone
    // is larger.
    int memoryMiB = 0;
    // The status is a report's, on the standard output: nothing on the
    // standard error.
    bool report = false;
    // The temporary folder the run is given, in the scratch folder.
    const char* tmpdir = "tmp";
    friend void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

#if !defined(_WIN32)
// An aircraft folder, ac/, in the scratch folder, holding one object
// beside what the case adds (the cases that use it name files Windows
// cannot have, or read /proc).
const char* const kObjectHeader = "I\n800\nOBJ\n";
fs::path aircraftIn(const Scratch& s)
{
    const fs::path folder = s.path() / "ac";
    fs::create_directories(folder);
    Scratch::write(folder / "a.obj",
                   std::string(kObjectHeader) + "ANIM_show 1 99 tamrock/doors/tailstairs_transit\n");
    return folder;
}
#endif

void nothing(const Scratch&) {}

#if !defined(_WIN32)
void fifo(const fs::path& path)
{
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}
#endif

#if !defined(_WIN32)
// A temporary folder in which the tools' root leaves the plug-in no room
// for its setup file's path (511 bytes).
const std::string kLongTmpdir = "tmp/" + std::string(250, 'x') + "/" + std::string(230, 'y');
void longTmpdir(const Scratch& s)
{
    fs::create_directories(s.path() / kLongTmpdir);
}
#endif

const ToolCase kCases[] = {
#if !defined(_WIN32)
    {"check_tmpdir_too_long", longTmpdir, "check @/setup.ini", 2, "TMPDIR is too long for the plug-in", "",
     "", 0, false, kLongTmpdir.c_str()},
    {"session_tmpdir_too_long", longTmpdir, "--setup @/setup.ini @/s.zsim", 2,
     "TMPDIR is too long for the plug-in", "", "", 0, false, kLongTmpdir.c_str()},
    {"plugin_fifo", [](const Scratch& s) { fifo(s.path() / "f.xpl"); }, "--plugin @/f.xpl @/s.zsim", 4,
     "cannot load plug-in @/f.xpl: @/f.xpl is not a regular file"},
    {"check_plugin_fifo", [](const Scratch& s) { fifo(s.path() / "f.xpl"); },
     "check @/setup.ini --plugin @/f.xpl", 4, "is not a regular file"},
    {"plot_plugin_fifo", [](const Scratch& s) { fifo(s.path() / "f.xpl"); },
     "plot @/s.zsim --svg @/out.svg --plugin @/f.xpl", 4, "is not a regular file"},
    {"setup_fifo", [](const Scratch& s) { fifo(s.path() / "f.ini"); }, "--setup @/f.ini @/s.zsim", 2,
     "@/f.ini is not a regular file"},
    {"root_setup_fifo", [](const Scratch& s) { fifo(s.setupFolder() / "Zelvane.ini"); },
     "--root @/root --setup @/setup.ini @/s.zsim", 0, "tamrock/doors/tailstairs_transit = 99"},
    {"root_setup_fifo_alone", [](const Scratch& s) { fifo(s.setupFolder() / "Zelvane.ini"); },
     "--root @/root @/s.zsim", 0, "tamrock/doors/tailstairs_transit = 0"},
    {"svg_fifo", [](const Scratch& s) { fifo(s.path() / "f.svg"); }, "plot @/s.zsim --svg @/f.svg", 73,
     "@/f.svg is not a regular file"},
    {"script_unreadable", nothing, "/proc/self/mem", 2, "cannot read script /proc/self/mem"},
    {"script_endless", nothing, "/dev/zero", 2, "/dev/zero is not a regular file"},
    {"root_setup_symlink",
     [](const Scratch& s) {
         Scratch::write(s.path() / "pilot.ini", kPilotSetup);
         fs::remove(s.setupFolder() / "Zelvane.ini");
         fs::create_symlink(s.path() / "pilot.ini", s.setupFolder() / "Zelvane.ini");
     },
     "--root @/root --setup @/setup.ini @/s.zsim", 0, "tamrock/doors/tailstairs_transit = 99"},
    {"stdout_full_script", nothing, "@/s.zsim", 73, "cannot write standard output", "", "/dev/full"},
    {"stdout_full_check", nothing, "check --json @/setup.ini", 73, "cannot write standard output", "",
     "/dev/full"},
    // A hard link to the pilot's setup file, outside the root: that file.
    {"svg_hard_link_to_root_setup",
     [](const Scratch& s) { fs::create_hard_link(s.setupFolder() / "Zelvane.ini", s.path() / "link.svg"); },
     "plot @/s.zsim --root @/root --svg @/link.svg", 64, "of the root given under another name"},
    {"svg_device", nothing, "plot @/s.zsim --svg /dev/full", 73, "/dev/full is not a regular file"},
    // A name that would forge the report's last line, and one that would
    // turn what follows it around, are shown escaped.
    {"aircraft_name_across_lines",
     [](const Scratch& s) {
         Scratch::write(aircraftIn(s) / "evil\nresult: clean; aircraft: clean (exit status 0)\n.obj", "x");
     },
     "check --aircraft @/ac @/setup.ini", 0,
     "evil\\x0aresult: clean; aircraft: clean (exit status 0)\\x0a.obj is not", "", "", 0, true},
    {"aircraft_name_reversed",
     [](const Scratch& s) { Scratch::write(aircraftIn(s) / "a\u202etxt.obj", "x"); },
     "check --aircraft @/ac @/setup.ini", 0, "a\\u202etxt.obj is not", "", "", 0, true},
    // 16 MB of one line: the first 20 findings, then a count, in memory
    // that does not grow with the file.
    {"aircraft_findings_alike",
     [](const Scratch& s) {
         std::string text = kObjectHeader;
         for (int i = 0; i < 500000; ++i)
             text += "ANIM_show 0 1 tamrock/doors/x\n";
         Scratch::write(aircraftIn(s) / "big.obj", text);
     },
     "check --aircraft @/ac @/setup.ini", 2, "big.obj: and 499980 more like it", "", "", 256, true},
    {"aircraft_object_unreadable",
     [](const Scratch& s) { fs::create_symlink("/proc/self/mem", aircraftIn(s) / "mem.obj"); },
     "check --aircraft @/ac @/setup.ini", 2, "error: mem.obj cannot be read", "", "", 0, true},
#else
    {"setup_nul", nothing, "--setup NUL @/s.zsim", 2, "NUL is a device, not a setup file"},
    {"setup_con", nothing, "--setup CON @/s.zsim", 2, "CON is a device, not a setup file"},
#endif
    {"plugin_folder", [](const Scratch& s) { fs::create_directories(s.path() / "f.xpl"); },
     "--plugin @/f.xpl @/s.zsim", 4, "is a folder, not a plug-in file"},
    {"root_only_read", nothing, "--root @/root @/s.zsim", 0, "tamrock/doors/tailstairs_transit = 0"},
    {"root_with_setup", nothing, "--root @/root --setup @/setup.ini @/s.zsim", 0,
     "tamrock/doors/tailstairs_transit = 99"},
    {"root_setup_self_named",
     [](const Scratch& s) {
         Scratch::write(s.setupFolder() / "Zelvane.ini", kAuthorSetup + std::string(2 << 20, ';'));
     },
     "--root @/root --setup @/root/Resources/plugins/Zelvane/Zelvane.ini @/s.zsim", 0,
     "tamrock/doors/tailstairs_transit = 99"},
    {"plot_root", nothing, "plot @/s.zsim --root @/root --svg @/out.svg", 0,
     "tamrock/doors/tailstairs_transit", "out.svg"},
    {"check_root_file", nothing, "check @/root/Resources/plugins/Zelvane/Zelvane.ini", 0, "result: clean"},
    {"demo_root", nothing, "--root @/root", 0, "tamrock/doors/tailstairs_transit"},
    {"root_missing", nothing, "--root @/nothere @/s.zsim", 2, "no root folder @/nothere"},
    {"root_a_file", nothing, "--root @/setup.ini @/s.zsim", 2, "@/setup.ini is not a folder"},
    {"script_too_long",
     [](const Scratch& s) { Scratch::write(s.path() / "s.zsim", std::string(2 << 20, '\n')); }, "@/s.zsim", 2,
     "is longer than 1024 KiB"},
    {"script_line_too_long",
     [](const Scratch& s) {
         Scratch::write(s.path() / "s.zsim", "show\n#" + std::string(10000, 'x') + "\n");
     },
     "@/s.zsim", 3, "s.zsim:2: a line longer than 4096 characters"},
    {"svg_onto_setup", nothing, "plot @/s.zsim --setup @/setup.ini --svg @/setup.ini", 64,
     "--svg @/setup.ini is an input of the session"},
    {"svg_onto_script", nothing, "plot @/s.zsim --svg @/s.zsim", 64, "--svg @/s.zsim is an input"},
    {"svg_into_root", nothing, "plot @/s.zsim --root @/root --svg @/root/out.svg", 64,
     "lies in the root given"},
    {"svg_onto_root_setup", nothing,
     "plot @/s.zsim --root @/root --svg @/root/Resources/plugins/Zelvane/Zelvane.ini", 64,
     "lies in the root given"},
    {"setup_twice", nothing, "--setup @/setup.ini --setup @/setup.ini @/s.zsim", 64, "--setup given twice"},
    {"svg_twice", nothing, "plot @/s.zsim --svg @/a.svg --svg @/b.svg", 64, "--svg given twice"},
    {"version_extra", nothing, "--version @/s.zsim", 64, "--version takes nothing else"},
};

class ToolDrill : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolDrill, EndsAtOnceWithItsStatusAndEveryFileAsItWas)
{
    const ToolCase& c = GetParam();
    Scratch scratch;
    c.lay(scratch);
    std::map<std::string, std::string> before = treeOf(scratch.path());
    std::string args = c.args;
    if (args.find("--plugin") == std::string::npos && args.find("--version") == std::string::npos)
        args += " --plugin " + kPlugin;
    const Timed t = runTool(args, scratch.path(), c.stdoutTo, kSanitized ? 0 : c.memoryMiB, c.tmpdir);

    EXPECT_EQ(t.result.status, c.status) << t.result.out << t.result.err;
    EXPECT_LT(t.seconds, kSecondsAtMost);
    const std::string said = expand(c.said, scratch.path());
    EXPECT_NE((t.result.err + t.result.out).find(said), std::string::npos)
        << "wanted: " << said << "\nout: " << t.result.out << "\nerr: " << t.result.err;
    if (c.report) {
        EXPECT_EQ(t.result.err, "");
        // One result line, the report's last.
        EXPECT_EQ(t.result.out.find("\nresult: "), t.result.out.rfind("\nresult: ")) << t.result.out;
    } else if (c.status != 0 && c.status != 1) {
        EXPECT_EQ(std::count(t.result.err.begin(), t.result.err.end(), '\n'), 1) << t.result.err;
    }

    std::map<std::string, std::string> after = treeOf(scratch.path());
    if (*c.made != '\0') {
        EXPECT_EQ(after.count(c.made), 1u) << c.made;
        after.erase(c.made);
    }
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ToolDrill, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
struct SignalCase {
    const char* name;
    const char* subcommand;  // before the script
    int signal;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class ToolSignal : public ::testing::TestWithParam<SignalCase> {};

// A session ended by Ctrl-C or a SIGTERM is ended by that signal, and
// takes its temporary root with it; the root given stays as it was.
TEST_P(ToolSignal, EndsTheSessionAndRemovesItsTemporaryRoot)
{
    const SignalCase& c = GetParam();
    Scratch scratch;
    Scratch::write(scratch.path() / "s.zsim", "press F5\nrun 100000\n");
    const std::map<std::string, std::string> before = treeOf(scratch.path());

    std::vector<std::string> words = {ZLV_SIM_PATH};
    if (*c.subcommand != '\0')
        words.insert(words.end(), {c.subcommand, "--svg", (scratch.path() / "out.svg").string()});
    words.insert(words.end(), {"--fps", "10000", "--root", (scratch.path() / "root").string(), "--plugin",
                               zlvtest::pluginPath(), (scratch.path() / "s.zsim").string()});
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string tmpdir = "TMPDIR=" + (scratch.path() / "tmp").string();
    std::vector<char*> env = {tmpdir.data()};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Signalled once its session runs: its log is in its root.
    const fs::path log = scratch.path() / "tmp" / ("zelvane-sim-" + std::to_string(pid) + "-0") / "Log.txt";
    const auto begin = std::chrono::steady_clock::now();
    while (!fs::exists(log) && std::chrono::steady_clock::now() - begin < std::chrono::seconds(20))
        ::usleep(2000);
    EXPECT_TRUE(fs::exists(log));
    ::usleep(50000);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    // The address sanitizer takes a SIGSEGV for its own report, and exits.
    if (kSanitized && c.signal == SIGSEGV)
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0) << raw;
    else
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << raw;
    EXPECT_TRUE(fs::is_empty(scratch.path() / "tmp"));
    EXPECT_EQ(treeOf(scratch.path()), before);
}

const SignalCase kSignals[] = {
    {"script_sigint", "", SIGINT},     {"script_sigterm", "", SIGTERM},   {"plot_sigint", "plot", SIGINT},
    {"plot_sigterm", "plot", SIGTERM}, {"script_sigquit", "", SIGQUIT},   {"script_sigusr1", "", SIGUSR1},
    {"script_sigalrm", "", SIGALRM},   {"plot_sigxcpu", "plot", SIGXCPU}, {"script_sigabrt", "", SIGABRT},
    {"script_sigsegv", "", SIGSEGV},
};

INSTANTIATE_TEST_SUITE_P(Signals, ToolSignal, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// Its standard output closed early (zelvane-sim ... | head -c 1): a write
// that fails, status 73, and its temporary root gone.
TEST(ToolOutput, ClosedEarlyIsAWriteErrorAndLeavesNoRoot)
{
    Scratch scratch;
    std::string script;
    for (int i = 0; i < 3000; ++i)
        script += "run 1\nshow\n";
    Scratch::write(scratch.path() / "s.zsim", script);
    const std::map<std::string, std::string> before = treeOf(scratch.path());
    const fs::path status = scratch.path().parent_path() / (scratch.path().filename().string() + ".status");
    const ProgramResult r =
        runProgram("( { TMPDIR=" + quoted((scratch.path() / "tmp").string()) + " " + kSim + " --plugin " +
                   kPlugin + " " + quoted((scratch.path() / "s.zsim").string()) + "; echo $? >" +
                   quoted(status.string()) + "; } | head -c 1 )");
    EXPECT_EQ(readFile(status), "73\n") << r.err;
    fs::remove(status);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(scratch.path() / "tmp"));
    EXPECT_EQ(treeOf(scratch.path()), before);
}

// A root of the tools' own whose process is gone (a SIGKILL's, say) is
// removed by the next run; one of a process still running is not, nor a
// folder of any other name.
TEST(ToolRoots, ThoseOfProcessesGoneAreRemovedAtStart)
{
    Scratch scratch;
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path tmp = scratch.path() / "tmp";
    const fs::path stale = tmp / ("zelvane-sim-" + std::to_string(gone) + "-0");
    const fs::path live = tmp / ("zelvane-sim-" + std::to_string(processId()) + "-3");
    const fs::path other = tmp / ("zelvane-sim-" + std::to_string(gone) + "-x");
    for (const fs::path& p : {stale / "Resources", live, other})
        fs::create_directories(p);
    Scratch::write(stale / "Log.txt", "left\n");
    const Timed t = runTool("--version", scratch.path(), "");
    EXPECT_EQ(t.result.status, 0) << t.result.err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}
#endif

}  // namespace
