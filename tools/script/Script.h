// zelvane-sim's script: one command a line, run against a host with one
// plug-in loaded. Output is stamped with simulated time and is the same on
// every run, so a session can be compared with a stored transcript.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "sim/Host.h"

namespace zsim {

class Script {
public:
    Script(Host& host, XPLMPluginID plugin, std::ostream& out);

    // Runs every line; stops at the first bad one and describes it in
    // `error` as "NAME:LINE: what was wrong".
    bool run(std::istream& in, const std::string& name, std::string& error);
    // One line; `error` says what was wrong with it.
    bool runLine(const std::string& line, std::string& error);

    // The lines the session starts and ends with, outside any script.
    void started(int result);
    void stopped();

    // Whether the last line failed because the plug-in could not be loaded
    // again for a start.
    bool pluginLost() const { return lost_; }
    // The plug-in's id now: a start loads it afresh, under a new id.
    XPLMPluginID plugin() const { return plugin_; }

    // The table of the script's commands, which runLine reads lines by.
    struct Table;

private:
    using Words = std::vector<std::string>;
    std::ostream& stamp();

    // One handler a command: `w` is the line's words, the command's name
    // first; `rest` the rest of the line, for a command that takes it whole.
    bool runFor(const Words& w, const std::string& rest, std::string& error);
    bool show(const Words& w, const std::string& rest, std::string& error);
    bool read(const Words& w, const std::string& rest, std::string& error);
    bool press(const Words& w, const std::string& rest, std::string& error);
    bool fire(const Words& w, const std::string& rest, std::string& error);
    bool commands(const Words& w, const std::string& rest, std::string& error);
    bool click(const Words& w, const std::string& rest, std::string& error);
    bool menus(const Words& w, const std::string& rest, std::string& error);
    bool bindings(const Words& w, const std::string& rest, std::string& error);
    bool log(const Words& w, const std::string& rest, std::string& error);
    bool message(const Words& w, const std::string& rest, std::string& error);
    bool flight(const Words& w, const std::string& rest, std::string& error);
    bool aircraft(const Words& w, const std::string& rest, std::string& error);
    bool disable(const Words& w, const std::string& rest, std::string& error);
    bool enable(const Words& w, const std::string& rest, std::string& error);
    bool load(const Words& w, const std::string& rest, std::string& error);
    bool received(const Words& w, const std::string& rest, std::string& error);
    bool stop(const Words& w, const std::string& rest, std::string& error);
    bool start(const Words& w, const std::string& rest, std::string& error);

    Host& host_;
    XPLMPluginID plugin_;
    std::ostream& out_;
    std::size_t logShown_ = 0;
    bool lost_ = false;
};

// The usage's paragraph on the script: `before`, then every command's form
// from the table (the last with its note), wrapped at `width` columns with
// no form split across lines.
std::string scriptCommandsText(const std::string& before, std::size_t width);

}  // namespace zsim
