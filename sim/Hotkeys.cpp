/*
 * Finds live bindings by handle or by exact key and flags, and tracks each held key as a stroke
 * that is added on press, reckons its due repeats from frame counts, and is handed over on
 * release.
 */
#include "sim/Hotkeys.h"

#include <algorithm>
#include <cmath>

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

std::int64_t KeyStroke::repeatsDueBy(std::int64_t frame, int fps) const
{
    // Whole frames against whole repeat periods: a repeat due on a frame's
    // boundary is due at that frame, whatever rounding the division leaves.
    const double slack = 1e-9;
    const double held = static_cast<double>(frame - downFrame) / fps;
    if (held + slack < kKeyRepeatDelay)
        return 0;
    // The +1 counts the repeat due at the delay itself: at 60 fps, frame 30 after the press gives
    // 1, frame 31 still 1, frame 32 gives 2.
    return static_cast<std::int64_t>(std::floor((held - kKeyRepeatDelay) * kKeyRepeatRate + slack)) + 1;
}

KeyStroke* Keyboard::press(unsigned char key, XPLMKeyFlags modifiers, std::int64_t frame, double time)
{
    for (const KeyStroke& s : held_)
        if (s.key == key)
            return nullptr;
    KeyStroke s;
    s.key = key;
    s.modifiers = modifiers;
    s.downFrame = frame;
    s.downTime = time;
    held_.push_back(std::move(s));
    // Points into the vector, so a later press or release may leave it dangling.
    return &held_.back();
}

bool Keyboard::release(unsigned char key, KeyStroke& out)
{
    auto it = std::find_if(held_.begin(), held_.end(), [key](const KeyStroke& s) { return s.key == key; });
    if (it == held_.end())
        return false;
    // Moved out before the erase, which destroys the element.
    out = std::move(*it);
    held_.erase(it);
    return true;
}

}  // namespace zsim
