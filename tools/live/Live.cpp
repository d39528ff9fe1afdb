#include "tools/live/Live.h"

#include <iostream>
#include <optional>
#include <string>

#include "items/ZLV_Parts.def"
#include "tools/session/CommandLine.h"
#include "tools/session/Session.h"

namespace zsim {

namespace {

const char* const kLiveHelp =
    "usage: zelvane-sim live [FILE] [--fps N] [--exact-frames] [--frame-seed N]\n"
    "                        [--root DIR] [--no-dataref-editor] [--no-dataref-tool]\n"
    "                        [--locale NAME] [--plugin PATH]\n"
    "Runs the plug-in in real time in this terminal, with FILE (or --setup FILE) as its\n"
    "Zelvane.ini (without one, the sample file, or with --root the setup DIR holds); when\n"
    "FILE changes on disk it is copied into place and reloaded.\n"
    "Two modes, switched by Tab. Key mode: every key typed reaches the plug-in as the\n"
    "simulator's key, except Tab and q. Command mode: 1 to 9 or the up and down arrows\n"
    "choose a part; o, c and t fire its open, close and toggle commands; r copies FILE into\n"
    "place and reloads it through " ZLV_RELOAD_COMMAND
    "; d disables the plug-in, or enables it\n"
    "again, as the simulator's Plugins > Plugin Admin does. q quits in either mode.\n"
    "Standard input must be a terminal.\n";

// live's words, the same with the terminal library or without: its file
// and the host's options. The status when they end it before it runs.
std::optional<int> readLiveArguments(int argc, char** argv, SessionOptions& options)
{
    const char* const tool = "zelvane-sim live";
    ReadWords words =
        readArguments(argc, argv, {tool, kLiveHelp, "setup file", true, nullptr}, std::cout, std::cerr);
    if (words.ended)
        return words.ended;
    options = words.options;
    const std::string& file = words.operand;
    // FILE and --setup FILE name the same thing; given both, neither wins.
    if (!file.empty() && !options.setupPath.empty()) {
        usageError(std::cerr, tool,
                   "one setup file at a time, not \"" + file + "\" and --setup \"" + options.setupPath +
                       "\"");
        return kExitUsage;
    }
    if (!file.empty())
        options.setupPath = file;
    return std::nullopt;
}

}  // namespace

}  // namespace zsim

#if ZLV_HAVE_CURSES

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "tools/live/LiveScreen.h"
#include "tools/live/TerminalKeys.h"
#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"

namespace zsim {

namespace {

namespace fs = std::filesystem;
using live::Mode;
using live::Screen;
using live::View;

const char* const kReloadCommand = ZLV_RELOAD_COMMAND;

volatile std::sig_atomic_t gQuit = 0;

void onSignal(int)
{
    gQuit = 1;
}

// ESC and a key at once is how terminals send ALT with that key.
std::optional<TerminalKey> readKey(int code)
{
    if (code == 27) {
        timeout(0);
        const int next = getch();
        timeout(10);
        if (next != ERR) {
            if (auto k = terminalKey(next, keyname(next) ? keyname(next) : ""))
                return TerminalKey{k->key, static_cast<XPLMKeyFlags>(k->flags | 2)};
        }
    }
    const char* name = keyname(code);
    return terminalKey(code, name != nullptr ? name : "");
}

// A command clicked as a pilot's button would: begin, a frame, end.
std::string fire(Host& host, const std::string& name)
{
    const XPLMCommandRef ref = host.commands().find(name);
    if (ref == nullptr)
        return "the plug-in has no command " + name;
    const int n = host.holdCommand(ref, 1);
    return name + " -> " + std::to_string(n) + (n == 1 ? " handler" : " handlers");
}

// The pilot's Plugins > Plugin Admin: the plug-in disabled, or enabled
// again, staying loaded and started; in words.
std::string switchEnabled(Host& host, XPLMPluginID plugin)
{
    const PluginEntry* p = host.plugins().find(plugin);
    const std::string path = "Plugins > Plugin Admin: " + p->name;
    if (p->enabled) {
        host.disable(plugin);
        return path + " disabled (every part reads 0; d enables it)";
    }
    return host.enable(plugin) ? path + " enabled"
                               : path + " refused to be enabled (XPluginEnable returned 0)";
}

// The setup file as last seen on disk, to tell when it changes.
struct Stamp {
    bool there = false;
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp& o) const { return there == o.there && time == o.time && size == o.size; }
};

Stamp stampOf(const std::string& path)
{
    std::error_code ec;
    Stamp s;
    s.time = fs::last_write_time(path, ec);
    if (ec)
        return Stamp{};
    s.size = fs::file_size(path, ec);
    if (ec)
        return Stamp{};
    s.there = true;
    return s;
}

std::string at(Host& host)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.2f s", host.now());
    return t;
}

