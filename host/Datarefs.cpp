/*
 * Keeps datarefs in a list that only grows, so a handle, once given out, keeps naming the same
 * entry. Removal clears live and an owner's unload sets dead; lookups by name and the lists skip
 * both kinds. Pointers handed out hold only until the next add, which may move the entries.
 */
#include "Datarefs.h"

#include <cstdint>

namespace zsim {

XPLMDataRef Datarefs::add(Dataref ref)
{
    refs_.push_back(std::move(ref));
    return reinterpret_cast<XPLMDataRef>(static_cast<std::uintptr_t>(refs_.size()));
}

bool Datarefs::remove(XPLMDataRef handle)
{
    auto index = reinterpret_cast<std::uintptr_t>(handle);
    if (index == 0 || index > refs_.size() || !refs_[index - 1].live)
        return false;
    refs_[index - 1].live = false;
    return true;
}

const Dataref* Datarefs::find(const std::string& name) const
{
    for (const Dataref& r : refs_)
        if (r.live && !r.dead && r.name == name)
            return &r;
    return nullptr;
}

// Checks the range only, so released and dead entries come back too and the caller must test the
// flags.
const Dataref* Datarefs::byHandle(XPLMDataRef handle) const
{
    auto index = reinterpret_cast<std::uintptr_t>(handle);
    if (index == 0 || index > refs_.size())
        return nullptr;
    return &refs_[index - 1];
}

std::vector<const Dataref*> Datarefs::liveOf(int owner) const
{
    std::vector<const Dataref*> out;
    for (const Dataref& r : refs_)
        if (r.live && !r.dead && r.owner == owner)
            out.push_back(&r);
    return out;
}

std::vector<const Dataref*> Datarefs::live() const
{
    std::vector<const Dataref*> out;
    for (const Dataref& r : refs_)
        if (r.live && !r.dead)
            out.push_back(&r);
    return out;
}

void Datarefs::markDead(int owner)
{
    for (Dataref& r : refs_)
        if (r.live && r.owner == owner)
            r.dead = true;
}

}  // namespace zsim
