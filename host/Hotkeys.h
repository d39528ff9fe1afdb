// Keyboard bindings: a press of (key, flags) calls every binding of exactly
// that key and those flags.
#pragma once

#include <string>
#include <vector>

#include "XPLMDisplay.h"

namespace zsim {

struct Hotkey {
    unsigned char key = 0;
    XPLMKeyFlags flags = 0;
    std::string description;
    XPLMHotKey_f callback = nullptr;
    void* refcon = nullptr;
    int owner = -1;
    bool live = true;
    bool dead = false;
};

class Hotkeys {
public:
    XPLMHotKeyID add(Hotkey key);
    bool remove(XPLMHotKeyID id);
    const Hotkey* byId(XPLMHotKeyID id) const;
    // Live bindings of (key, flags), in registration order.
    std::vector<const Hotkey*> matching(unsigned char key, XPLMKeyFlags flags) const;
    std::vector<const Hotkey*> live() const;
    std::vector<const Hotkey*> liveOf(int owner) const;
    void markDead(int owner);

private:
    std::vector<Hotkey> keys_;
};

}  // namespace zsim
