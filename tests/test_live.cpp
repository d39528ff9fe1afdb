// zelvane-sim live, driven as a person would drive it: in a terminal (tmux),
// typing a part's key and reading the part's bar and value off the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "SetupFolder.h"
#include "FileTree.h"
#include "RunProgram.h"
#include "TestPlugin.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Every step a frame: a full run is 99 frames, under half a second at 240.
const char* const kSetup =
    "[CONFIG]\n"
    "TAILSTAIRSTRANSITTIME = 0.001\nTAILSTAIRSHOTKEY = F5\n"
    "CARGOBAYDOORTRANSITTIME = 0.001\nCARGOBAYDOORHOTKEY = LEFT\nCARGOBAYDOORHOTKEYMODIFIERS = CONTROL\n"
    "BOARDINGDOORTRANSITTIME = 0.001\nBOARDINGDOORHOTKEY = B\nBOARDINGDOORHOTKEYMODIFIERS = SHIFT\n"
    "ENGINENACELLE1TRANSITTIME = 0.001\nENGINENACELLE1HOTKEY = F9\nENGINENACELLE1HOTKEYMODIFIERS = SHIFT\n"
    "ENGINENACELLE2TRANSITTIME = 0.001\nENGINENACELLE2HOTKEY = X\nENGINENACELLE2HOTKEYMODIFIERS = ALT\n"
    "SPAREDOOR1TRANSITTIME = 0.001\nSPAREDOOR1HOTKEY = K\nSPAREDOOR1HOTKEYMODIFIERS = CONTROL\n"
    "SPAREDOOR2TRANSITTIME = 0.001\nSPAREDOOR2HOTKEY = 7\n"
    "SPAREDOOR3TRANSITTIME = 0.001\nSPAREDOOR3HOTKEY = EQUAL\nSPAREDOOR3HOTKEYMODIFIERS = SHIFT\n";

// One tmux server of the test's own, on its own socket, ended with the test.
class Terminal {
public:
    Terminal()
        : dir_(fs::temp_directory_path() / ("zlv-live-" + std::to_string(::getpid()))),
          socket_("zlv-live-" + std::to_string(::getpid()))
    {
        fs::create_directories(dir_);
        // A dead pane stays, so its exit status can be read.
        std::ofstream(dir_ / "tmux.conf") << "set -g remain-on-exit on\n";
    }
    ~Terminal()
    {
        tmux("kill-server");
        fs::remove_all(dir_);
    }

    ProgramResult tmux(const std::string& args) const
    {
        return runProgram("TERM=xterm-256color tmux -L " + socket_ + " -f " +
                          quoted((dir_ / "tmux.conf").string()) + " " + args);
    }
    // Runs a shell command line in a pane of its own, 110 by 36.
    bool start(const std::string& command)
    {
        std::ofstream(dir_ / "run.sh") << command << "\n";
        return tmux("new-session -d -s live -x 110 -y 36 " + quoted("sh " + (dir_ / "run.sh").string()))
                   .status == 0;
    }
    void send(const std::string& key) { tmux("send-keys -t live " + key); }
    std::string screen() const { return tmux("capture-pane -p -t live").out; }
    // The screen with what has scrolled off it.
    std::string history() const { return tmux("capture-pane -p -S - -t live").out; }
    std::string pane(const std::string& format) const
    {
        std::string out = tmux("display-message -p -t live " + quoted(format)).out;
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::string socket_;
};

struct Row {
    int value = 0;
    std::string binding;
};

// A part's row: its name, its bar, its value, its binding.
std::optional<Row> rowOf(const std::string& screen, const std::string& part)
{
    std::istringstream lines(screen);
    // Two columns first for the marker of the part command mode acts on.
    const std::regex row("^(?:> |  )(\\S+) +\\[[#.]+\\] +(-?[0-9]+)  (.*?) *$");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, row) && m[1] == part)
            return Row{std::stoi(m[2]), m[3]};
    return std::nullopt;
}

// The part command mode acts on: the row with the marker.
std::string chosenOf(const std::string& screen)
{
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("> ", 0) == 0)
            return line.substr(2, line.find(' ', 2) - 2);
    return "";
}

int valueOf(const std::string& screen, const std::string& part)
{
    const std::optional<Row> r = rowOf(screen, part);
    return r ? r->value : -1000;
}