// The file given copied into place, as the author saved it, and reloaded
// through the plug-in's own command; without a file, the given root's
// copied into place again, or the copy in place reloaded as it is. What
// came of it, in words.
std::string reload(Host& host, const SessionOptions& options)
{
    std::string why;
    if (!refreshSetup(host, options, why))
        return why;
    return (options.setupPath.empty() ? "" : "copied into place: ") + fire(host, kReloadCommand);
}

// The setup file as the author saves it, watched: the stamp last reloaded
// (or read at the start), the change last looked at, and when.
struct Watch {
    Stamp seen;
    Stamp changed;  // reloaded once it holds
    std::chrono::steady_clock::time_point looked;
};

// The file looked at a few times a second. A change is taken once two
// looks find it the same: a save that empties the file before it writes it
// is not reloaded half done.
void watchFile(Host& host, const SessionOptions& options, Watch& watch, View& view)
{
    using Clock = std::chrono::steady_clock;
    if (options.setupPath.empty() || !(Clock::now() - watch.looked > std::chrono::milliseconds(200)))
        return;
    watch.looked = Clock::now();
    const Stamp now = stampOf(options.setupPath);
    const bool settled = now == watch.changed;
    watch.changed = now;
    if (now.there && !(now == watch.seen) && settled) {
        watch.seen = now;
        view.file = fs::path(options.setupPath).filename().string() + " changed at " + at(host) + ", " +
                    reload(host, options);
    }
}

// A key in command mode: 1 to 9 or the arrows choose a part; o, c and t
// fire its commands; r reloads the file; d disables or enables the
// plug-in.
void commandKey(Host& host, XPLMPluginID id, const SessionOptions& options, int code, View& view)
{
    const std::vector<PartView> parts = partsOf(host, id);
    if (code >= '1' && code <= '9' && std::size_t(code - '1') < parts.size()) {
        view.chosen = std::size_t(code - '1');
    } else if (code == KEY_UP || code == KEY_DOWN) {
        if (!parts.empty())
            view.chosen = (view.chosen + (code == KEY_UP ? parts.size() - 1 : 1)) % parts.size();
    } else if ((code == 'o' || code == 'c' || code == 't') && view.chosen < parts.size()) {
        const char* action = code == 'o'   ? ZLV_COMMAND_OPEN
                             : code == 'c' ? ZLV_COMMAND_CLOSE
                                           : ZLV_COMMAND_TOGGLE;
        view.last = fire(host, partCommand(parts[view.chosen].name, action));
    } else if (code == 'r') {
        view.last = reload(host, options);
    } else if (code == 'd') {
        view.last = switchEnabled(host, id);
    } else {
        const char* name = keyname(code);
        view.last =
            std::string(name != nullptr ? name : "?") + " does nothing in command mode (Tab: key mode)";
    }
}

// A key in key mode, for the simulator.
void typedKey(Host& host, int code, View& view)
{
    if (auto key = readKey(code)) {
        // A keypress of the terminal is a tap: down, a frame, up.
        const KeyStroke stroke = host.tap(key->key, key->flags);
        view.last = keyText(key->key, key->flags) + " -> " + strokeText(stroke, false);
    } else {
        const char* name = keyname(code);
        view.last = std::string(name != nullptr ? name : "?") + " is no key the simulator has";
    }
}

