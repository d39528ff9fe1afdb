// Keyboard bindings: a press of (key, flags) calls every binding of exactly
// that key and those flags.
#pragma once

#include <string>
#include <vector>

#include "sim/HandleTable.h"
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

class Hotkeys : public HandleTable<Hotkey, XPLMHotKeyID> {
public:
    // The binding while it is registered; nullptr once released.
    const Hotkey* byId(XPLMHotKeyID id) const;
    // Live bindings of (key, flags), in registration order.
    std::vector<const Hotkey*> matching(unsigned char key, XPLMKeyFlags flags) const;
};

}  // namespace zsim