// Polls the screen until `done` holds or ten seconds pass.
template <typename F>
std::string waitFor(const Terminal& t, F done)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    std::string screen = t.screen();
    while (!done(screen) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = t.screen();
    }
    return screen;
}

struct Typed {
    const char* tmuxKey;  // as tmux send-keys names it
    const char* part;
    const char* key;         // as the screen shows the key that reached the host
    const char* registered;  // the binding as the plug-in registered it, with the down flag
    const char* index;       // the binding's description, the part's index
};

const Typed kTyped[] = {
    {"F5", "tailstairs", "F5", "F5 DOWN", "00"},
    {"C-Left", "cargo_bay_door", "LEFT CONTROL", "LEFT CONTROL+DOWN", "01"},
    {"B", "boarding_door", "B SHIFT", "B SHIFT+DOWN", "02"},
    {"S-F9", "engine_nacelle1", "F9 SHIFT", "F9 SHIFT+DOWN", "04"},
    {"M-x", "engine_nacelle2", "X ALT", "X ALT+DOWN", "05"},
    {"C-k", "sparedoor1", "K CONTROL", "K CONTROL+DOWN", "06"},
    {"7", "sparedoor2", "7", "7 DOWN", "07"},
    {"+", "sparedoor3", "EQUAL SHIFT", "EQUAL SHIFT+DOWN", "08"},
};

// What the screen says of a tap that reached one binding on its down message.
std::string tapped(const std::string& key, const std::string& index)
{
    return "last key: " + key + " -> down: \"" + index + "\"; up: nothing";
}

// And of one that reached none.
std::string tappedUnbound(const std::string& key)
{
    return "last key: " + key + " -> down: nothing; up: nothing";
}

// Starts live on `file` (none: the sample) with `plugin`, fast enough that
// a full run is under half a second, and waits for its screen to show
// `part`, drawn in full. The pane's shell reports how the program ended:
// tmux's own record of a dead pane's exit status is not always there under
// load.
std::string startLive(Terminal& t, const std::string& plugin, const std::string& file,
                      const std::string& part, const std::string& options = "")
{
    EXPECT_TRUE(t.start(quoted(ZLV_SIM_PATH) + " live " + (file.empty() ? "" : quoted(file)) + options +
                        " --fps 240 --plugin " + quoted(plugin) + "; echo \"exit status $?\""));
    // The first screen may be caught while the terminal draws it: the log's
    // heading comes after the rows and the file line.
    return waitFor(t, [&](const std::string& s) {
        return rowOf(s, part).has_value() && s.find("\nlog\n") != std::string::npos;
    });
}

// Quits with q and expects a clean end.
void quit(Terminal& t)
{
    t.send("q");
    waitFor(t, [&](const std::string&) { return t.pane("#{pane_dead}") == "1"; });
    ASSERT_EQ(t.pane("#{pane_dead}"), "1") << t.screen();
    EXPECT_NE(t.history().find("exit status 0\n"), std::string::npos) << t.history();
}

// A case of live's: a terminal of its own, driven through tmux (the cases
// are skipped where tmux is not installed), and a setup file beside it.
class Live : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (runProgram("tmux -V").status != 0)
            GTEST_SKIP() << "tmux is not installed";
    }
    fs::path setupFile() const { return t.dir() / "Zelvane.ini"; }
    // Starts live with the plug-in on kSetup, written to setupFile(), and
    // waits for its last part.
    std::string startOnTheSetup()
    {
        std::ofstream(setupFile()) << kSetup;
        return startLive(t, zlvtest::pluginPath(), setupFile().string(), "sparedoor3");
    }

    Terminal t;
};

