// Flight-loop callbacks: the host's timers.
#ifndef ZLV_SDK_XPLMPROCESSING_H
#define ZLV_SDK_XPLMPROCESSING_H

#include "XPLMDefs.h"

// The result is the delay to the next call: seconds when positive, frames
// when negative; 0 ends the calls.
typedef float (*XPLMFlightLoop_f)(float inElapsedSinceLastCall,
                                  float inElapsedTimeSinceLastFlightLoop,
                                  int inCounter,
                                  void* inRefcon);

XPLM_API void XPLMRegisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop,
                                             float inInterval,
                                             void* inRefcon);

XPLM_API void XPLMUnregisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop,
                                               void* inRefcon);

// Sets when a registered callback is next called: inInterval as its result
// would (seconds, negative frames, 0 for never), counted from now when
// inRelativeToNow is nonzero, otherwise from its last call.
XPLM_API void XPLMSetFlightLoopCallbackInterval(XPLMFlightLoop_f inFlightLoop,
                                                float inInterval,
                                                int inRelativeToNow,
                                                void* inRefcon);

#endif
