// What the host sees of a started plug-in's settings, in words: each
// published dataref with the step interval its timer asked for, and each
// hotkey bound, by name.
#pragma once

#include <string>

#include "Host.h"

namespace zsim {

// The interval is what the part's stepping timer returned at its last call,
// so the plug-in must have had one frame since it started.
std::string settingsReport(Host& host, XPLMPluginID plugin);

}  // namespace zsim
