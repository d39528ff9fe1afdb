/*
 * Looks up bindings by handle or by exact key and flags, passing over those that have been
 * released.
 */
#include "sim/Hotkeys.h"

namespace zsim {

const Hotkey* Hotkeys::byId(XPLMHotKeyID id) const
{
    const Hotkey* k = byHandle(id);
    return k != nullptr && k->live ? k : nullptr;
}

std::vector<const Hotkey*> Hotkeys::matching(unsigned char key, XPLMKeyFlags flags) const
{
    return liveWhere([&](const Hotkey& k) { return k.key == key && k.flags == flags; });
}

}  // namespace zsim
