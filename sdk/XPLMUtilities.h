// Paths, logging and commands offered by the host.
#ifndef ZLV_SDK_XPLMUTILITIES_H
#define ZLV_SDK_XPLMUTILITIES_H

#include "XPLMDefs.h"

// Writes the host's root folder, ending in its folder separator, into a
// buffer of at least 512 bytes.
XPLM_API void XPLMGetSystemPath(char* outSystemPath);

// Appends the text to the host's log unchanged; no newline is added.
XPLM_API void XPLMDebugString(const char* inString);

// A command: something a joystick button, a key bound in the host's own
// settings or a clickable cockpit handle sets off, known by its name.
typedef void* XPLMCommandRef;

// Where a command stands when its handlers are called: once at the press,
// once a frame while it is held, once at the release.
typedef int XPLMCommandPhase;
enum {
    xplm_CommandBegin = 0,
    xplm_CommandContinue = 1,
    xplm_CommandEnd = 2
};

// Returns 1 to let the command go on to the handlers after this one, 0 to
// stop it here.
typedef int (*XPLMCommandCallback_f)(XPLMCommandRef inCommand,
                                     XPLMCommandPhase inPhase,
                                     void* inRefcon);

// The command with that name, created with the description when the host
// has none by that name yet; an existing one keeps its description.
XPLM_API XPLMCommandRef XPLMCreateCommand(const char* inName, const char* inDescription);

// inBefore nonzero: called before the host's own handling of the command.
XPLM_API void XPLMRegisterCommandHandler(XPLMCommandRef inCommand,
                                         XPLMCommandCallback_f inHandler,
                                         int inBefore,
                                         void* inRefcon);

// Takes away the handler registered with exactly these four values.
XPLM_API void XPLMUnregisterCommandHandler(XPLMCommandRef inCommand,
                                           XPLMCommandCallback_f inHandler,
                                           int inBefore,
                                           void* inRefcon);

#endif
