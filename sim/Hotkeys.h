// Keyboard bindings and the keys the pilot presses. A key reaches the
// bindings as the simulator sends it: a series of messages, the first with
// the down flag, one with neither flag for every repeat while the key is
// held, the last with the up flag; each message calls every binding of
// exactly that key and those flags.
#pragma once

#include <cstdint>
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

// How a held key repeats: the first repeat this long after the press, then
// this many a second until the release (our guess: common desktop defaults).
constexpr double kKeyRepeatDelay = 0.5;
constexpr double kKeyRepeatRate = 30.0;

// The flags a key's messages carry beside the modifiers held.
constexpr XPLMKeyFlags kKeyMessageFlags = xplm_DownFlag | xplm_UpFlag;

// One key from its press to its release, and what each of its messages
// called, the bindings named by their descriptions.
struct KeyStroke {
    unsigned char key = 0;
    XPLMKeyFlags modifiers = 0;  // held with it: shift, option, control
    std::int64_t downFrame = 0;  // the frame the down message came after
    double downTime = 0.0, upTime = 0.0;
    std::vector<std::string> down;      // what the down message called
    std::int64_t repeats = 0;           // repeat messages sent
    std::vector<std::string> repeated;  // what the repeats called, each once
    std::int64_t repeatCalls = 0;       // calls the repeats made in all
    std::vector<std::string> up;        // what the up message called
    bool released = false;

    // Calls of bindings its messages made in all.
    std::int64_t calls() const { return static_cast<std::int64_t>(down.size() + up.size()) + repeatCalls; }
    // How many repeats a key pressed at `downFrame` has sent by `frame`:
    // one at kKeyRepeatDelay, then kKeyRepeatRate a second.
    std::int64_t repeatsDueBy(std::int64_t frame, int fps) const;
};

// The keys held down now, in the order they were pressed.
class Keyboard {
public:
    // A new stroke for a key not held now; nullptr for one held already.
    KeyStroke* press(unsigned char key, XPLMKeyFlags modifiers, std::int64_t frame, double time);
    // The key's stroke, taken off the keyboard; none for a key not held.
    bool release(unsigned char key, KeyStroke& out);
    std::vector<KeyStroke>& held() { return held_; }

private:
    std::vector<KeyStroke> held_;
};

}  // namespace zsim
