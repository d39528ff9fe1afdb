// The five entry points of a plug-in whose code is linked into the program
// instead of loaded from its file (the tools in WebAssembly, the tests that
// drive the plug-in's own code), declared once as the plug-in defines
// them, and handed to Host::loadLinked together.
#pragma once

#include "sim/PluginLibrary.h"

extern "C" {
int XPluginStart(char*, char*, char*);
void XPluginStop(void);
int XPluginEnable(void);
void XPluginDisable(void);
void XPluginReceiveMessage(XPLMPluginID, int, void*);
}

namespace zsim {

inline PluginEntryPoints linkedEntryPoints()
{
    return {XPluginStart, XPluginStop, XPluginEnable, XPluginDisable, XPluginReceiveMessage};
}

}  // namespace zsim
