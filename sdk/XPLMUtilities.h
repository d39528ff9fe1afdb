// Paths, logging and commands offered by the host.
#ifndef ZLV_SDK_XPLMUTILITIES_H
#define ZLV_SDK_XPLMUTILITIES_H

#include "XPLMDefs.h"

// Writes the host's root folder, ending in its folder separator, into a
// buffer of at least 512 bytes.
XPLM_API void XPLMGetSystemPath(char* outSystemPath);

// Appends the text to the host's log unchanged; no newline is added.
XPLM_API void XPLMDebugString(const char* inString);

#endif
