/*
 * Keeps hotkey bindings in a list that only grows, so an id, the position plus one, is never
 * reused. Removal clears live and an owner's unload sets dead; matching and the lists skip both
 * kinds. Pointers handed out hold only until the next add.
 */
#include "Hotkeys.h"

#include <cstdint>

namespace zsim {

XPLMHotKeyID Hotkeys::add(Hotkey key)
{
    keys_.push_back(std::move(key));
    return reinterpret_cast<XPLMHotKeyID>(static_cast<std::uintptr_t>(keys_.size()));
}

bool Hotkeys::remove(XPLMHotKeyID id)
{
    auto index = reinterpret_cast<std::uintptr_t>(id);
    if (index == 0 || index > keys_.size() || !keys_[index - 1].live)
        return false;
    keys_[index - 1].live = false;
    return true;
}

// Refuses released bindings but still returns one whose owner was unloaded.
const Hotkey* Hotkeys::byId(XPLMHotKeyID id) const
{
    auto index = reinterpret_cast<std::uintptr_t>(id);
    if (index == 0 || index > keys_.size() || !keys_[index - 1].live)
        return nullptr;
    return &keys_[index - 1];
}

std::vector<const Hotkey*> Hotkeys::matching(unsigned char key, XPLMKeyFlags flags) const
{
    std::vector<const Hotkey*> out;
    // The flags must be equal, not just contained: a binding with flags 0 ignores a press with
    // flags 1.
    for (const Hotkey& k : keys_)
        if (k.live && !k.dead && k.key == key && k.flags == flags)
            out.push_back(&k);
    return out;
}

std::vector<const Hotkey*> Hotkeys::live() const
{
    std::vector<const Hotkey*> out;
    for (const Hotkey& k : keys_)
        if (k.live && !k.dead)
            out.push_back(&k);
    return out;
}

std::vector<const Hotkey*> Hotkeys::liveOf(int owner) const
{
    std::vector<const Hotkey*> out;
    for (const Hotkey& k : keys_)
        if (k.live && !k.dead && k.owner == owner)
            out.push_back(&k);
    return out;
}

void Hotkeys::markDead(int owner)
{
    for (Hotkey& k : keys_)
        if (k.live && k.owner == owner)
            k.dead = true;
}

}  // namespace zsim
