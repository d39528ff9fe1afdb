// live's screen: the terminal in curses' hands, and what is drawn on it.
// Built only with a terminal library (ZLV_HAVE_CURSES). This header is
// live's alone.
#pragma once

#include <curses.h>

#include <cstddef>
#include <memory>
#include <string>

#include "sim/Host.h"

namespace zsim::live {

// The terminal in curses' hands for as long as this lives, and given back
// as it was however the session ends.
class Screen {
public:
    // The terminal taken, or none when curses cannot drive it (an unknown
    // TERM, say), in words. Where initscr would end the process there,
    // this leaves the caller to end the session cleanly.
    static std::unique_ptr<Screen> open(std::string& error);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

private:
    explicit Screen(SCREEN* terminal) : terminal_(terminal) {}
    SCREEN* terminal_;
};

enum class Mode { Keys, Commands };

// What the screen shows besides the parts.
struct View {
    Mode mode = Mode::Keys;
    std::size_t chosen = 0;  // the part command mode acts on
    std::string last;        // what the last key did
    std::string file;        // what happened to the file last
};

// The screen drawn afresh: the clock and the mode, every part's bar,
// value and binding, what the last key and the file did, and the log's
// last lines.
void draw(Host& host, XPLMPluginID plugin, const View& view);

}  // namespace zsim::live