TEST_F(Live, TypedKeysMoveTheirPartsOnScreenAndQQuitsCleanly)
{
    std::string screen = startOnTheSetup();
    ASSERT_TRUE(rowOf(screen, "sparedoor3")) << screen;
    // The log's lines come last of all.
    screen = waitFor(
        t, [](const std::string& s) { return s.find("Zelvane - parsing successful") != std::string::npos; });
    EXPECT_NE(screen.find("Zelvane - parsing successful"), std::string::npos) << screen;

    for (std::size_t i = 0; i < std::size(kTyped); ++i) {
        const Typed& k = kTyped[i];
        SCOPED_TRACE(k.tmuxKey);
        ASSERT_EQ(valueOf(screen, k.part), 0) << screen;
        EXPECT_EQ(rowOf(screen, k.part).value_or(Row{}).binding, k.registered) << screen;
        t.send(quoted(k.tmuxKey));
        screen = waitFor(t, [&](const std::string& s) { return valueOf(s, k.part) == 99; });
        EXPECT_EQ(valueOf(screen, k.part), 99) << screen;
        EXPECT_NE(screen.find(tapped(k.key, k.index)), std::string::npos) << screen;
        for (std::size_t j = i + 1; j < std::size(kTyped); ++j)
            EXPECT_EQ(valueOf(screen, kTyped[j].part), 0) << kTyped[j].part << "\n" << screen;
    }

    // The same key again sends the part home; a key no part is bound to
    // reaches the host and moves nothing.
    t.send("F5");
    t.send("Z");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 0; });
    EXPECT_EQ(valueOf(screen, "tailstairs"), 0) << screen;
    screen = waitFor(
        t, [](const std::string& s) { return s.find(tappedUnbound("Z SHIFT")) != std::string::npos; });
    EXPECT_NE(screen.find(tappedUnbound("Z SHIFT")), std::string::npos) << screen;

    quit(t);
    // Back on the terminal's own screen, the program's last words.
    EXPECT_NE(t.history().find("zelvane-sim live: stopped the plug-in after"), std::string::npos)
        << t.history();
}

// d in command mode is the pilot's plug-in manager: disabled, every part
// reads 0; enabled again, each reads where it stood.
TEST_F(Live, DDisablesThePluginAndEnablesItAgain)
{
    std::string screen = startOnTheSetup();
    t.send("Tab");
    t.send("o");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 99; });
    ASSERT_EQ(valueOf(screen, "tailstairs"), 99) << screen;
    t.send("d");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 0; });
    EXPECT_EQ(valueOf(screen, "tailstairs"), 0) << screen;
    EXPECT_NE(screen.find("last key: Plugins > Plugin Admin: Zelvane disabled"), std::string::npos) << screen;
    t.send("d");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 99; });
    EXPECT_EQ(valueOf(screen, "tailstairs"), 99) << screen;
    EXPECT_NE(screen.find("last key: Plugins > Plugin Admin: Zelvane enabled"), std::string::npos) << screen;
    quit(t);
}

// Command mode: Tab switches to it, digits and arrows choose a part, o, c
// and t fire its commands, and no key reaches the plug-in as a key.
TEST_F(Live, CommandModeFiresThePartsCommands)
{
    std::string screen = startOnTheSetup();
    ASSERT_NE(screen.find("key mode (Tab: command mode)"), std::string::npos) << screen;
    EXPECT_EQ(chosenOf(screen), "");  // no marker in key mode

    t.send("Tab");
    screen = waitFor(
        t, [](const std::string& s) { return s.find("command mode (Tab: key mode)") != std::string::npos; });
    ASSERT_NE(screen.find("command mode (Tab: key mode)"), std::string::npos) << screen;
    EXPECT_EQ(chosenOf(screen), "tailstairs");

    struct Step {
        const char* keys;    // as tmux send-keys names them
        const char* chosen;  // the part chosen afterwards
        const char* moved;   // the part that then goes to 99, if any
        const char* last;    // what the screen says the last key did
        const char* stays;   // a part that must still be at 0, if any
    };
    const Step steps[] = {
        {"2", "cargo_bay_door", nullptr, "none yet", nullptr},
        {"o", "cargo_bay_door", "cargo_bay_door", "tamrock/doors/cargo_bay_door_open -> 1 handler", nullptr},
        // 7 is the second spare door's key; here it only chooses the seventh part.
        {"7", "sparedoor1", nullptr, "tamrock/doors/cargo_bay_door_open -> 1 handler", "sparedoor2"},
        {"Down", "sparedoor2", nullptr, "tamrock/doors/cargo_bay_door_open -> 1 handler", nullptr},
        {"t", "sparedoor2", "sparedoor2", "tamrock/doors/sparedoor2_toggle -> 1 handler", nullptr},
        {"Down", "sparedoor3", nullptr, "tamrock/doors/sparedoor2_toggle -> 1 handler", nullptr},
        {"Down", "tailstairs", nullptr, "tamrock/doors/sparedoor2_toggle -> 1 handler", nullptr},
        {"Up", "sparedoor3", nullptr, "tamrock/doors/sparedoor2_toggle -> 1 handler", nullptr},
        {"t", "sparedoor3", "sparedoor3", "tamrock/doors/sparedoor3_toggle -> 1 handler", nullptr},
        {"x", "sparedoor3", nullptr, "x does nothing in command mode (Tab: key mode)", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        t.send(step.keys);
        screen = waitFor(t, [&](const std::string& s) {
            return chosenOf(s) == step.chosen &&
                   s.find(std::string("last key: ") + step.last) != std::string::npos &&
                   (step.moved == nullptr || valueOf(s, step.moved) == 99);
        });
        EXPECT_EQ(chosenOf(screen), step.chosen) << screen;
        EXPECT_NE(screen.find(std::string("last key: ") + step.last), std::string::npos) << screen;
        if (step.moved != nullptr) {
            EXPECT_EQ(valueOf(screen, step.moved), 99) << screen;
        }
        if (step.stays != nullptr) {
            EXPECT_EQ(valueOf(screen, step.stays), 0) << screen;
        }
    }
    // Close sends the cargo bay door home; nothing else has moved.
    t.send("2");
    t.send("c");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "cargo_bay_door") == 0; });
    EXPECT_EQ(valueOf(screen, "cargo_bay_door"), 0) << screen;
    for (const char* still :
         {"tailstairs", "boarding_door", "engine_nacelle1", "engine_nacelle2", "sparedoor1"})
        EXPECT_EQ(valueOf(screen, still), 0) << still << "\n" << screen;

    // Back in key mode, keys reach the plug-in again.
    t.send("Tab");
    t.send("F5");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 99; });
    EXPECT_EQ(valueOf(screen, "tailstairs"), 99) << screen;
    EXPECT_NE(screen.find(tapped("F5", "00")), std::string::npos) << screen;

    quit(t);
}

