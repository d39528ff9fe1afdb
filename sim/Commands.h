// Commands: made by name, each with the handlers plug-ins register for it,
// called at the press (begin), once a frame while held (continue) and at
// the release (end).
//
// A command outlives whoever made it, as in the simulator: its name and
// description are the host's own copies. Handlers are keyed by all four of
// (command, callback, before, refcon).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "XPLMUtilities.h"

namespace zsim {

struct CommandHandler {
    XPLMCommandCallback_f callback = nullptr;
    bool before = true;  // called before the host's own handling, which it has none of
    void* refcon = nullptr;
    int owner = -1;
    bool live = true;   // false once unregistered
    bool dead = false;  // owner unloaded: never called again
};

struct Command {
    std::string name, description;
    int creator = -1;
    std::vector<CommandHandler> handlers;  // unregistered ones stay, not live
};

class Commands {
public:
    // The existing command when the name is taken; it keeps its description.
    XPLMCommandRef create(const std::string& name, const std::string& description, int creator);
    // nullptr when no command has that name.
    XPLMCommandRef find(const std::string& name) const;
    Command* byRef(XPLMCommandRef ref);
    const Command* byRef(XPLMCommandRef ref) const;
    // Every command, in the order they were made.
    const std::vector<Command>& all() const { return commands_; }

    bool addHandler(XPLMCommandRef ref, CommandHandler handler);
    // Takes away the first live handler registered with these values.
    bool removeHandler(XPLMCommandRef ref, XPLMCommandCallback_f callback, bool before, void* refcon);
    // The handlers to call for one phase, as indexes into the command's
    // handlers: those before the host's own handling, then those after, each
    // in registration order.
    std::vector<std::size_t> callingOrder(XPLMCommandRef ref) const;

    struct Owned {
        const Command* command;
        const CommandHandler* handler;
    };
    // Live handlers of one plug-in, command by command.
    std::vector<Owned> liveOf(int owner) const;
    void markDead(int owner);

private:
    std::vector<Command> commands_;  // handle = index + 1
    std::map<std::string, std::size_t> byName_;
};

}  // namespace zsim
