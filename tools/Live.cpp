/*
 * Plays the plug-in in a terminal at the speed of the wall clock. liveMain() reads the words,
 * prepares a host with the setup file in its root, loads and starts the plug-in, and then loops:
 * run the frames that are due, redraw, wait briefly for a key and hand it to the host. The checks
 * that end the program early come before the screen is taken over; stopping and unloading come
 * after it is given back. Without curses, only the words are read before it ends with an error.
 */
#include "tools/Live.h"

#include <iostream>
#include <string>

#include "tools/Program.h"

namespace zsim {

namespace {

const char* const kLiveHelp =
    "usage: zelvane-sim live [FILE] [--fps N] [--root DIR] [--plugin PATH]\n"
    "Runs the plug-in in real time in this terminal, with FILE as its Zelvane.ini (without\n"
    "one, the sample file). Keys typed reach the plug-in as the simulator's keys; q quits.\n";

}  // namespace

}  // namespace zsim

#if ZLV_HAVE_CURSES

#include <curses.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <vector>

#include "tools/KeyNames.h"
#include "tools/Report.h"
#include "tools/TerminalKeys.h"

namespace zsim {

namespace {

// The only thing the handler touches, since little else is allowed there. The loop in liveMain()
// sees it and ends normally, which lets Screen give the terminal back.
volatile std::sig_atomic_t gQuit = 0;

void onSignal(int)
{
    gQuit = 1;
}

// The terminal in curses' hands for as long as this lives, and given back
// as it was however the session ends.
class Screen {
public:
    // initscr() has to come first, as the calls after it act on the screen it sets up. The timeout
    // makes getch() give up after 10 ms, and that wait paces the loop in liveMain().
    Screen()
    {
        initscr();
        raw();  // CONTROL+C and the like are keys to pass on, not signals
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        timeout(10);
    }
    ~Screen() { endwin(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
};

std::string keyText(unsigned char key, XPLMKeyFlags flags)
{
    const std::string mods = modifierText(flags);
    return keyName(key) + (mods.empty() ? "" : " " + mods);
}

void put(int row, int column, const std::string& text)
{
    // Lets draw() ignore the height and width of the terminal: rows and columns past the edge are
    // dropped, and longer text is cut there. Testing the column also keeps the length above 0;
    // curses takes -1 as no limit.
    if (row < 0 || row >= LINES || column >= COLS)
        return;
    mvaddnstr(row, column, text.c_str(), COLS - column);
}

void draw(Host& host, XPLMPluginID plugin, const std::string& lastKey)
{
    // erase() blanks only curses' own copy, so refresh() can send just what changed.
    erase();
    char head[96];
    std::snprintf(head, sizeof head, "Zelvane live   %.2f s   %d frames a second", host.now(),
                  host.loops().fps());
    put(0, 0, head);
    put(0, std::max(0, COLS - 8), "q quits");

    const int nameWidth = 26, valueWidth = 5, bindingWidth = 16;
    // In 80 columns the bar gets 80 - 26 - 5 - 16 - 6 = 27. Below 63 columns it stays at 10 and
    // put() cuts the row.
    const int barWidth = std::max(10, COLS - nameWidth - valueWidth - bindingWidth - 6);
    put(2, 0, "part");
    put(2, nameWidth + barWidth + 3, "value");
    put(2, nameWidth + barWidth + 3 + valueWidth + 2, "binding");
    int row = 3;
    for (const PartView& p : partsOf(host, plugin)) {
        const int value = host.readInt(p.dataref).value_or(0);
        // With a bar of 27, a value of 50 gives 50 / 99 * 27 = 13.6, so 14 are filled. Without the
        // clamp a value well above 99 would make the count of dots negative, which std::string
        // takes as a huge length.
        const int filled = std::clamp(static_cast<int>(std::lround(value / 99.0 * barWidth)), 0, barWidth);
        char number[16];
        std::snprintf(number, sizeof number, "%*d", valueWidth, value);
        put(row, 0, p.name);
        put(row, nameWidth, "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]");
        put(row, nameWidth + barWidth + 3, number);
        put(row, nameWidth + barWidth + 3 + valueWidth + 2,
            p.binding ? keyText(p.binding->key, p.binding->flags) : "not bound");
        ++row;
    }
    put(row + 1, 0, "last key: " + (lastKey.empty() ? std::string("none yet") : lastKey));
    put(row + 3, 0, "log");
    const std::vector<std::string> log = host.log().lines();
    const int room = std::max(0, LINES - (row + 4));
    // Keeps the newest lines: with 30 in the log and room for 10, it starts at 20.
    const std::size_t first = log.size() > std::size_t(room) ? log.size() - room : 0;
    for (std::size_t i = first; i < log.size(); ++i)
        put(row + 4 + int(i - first), 2, log[i]);
    refresh();
}

// ESC and a key at once is how terminals send ALT with that key.
std::optional<TerminalKey> readKey(int code)
{
    // With a timeout of 0 getch() returns at once, so only a key that is already there is joined
    // to the ESC. The 10 ms must be set again, or the main loop would spin. Flag 2 is the ALT bit.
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

}  // namespace

int liveMain(int argc, char** argv)
{
    SessionOptions options;
    switch (readArguments(argc, argv, "zelvane-sim live", kLiveHelp, "setup file",
                          options.setupPath, &options, nullptr, std::cout, std::cerr)) {
    case ArgumentsRead::Help:
        return kExitOk;
    case ArgumentsRead::Bad:
        return kExitUsage;
    case ArgumentsRead::Go:
        break;
    }

    std::string setup, error;
    if (!options.setupPath.empty() && !readSetupFile(options.setupPath, setup, error)) {
        std::cerr << "zelvane-sim live: " << error << "\n";
        return kExitNoFile;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;

    std::unique_ptr<Host> made = openHost(options.host, error);
    if (!made) {
        std::cerr << "zelvane-sim live: " << error << "\n";
        return kExitCannotWrite;
    }
    Host& host = *made;
    const bool installed = !options.setupPath.empty() ? installSetupText(host.root(), setup, error)
                                                      : installSampleSetup(host.root(), error);
    if (!installed) {
        std::cerr << "zelvane-sim live: " << error << "\n";
        return kExitCannotWrite;
    }
    const XPLMPluginID id = host.load(plugin, error);
    if (id == XPLM_NO_PLUGIN_ID) {
        std::cerr << "zelvane-sim live: cannot load plug-in " << plugin << ": " << error << "\n";
        return kExitCannotLoad;
    }
    host.start(id);

    // These signals now end the loop rather than the process. Once the screen is in raw mode a
    // typed CONTROL+C is an ordinary key and raises no SIGINT.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGINT, onSignal);
    {
        Screen screen;
        using Clock = std::chrono::steady_clock;
        const Clock::time_point begin = Clock::now();
        const std::int64_t firstFrame = host.loops().frame();
        std::string lastKey;
        while (!gQuit) {
            // The simulated clock keeps up with the wall clock, frame by frame.
            const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
            // Counted from the start, not from the last pass, so rounding does not add up: at 30
            // frames a second 2.5 s call for 75 frames, and if 73 have run, 2 are due.
            const std::int64_t due =
                firstFrame + static_cast<std::int64_t>(elapsed * host.loops().fps()) - host.loops().frame();
            if (due > 0)
                host.runFrames(due);
            draw(host, id, lastKey);

            const int code = getch();
            if (code == ERR || code == KEY_RESIZE)
                continue;
            // A plain q is kept for quitting. ALT with q begins with ESC and so still gets to
            // readKey().
            if (code == 'q')
                break;
            if (auto key = readKey(code)) {
                const int n = host.press(key->key, key->flags);
                lastKey = keyText(key->key, key->flags) + " -> " + std::to_string(n) +
                          (n == 1 ? " binding" : " bindings");
            } else {
                const char* name = keyname(code);
                lastKey = std::string(name != nullptr ? name : "?") + " is no key the simulator has";
            }
        }
    }
    host.stop(id);
    char summary[96];
    std::snprintf(summary, sizeof summary, "zelvane-sim live: stopped the plug-in after %.1f s\n",
                  host.now());
    std::cout << summary;
    host.unload(id);
    // Read after unloading, so that faults noted while stopping and unloading count in the exit
    // status too.
    for (const std::string& f : host.faults())
        std::cerr << "zelvane-sim live: fault: " << f << "\n";
    return host.faults().empty() ? kExitOk : kExitFault;
}

}  // namespace zsim

#else

namespace zsim {

int liveMain(int argc, char** argv)
{
    SessionOptions options;
    switch (readArguments(argc, argv, "zelvane-sim live", kLiveHelp, "setup file",
                          options.setupPath, &options, nullptr, std::cout, std::cerr)) {
    case ArgumentsRead::Help:
        return kExitOk;
    case ArgumentsRead::Bad:
        return kExitUsage;
    case ArgumentsRead::Go:
        break;
    }
    std::cerr << "zelvane-sim live: this build has no terminal library (curses)\n";
    return kExitInternal;
}

}  // namespace zsim

#endif