// The session on screen until q or a signal ends it: frame by frame the
// simulated clock keeps up with the wall clock, the file is looked at, the
// screen drawn and a key read.
void runScreen(Host& host, XPLMPluginID id, const SessionOptions& options, const Stamp& read)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    const std::int64_t firstFrame = host.loops().frame();
    View view;
    view.file = !options.setupPath.empty()  ? options.setupPath + ", watched for changes"
                : options.host.root.empty() ? "the sample Zelvane.ini (no file to watch)"
                                            : "the root's own setup (no file to watch)";
    Watch watch{read, read, begin};
    while (!gQuit) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        const std::int64_t due =
            firstFrame + static_cast<std::int64_t>(elapsed * host.loops().fps()) - host.loops().frame();
        if (due > 0)
            host.runFrames(due);
        watchFile(host, options, watch, view);
        live::draw(host, id, view);

        const int code = getch();
        if (code == ERR || code == KEY_RESIZE)
            continue;
        if (code == 'q')
            break;
        if (code == '\t') {
            view.mode = view.mode == Mode::Keys ? Mode::Commands : Mode::Keys;
            continue;
        }
        if (view.mode == Mode::Commands)
            commandKey(host, id, options, code, view);
        else
            typedKey(host, code, view);
    }
}

// The plug-in stopped and unloaded once the terminal is given back, with
// how long it ran and what it left registered: the status live ends with.
int endSession(Host& host, XPLMPluginID id, std::unique_ptr<Screen>& screen)
{
    screen.reset();  // the terminal's own screen back before the last words
    host.stop(id);
    char summary[96];
    std::snprintf(summary, sizeof summary, "zelvane-sim live: stopped the plug-in after %.1f s\n",
                  host.now());
    std::cout << summary;
    host.unload(id);
    for (const std::string& f : host.faults())
        std::cerr << "zelvane-sim live: fault: " << f << "\n";
    if (!host.faults().empty())
        return kExitFault;
    return logWritten(host, "zelvane-sim live", std::cerr) ? kExitOk : kExitCannotWrite;
}

}  // namespace

int liveMain(int argc, char** argv)
{
    SessionOptions options;
    if (const std::optional<int> ended = readLiveArguments(argc, argv, options))
        return *ended;
    // Without a terminal to read keys from, the screen could not be quit.
    if (!isatty(STDIN_FILENO)) {
        usageError(std::cerr, "zelvane-sim live",
                   "standard input is not a terminal, and live reads its keys from one");
        return kExitUsage;
    }

    // The file's stamp before it is read: a save from here on is a change.
    const Stamp read = options.setupPath.empty() ? Stamp{} : stampOf(options.setupPath);
    // Without a file, the sample in a root of live's own; a root given is
    // run with the setup it holds, which is never overwritten.
    int status = kExitOk;
    std::optional<LoadedPlugin> loaded =
        loadPlugin(options, options.host.root.empty(), "zelvane-sim live", std::cerr, status);
    if (!loaded)
        return status;
    Host& host = *loaded->host;
    const XPLMPluginID id = loaded->id;
    std::string error;
    // The terminal is taken before the plug-in starts, so a terminal curses
    // cannot drive ends the session here, the host unloading the plug-in
    // and removing its root as it goes.
    std::unique_ptr<Screen> screen = Screen::open(error);
    if (!screen) {
        std::cerr << "zelvane-sim live: " << error << "\n";
        return kExitUsage;
    }
    host.start(id);

    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGINT, onSignal);
    runScreen(host, id, options, read);
    return endSession(host, id, screen);
}

}  // namespace zsim

#else

namespace zsim {

int liveMain(int argc, char** argv)
{
    SessionOptions options;
    if (const std::optional<int> ended = readLiveArguments(argc, argv, options))
        return *ended;
    std::cerr << "zelvane-sim live: this build has no terminal library (curses)\n";
    return kExitInternal;
}

}  // namespace zsim

#endif
