/*
 * Keeps a table of named commands and the handlers attached to them. A name leads to an index in
 * commands_, and that index becomes the ref callers hold; every later call turns the ref back into
 * its entry through byRef. Nothing here erases a command or a handler: removal and an owner's
 * death only set flags, so indexes already given out keep their meaning.
 */
#include "sim/Commands.h"

#include "sim/HandleTable.h"

namespace zsim {

namespace {

XPLMCommandRef refOf(std::size_t index)
{
    return handleAt<XPLMCommandRef>(index);
}

}  // namespace

XPLMCommandRef Commands::create(const std::string& name, const std::string& description, int creator)
{
    // A name already present gives back its first ref; the new description and creator are
    // ignored.
    if (auto it = byName_.find(name); it != byName_.end())
        return refOf(it->second);
    Command c;
    c.name = name;
    c.description = description;
    c.creator = creator;
    commands_.push_back(std::move(c));
    byName_.emplace(name, commands_.size() - 1);
    return refOf(commands_.size() - 1);
}

XPLMCommandRef Commands::find(const std::string& name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : refOf(it->second);
}

Command* Commands::byRef(XPLMCommandRef ref)
{
    const std::optional<std::size_t> index = indexOf(ref, commands_.size());
    return index ? &commands_[*index] : nullptr;
}

const Command* Commands::byRef(XPLMCommandRef ref) const
{
    return const_cast<Commands*>(this)->byRef(ref);
}

bool Commands::addHandler(XPLMCommandRef ref, CommandHandler handler)
{
    Command* c = byRef(ref);
    if (c == nullptr)
        return false;
    c->handlers.push_back(handler);
    return true;
}

bool Commands::removeHandler(XPLMCommandRef ref, XPLMCommandCallback_f callback, bool before, void* refcon)
{
    Command* c = byRef(ref);
    if (c == nullptr)
        return false;
    // Clears one matching registration per call, the earliest, so a handler added twice needs two
    // removals.
    for (CommandHandler& h : c->handlers) {
        if (h.live && !h.dead && h.callback == callback && h.before == before && h.refcon == refcon) {
            h.live = false;
            return true;
        }
    }
    return false;
}

std::vector<std::size_t> Commands::callingOrder(XPLMCommandRef ref) const
{
    std::vector<std::size_t> order;
    const Command* c = byRef(ref);
    if (c == nullptr)
        return order;
    // Two passes, each in order of registration: handlers added as after, before, before come out
    // as 1, 2, 0.
    for (bool before : {true, false})
        for (std::size_t i = 0; i < c->handlers.size(); ++i)
            if (c->handlers[i].before == before && c->handlers[i].live && !c->handlers[i].dead)
                order.push_back(i);
    return order;
}

std::vector<Commands::Owned> Commands::liveOf(int owner) const
{
    std::vector<Owned> out;
    for (const Command& c : commands_)
        for (const CommandHandler& h : c.handlers)
            if (h.live && !h.dead && h.owner == owner)
                out.push_back({&c, &h});
    return out;
}

// Leaves live set, so a handler its owner never removed stays distinguishable from a removed one.
void Commands::markDead(int owner)
{
    for (Command& c : commands_)
        for (CommandHandler& h : c.handlers)
            if (h.live && h.owner == owner)
                h.dead = true;
}

}  // namespace zsim
