// live's screen: the terminal taken and given back, and every frame's
// picture of the parts, the keys and the log.
#include "tools/live/LiveScreen.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"

namespace zsim::live {

namespace {

// Whether curses has a description of the terminal TERM names.
bool terminalDescribed();

void put(int row, int column, const std::string& text)
{
    if (row < 0 || row >= LINES || column >= COLS)
        return;
    mvaddnstr(row, column, text.c_str(), COLS - column);
}

}  // namespace

std::unique_ptr<Screen> Screen::open(std::string& error)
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

Screen::~Screen()
{
    endwin();
    delscreen(terminal_);
}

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

}  // namespace zsim::live

// term.h names the terminal's capabilities as macros (lines, columns and
// hundreds more), so it comes after all else, for this alone.
#include <term.h>

namespace zsim::live {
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
}  // namespace zsim::live
