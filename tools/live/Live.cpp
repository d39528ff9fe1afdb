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

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"
#include "tools/live/TerminalKeys.h"

namespace zsim {

namespace {

namespace fs = std::filesystem;

const char* const kReloadCommand = ZLV_RELOAD_COMMAND;

volatile std::sig_atomic_t gQuit = 0;

void onSignal(int)
{
    gQuit = 1;
}

// Whether curses has a description of the terminal TERM names.
bool terminalDescribed();

// The terminal in curses' hands for as long as this lives, and given back
// as it was however the session ends.
class Screen {
public:
    // The terminal taken, or none when curses cannot drive it (an unknown
    // TERM, say), in words. Where initscr would end the process there,
    // this leaves the caller to end the session cleanly.
    static std::unique_ptr<Screen> open(std::string& error)
    {
        // The terminal's description looked up first: newterm would find
        // none too, but keep what it had made for it.
        if (!terminalDescribed()) {
            const char* term = std::getenv("TERM");
            error = term == nullptr || *term == '\0'
                        ? std::string("TERM is not set, so curses cannot drive this terminal")
                        : "curses knows no terminal \"" + std::string(term) + "\" (TERM)";
            return nullptr;
        }
        SCREEN* terminal = newterm(nullptr, stdout, stdin);
        if (terminal == nullptr) {
            error = "curses cannot drive this terminal";
            return nullptr;
        }
        set_term(terminal);
        raw();  // CONTROL+C and the like are keys to pass on, not signals
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        timeout(10);
        return std::unique_ptr<Screen>(new Screen(terminal));
    }
    ~Screen()
    {
        endwin();
        delscreen(terminal_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

private:
    explicit Screen(SCREEN* terminal) : terminal_(terminal) {}
    SCREEN* terminal_;
};

void put(int row, int column, const std::string& text)
{
    if (row < 0 || row >= LINES || column >= COLS)
        return;
    mvaddnstr(row, column, text.c_str(), COLS - column);
}

enum class Mode { Keys, Commands };

// What the screen shows besides the parts.
struct View {
    Mode mode = Mode::Keys;
    std::size_t chosen = 0;  // the part command mode acts on
    std::string last;        // what the last key did
    std::string file;        // what happened to the file last
};

void draw(Host& host, XPLMPluginID plugin, const View& view)
{
    erase();
    char head[96];
    std::snprintf(head, sizeof head, "Zelvane live   %.2f s   %d frames a second", host.now(),
                  host.loops().fps());
    put(0, 0, head);
    const std::string mode = view.mode == Mode::Keys ? "key mode (Tab: command mode)   q quits"
                                                     : "command mode (Tab: key mode)   q quits";
    put(0, std::max(0, COLS - int(mode.size())), mode);

    // Two columns for the marker of the part command mode acts on.
    const int nameWidth = 28, valueWidth = 5, bindingWidth = 16;
    const int barWidth = std::max(10, COLS - nameWidth - valueWidth - bindingWidth - 6);
    put(2, 2, "part");
    put(2, nameWidth + barWidth + 3, "value");
    put(2, nameWidth + barWidth + 3 + valueWidth + 2, "binding");
    int row = 3;
    const std::vector<PartView> parts = partsOf(host, plugin);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PartView& p = parts[i];
        const int value = host.readInt(p.dataref).value_or(0);
        const int filled = std::clamp(static_cast<int>(std::lround(value / 99.0 * barWidth)), 0, barWidth);
        char number[16];
        std::snprintf(number, sizeof number, "%*d", valueWidth, value);
        if (view.mode == Mode::Commands && i == view.chosen)
            put(row, 0, ">");
        put(row, 2, p.name);
        put(row, nameWidth, "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]");
        put(row, nameWidth + barWidth + 3, number);
        put(row, nameWidth + barWidth + 3 + valueWidth + 2,
            p.binding ? keyText(p.binding->key, p.binding->flags) : "not bound");
        ++row;
    }
    if (view.mode == Mode::Commands)
        put(row + 1, 0,
            "1-9 or up/down choose a part; o open, c close, t toggle; r reloads the file; d disables/enables");
    else
        put(row + 1, 0, "every key but Tab and q reaches the plug-in");
    put(row + 2, 0, "last key: " + (view.last.empty() ? std::string("none yet") : view.last));
    put(row + 3, 0, "file: " + view.file);
    put(row + 5, 0, "log");
    const std::vector<std::string> log = host.log().lines();
    const int room = std::max(0, LINES - (row + 6));
    const std::size_t first = log.size() > std::size_t(room) ? log.size() - room : 0;
    for (std::size_t i = first; i < log.size(); ++i)
        put(row + 6 + int(i - first), 2, log[i]);
    refresh();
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
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        const std::int64_t firstFrame = host.loops().frame();
        View view;
        view.file = !options.setupPath.empty()  ? options.setupPath + ", watched for changes"
                    : options.host.root.empty() ? "the sample Zelvane.ini (no file to watch)"
                                                : "the root's own setup (no file to watch)";
        Stamp seen = read;
        Stamp changed = seen;  // the change last looked at, reloaded once it holds
        Clock::time_point looked = begin;
        while (!gQuit) {
            // The simulated clock keeps up with the wall clock, frame by frame.
            const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
            const std::int64_t due =
                firstFrame + static_cast<std::int64_t>(elapsed * host.loops().fps()) - host.loops().frame();
            if (due > 0)
                host.runFrames(due);

            // The file as the author saves it, looked at a few times a second.
            // A change is taken once two looks find it the same: a save that
            // empties the file before it writes it is not reloaded half done.
            if (!options.setupPath.empty() && Clock::now() - looked > std::chrono::milliseconds(200)) {
                looked = Clock::now();
                const Stamp now = stampOf(options.setupPath);
                const bool settled = now == changed;
                changed = now;
                if (now.there && !(now == seen) && settled) {
                    seen = now;
                    view.file = fs::path(options.setupPath).filename().string() + " changed at " + at(host) +
                                ", " + reload(host, options);
                }
            }
            draw(host, id, view);

            const int code = getch();
            if (code == ERR || code == KEY_RESIZE)
                continue;
            if (code == 'q')
                break;
            if (code == '\t') {
                view.mode = view.mode == Mode::Keys ? Mode::Commands : Mode::Keys;
                continue;
            }
            if (view.mode == Mode::Commands) {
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
                    view.last = std::string(name != nullptr ? name : "?") +
                                " does nothing in command mode (Tab: key mode)";
                }
                continue;
            }
            if (auto key = readKey(code)) {
                // A keypress of the terminal is a tap: down, a frame, up.
                const KeyStroke stroke = host.tap(key->key, key->flags);
                view.last = keyText(key->key, key->flags) + " -> " + strokeText(stroke, false);
            } else {
                const char* name = keyname(code);
                view.last = std::string(name != nullptr ? name : "?") + " is no key the simulator has";
            }
        }
    }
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

}  // namespace zsim

// term.h names the terminal's capabilities as macros (lines, columns and
// hundreds more), so it comes after all else, for this alone.
#include <term.h>

namespace zsim {
namespace {

bool terminalDescribed()
{
    int found = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &found) != OK)
        return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace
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
