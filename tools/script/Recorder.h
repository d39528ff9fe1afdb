// A session's course: every part's position frame by frame, every key
// press, every command and every menu click, as the host saw them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Host.h"

namespace zsim {

struct TracePoint {
    double time;
    int value;
};

// One part's positions. A stretch is a time the part's dataref was
// published without a break; a stop and start of the plug-in begins a new
// one. Points are kept only where the position changed, with the frame
// before each change, so that joining them with straight lines gives the
// position at every frame exactly.
struct PartTrace {
    std::string dataref;
    std::string name;
    std::vector<std::vector<TracePoint>> stretches;
};

// A key from its down message to its up.
struct PressMark {
    double time;
    unsigned char key;
    XPLMKeyFlags flags;  // the modifiers held with it
    double heldFor;      // from down to up, a frame for a tap
    int bindings;        // calls its messages made in all
};

// A command's click or hold: from its begin phase to its end.
struct CommandMark {
    double time;
    std::string name;
    double heldFor;  // from begin to end, a frame for a click
    int handlers;    // called at its begin
};

// A click on a menu item, by its path ("Plugins/Zelvane/Reload Zelvane.ini").
struct ClickMark {
    double time;
    std::string path;
};

class Recorder {
public:
    // Watches the host from now on, through every frame and every start of
    // the plug-in; attached after a start, it takes the positions at once.
    void attach(Host& host, XPLMPluginID plugin);
    // Closes every open stretch at the last time the host was seen. The
    // host need not be there any more.
    void finish();

    bool attached() const { return attached_; }
    const std::vector<PartTrace>& parts() const { return parts_; }
    const std::vector<PressMark>& presses() const { return presses_; }
    const std::vector<CommandMark>& commands() const { return commands_; }
    const std::vector<ClickMark>& clicks() const { return clicks_; }
    double endTime() const { return lastTime_; }

private:
    void sample();
    PartTrace& trace(const std::string& dataref);

    struct Open {
        bool open = false;
        double lastTime = 0.0;
        int lastValue = 0;
    };

    Host* host_ = nullptr;
    XPLMPluginID plugin_ = XPLM_NO_PLUGIN_ID;
    std::vector<PartTrace> parts_;
    std::vector<Open> open_;  // beside parts_
    std::vector<PressMark> presses_;
    std::vector<CommandMark> commands_;
    std::vector<ClickMark> clicks_;
    double lastTime_ = 0.0;
    std::uint64_t seenCalls_ = 0;  // the host's calls into plug-ins when last sampled
    bool attached_ = false;
};

}  // namespace zsim
