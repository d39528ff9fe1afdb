// zelvane-sim's script: one command a line, run against a host with one
// plug-in loaded. Output is stamped with simulated time and is the same on
// every run, so a session can be compared with a stored transcript.
#pragma once

#include <istream>
#include <ostream>
#include <string>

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

private:
    std::ostream& stamp();

    Host& host_;
    XPLMPluginID plugin_;
    std::ostream& out_;
    std::size_t logShown_ = 0;
    bool lost_ = false;
};

}  // namespace zsim