// The file given, saved again by its author, is copied into place and
// reloaded by the plug-in's own reload command, and r does the same by
// hand. Told apart from the plug-in by one that has only a reload command:
// it logs the first line of the file it finds in place and counts its
// reloads in a dataref.
TEST_F(Live, ASavedFileIsCopiedIntoPlaceAndReloadedAsRDoesByHand)
{
    const fs::path file = setupFile();
    std::ofstream(file) << "; first version\n";
    std::string screen = startLive(t, ZLV_RELOADING_PLUGIN_PATH, file.string(), "reloads");
    ASSERT_EQ(valueOf(screen, "reloads"), 0) << screen;
    EXPECT_NE(screen.find("file: " + file.string() + ", watched for changes"), std::string::npos) << screen;

    // Saved with another length, as the watcher compares time and size.
    std::ofstream(file) << "; the second version\n";
    screen = waitFor(t, [](const std::string& s) {
        return valueOf(s, "reloads") == 1 && s.find("reloaded: ; the second version") != std::string::npos;
    });
    EXPECT_EQ(valueOf(screen, "reloads"), 1) << screen;
    EXPECT_NE(screen.find("reloaded: ; the second version"), std::string::npos) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("file: Zelvane\\.ini changed at [0-9.]+ s, copied into "
                                                     "place: tamrock/doors/reload_setup -> 1 handler")))
        << screen;

    // r in command mode: once, and nothing in key mode but a key.
    t.send("r");
    t.send("Tab");
    t.send("r");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "reloads") == 2; });
    EXPECT_EQ(valueOf(screen, "reloads"), 2) << screen;
    EXPECT_NE(screen.find("last key: copied into place: tamrock/doors/reload_setup -> 1 handler"),
              std::string::npos)
        << screen;

    quit(t);
    EXPECT_EQ(t.history().find("fault"), std::string::npos) << t.history();
}

// Without a file there is nothing to watch; r reloads the sample in place.
// A part's command that the plug-in lacks is said to be missing.
TEST_F(Live, WithTheSampleFileRReloadsTheCopyInPlace)
{
    std::string screen = startLive(t, ZLV_RELOADING_PLUGIN_PATH, "", "reloads");
    EXPECT_NE(screen.find("file: the sample Zelvane.ini (no file to watch)"), std::string::npos) << screen;
    t.send("Tab");
    t.send("r");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "reloads") == 1; });
    EXPECT_EQ(valueOf(screen, "reloads"), 1) << screen;
    EXPECT_NE(screen.find("last key: tamrock/doors/reload_setup -> 1 handler"), std::string::npos) << screen;
    EXPECT_NE(screen.find("reloaded: ; Zelvane.ini: step intervals"), std::string::npos) << screen;
    // A command the plug-in lacks is named, not fired.
    t.send("o");
    const std::string missing = "last key: the plug-in has no command tamrock/doors/reloads_open";
    screen = waitFor(t, [&](const std::string& s) { return s.find(missing) != std::string::npos; });
    EXPECT_NE(screen.find(missing), std::string::npos) << screen;
    quit(t);
}

