// What the host sees of a started plug-in's parts: each published dataref
// with the step interval its timer asked for, and the hotkey bound for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "items/ZLV_Parts.def"
#include "sim/Host.h"

namespace zsim {

struct Binding {
    unsigned char key = 0;
    XPLMKeyFlags flags = 0;
    std::string description;
    XPLMHotKey_f callback = nullptr;  // what a press of the key calls
    void* refcon = nullptr;
};

struct PartView {
    std::string dataref;
    std::string name;  // the dataref's own name, "tailstairs" for ".../tailstairs_transit"
    // What the part's stepping timer returned at its last call: none before
    // its first call.
    std::optional<float> interval;
    std::optional<Binding> binding;  // none when the part is not bound
    // The part's stepping timer (none if the plug-in registered too few) and
    // its dataref's read accessor, as the host calls them.
    XPLMFlightLoop_f step = nullptr;
    void* stepRefcon = nullptr;
    XPLMGetDatai_f read = nullptr;
    void* readRefcon = nullptr;
    // Its three commands' names, made as the plug-in makes them.
    std::string toggle, open, close;
};

// The parts in the order they were published. The plug-in registers its
// announcement timer first, then one stepping timer per dataref in the
// datarefs' order, and describes each hotkey by its part's index ("02"),
// so the host can tell which timer and which binding belong to which part.
// This is the one place that reads those orders and descriptions: every
// tool and benchmark takes a part's timer, read and binding from here.
std::vector<PartView> partsOf(Host& host, XPLMPluginID plugin);

// The announcement timer, registered before the parts' stepping timers;
// none when the plug-in registered no timer.
XPLMFlightLoop_f announcementOf(Host& host, XPLMPluginID plugin);

// The length of the UTF-8 sequence at `text` (of `left` bytes), 1 to 4; 0
// when it is no well-formed one (a stray byte, an overlong form, a
// surrogate, past U+10FFFF).
std::size_t utf8Length(const unsigned char* text, std::size_t left);

// Text, from a setup file say, as a terminal shows it without being
// steered by it: every control character but the line end and the tab
// (C0, DEL, and the C1 range as UTF-8) and every byte that is no UTF-8
// shown as "\x1b" or "\u009b", the rest as it stands.
std::string visibleText(const std::string& text);

// What a key's messages called, by the bindings' descriptions:
// `down: "00"; up: nothing`, and for a held key its repeats between them:
// `down: "00"; 45 repeats: nothing; up: nothing`.
std::string strokeText(const KeyStroke& stroke, bool held);

// "tailstairs" for "tamrock/doors/tailstairs_transit".
std::string partName(const std::string& dataref);

// A part's command by the part's own name and the action's suffix:
// "tamrock/doors/tailstairs_open" for "tailstairs" and ZLV_COMMAND_OPEN.
std::string partCommand(const std::string& name, const char* action);

// The intervals and bindings in words. The interval is what the part's
// stepping timer returned at its last call, so the plug-in must have had
// one frame since it started.
std::string settingsReport(Host& host, XPLMPluginID plugin);

}  // namespace zsim