// The same through the real plug-in: a save rebinds the parts and keeps
// their positions, r reloads by hand.
TEST_F(Live, ASavedFileRebindsThePluginsParts)
{
    const fs::path file = setupFile();
    std::string screen = startOnTheSetup();
    ASSERT_TRUE(rowOf(screen, "sparedoor3")) << screen;
    t.send("F5");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 99; });
    ASSERT_EQ(valueOf(screen, "tailstairs"), 99) << screen;

    // F5 becomes F11 (another length, as the watcher compares time and size).
    std::string changed = kSetup;
    changed.replace(changed.find("TAILSTAIRSHOTKEY = F5"), 21, "TAILSTAIRSHOTKEY = F11");
    std::ofstream(file) << changed;
    screen = waitFor(
        t, [](const std::string& s) { return rowOf(s, "tailstairs").value_or(Row{}).binding == "F11 DOWN"; });
    EXPECT_EQ(rowOf(screen, "tailstairs").value_or(Row{}).binding, "F11 DOWN") << screen;
    EXPECT_EQ(valueOf(screen, "tailstairs"), 99) << screen;  // where it stood
    EXPECT_TRUE(std::regex_search(screen, std::regex("file: Zelvane\\.ini changed at [0-9.]+ s, copied into "
                                                     "place: tamrock/doors/reload_setup -> 1 handler")))
        << screen;
    // The old key is dead, the new one sends the stairs home.
    t.send("F5");
    screen =
        waitFor(t, [](const std::string& s) { return s.find(tappedUnbound("F5")) != std::string::npos; });
    EXPECT_NE(screen.find(tappedUnbound("F5")), std::string::npos) << screen;
    t.send("F11");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "tailstairs") == 0; });
    EXPECT_EQ(valueOf(screen, "tailstairs"), 0) << screen;

    t.send("Tab");
    t.send("r");
    screen = waitFor(t, [](const std::string& s) {
        return s.find("last key: copied into place: tamrock/doors/reload_setup -> 1 handler") !=
               std::string::npos;
    });
    EXPECT_NE(screen.find("last key: copied into place: tamrock/doors/reload_setup -> 1 handler"),
              std::string::npos)
        << screen;
    EXPECT_EQ(rowOf(screen, "tailstairs").value_or(Row{}).binding, "F11 DOWN") << screen;

    quit(t);
}

// A simulator's folder under the terminal's own, holding a setup file of
// the pilot's with this text; returns that file.
fs::path pilotsSetupFile(const Terminal& t, const std::string& text)
{
    const fs::path file = setupFileUnder(t.dir() / "root");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// Given a root and no file, live runs the setup file that root holds, and
// leaves it as it was: the sample goes only into a root of live's own.
TEST_F(Live, ARootGivenWithoutAFileKeepsItsOwnSetupFile)
{
    const fs::path root = t.dir() / "root";
    const std::string own = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.001\nTAILSTAIRSHOTKEY = K\n";
    const fs::path file = pilotsSetupFile(t, own);
    const std::string screen =
        startLive(t, zlvtest::pluginPath(), "", "sparedoor3", " --root " + quoted(root.string()));
    EXPECT_EQ(rowOf(screen, "tailstairs").value_or(Row{}).binding, "K DOWN") << screen;
    EXPECT_NE(screen.find("the root's own setup (no file to watch)"), std::string::npos) << screen;
    quit(t);
    EXPECT_EQ(readFile(file), own);
}

// A root given is only read, through every save and every r: live copies
// the file given, or the root's own, into a root of its own.
TEST_F(Live, ARootGivenIsOnlyReadThroughSavesAndReloads)
{
    const fs::path root = t.dir() / "root";
    pilotsSetupFile(t, "; the pilot's file\n");
    const fs::path file = t.dir() / "author.ini";
    std::ofstream(file) << "; first version\n";
    const auto before = treeOf(root);

    std::string screen =
        startLive(t, ZLV_RELOADING_PLUGIN_PATH, file.string(), "reloads", " --root " + quoted(root.string()));
    std::ofstream(file) << "; the second version\n";
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "reloads") == 1; });
    EXPECT_NE(screen.find("reloaded: ; the second version"), std::string::npos) << screen;
    t.send("Tab");
    t.send("r");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "reloads") == 2; });
    EXPECT_EQ(valueOf(screen, "reloads"), 2) << screen;
    quit(t);
    EXPECT_EQ(treeOf(root), before);
}

// Without a file, r takes the root's file as it stands now, and leaves it.
TEST_F(Live, WithARootAloneRCopiesTheRootsFileAgain)
{
    const fs::path root = t.dir() / "root";
    const fs::path own = pilotsSetupFile(t, "; the pilot's file\n");
    std::string screen =
        startLive(t, ZLV_RELOADING_PLUGIN_PATH, "", "reloads", " --root " + quoted(root.string()));
    std::ofstream(own) << "; edited by the pilot\n";
    const auto edited = treeOf(root);
    t.send("Tab");
    t.send("r");
    screen = waitFor(t, [](const std::string& s) { return valueOf(s, "reloads") == 1; });
    EXPECT_NE(screen.find("reloaded: ; edited by the pilot"), std::string::npos) << screen;
    quit(t);
    EXPECT_EQ(treeOf(root), edited);
}

// A plug-in file that is a FIFO is refused at once, never waited on.
TEST_F(Live, APluginThatIsAFifoCannotBeLoaded)
{
    const fs::path fifo = t.dir() / "lin.xpl";
    ASSERT_EQ(runProgram("mkfifo " + quoted(fifo.string())).status, 0);
    ASSERT_TRUE(t.start(quoted(ZLV_SIM_PATH) + " live --plugin " + quoted(fifo.string()) + " 2> " +
                        quoted((t.dir() / "err").string()) + "; echo \"exit status $?\""));
    waitFor(t, [&](const std::string&) { return t.history().find("exit status") != std::string::npos; });
    EXPECT_NE(t.history().find("exit status 4\n"), std::string::npos) << t.history();
    EXPECT_EQ(readFile(t.dir() / "err"), "zelvane-sim live: cannot load plug-in " + fifo.string() + ": " +
                                             fifo.string() +
                                             " is not a regular file (a FIFO or a device, say)\n");
}

// A terminal curses cannot drive ends live before the plug-in starts, in
// one line and with the usage status; the host's folder goes with it.
TEST_F(Live, ATerminalCursesCannotDriveIsAUsageErrorThatLeavesNothingBehind)
{
    const fs::path temp = t.dir() / "temp";
    fs::create_directories(temp);
    ASSERT_TRUE(t.start("TMPDIR=" + quoted(temp.string()) + " TERM=zlv-no-such-terminal " +
                        quoted(ZLV_SIM_PATH) + " live --plugin " + quoted(zlvtest::pluginPath()) + " 2> " +
                        quoted((t.dir() / "err").string()) + "; echo \"exit status $?\""));
    waitFor(t, [&](const std::string&) { return t.history().find("exit status") != std::string::npos; });
    EXPECT_NE(t.history().find("exit status 64\n"), std::string::npos) << t.history();
    EXPECT_EQ(readFile(t.dir() / "err"),
              "zelvane-sim live: curses knows no terminal \"zlv-no-such-terminal\" (TERM)\n");
    EXPECT_TRUE(fs::is_empty(temp)) << fs::directory_iterator(temp)->path();
}

// Without a terminal to read keys from, live does not start a screen that
// could not be quit.
TEST_F(Live, StandardInputThatIsNoTerminalIsAUsageError)
{
    ProgramResult r = runProgram(quoted(ZLV_SIM_PATH) + " live --plugin " + quoted(zlvtest::pluginPath()));
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err,
              "zelvane-sim live: standard input is not a terminal, and live reads its keys from one "
              "(zelvane-sim live --help shows the usage)\n");
    EXPECT_EQ(r.out, "");
}

// The file is named once: as the operand or with --setup, not both.
TEST_F(Live, AFileGivenTwiceIsAUsageError)
{
    ProgramResult r = runProgram(quoted(ZLV_SIM_PATH) + " live a.ini --setup b.ini");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err,
              "zelvane-sim live: one setup file at a time, not \"a.ini\" and --setup \"b.ini\" "
              "(zelvane-sim live --help shows the usage)\n");
}

}  // namespace
