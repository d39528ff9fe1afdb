// Keyboard hotkeys.
#ifndef ZLV_SDK_XPLMDISPLAY_H
#define ZLV_SDK_XPLMDISPLAY_H

#include "XPLMDefs.h"

// Registering ties a key to a callback and returns this handle, by which the live binding is read
// back or removed.
typedef void* XPLMHotKeyID;

typedef void (*XPLMHotKey_f)(void* inRefcon);

// Where char is signed, XPLM_VK_EQUAL (0xB0) becomes -80 in inVirtualKey; ZLV_GetHotKeyValues
// casts the key it reads back to unsigned char, giving 176 for the table lookup.
XPLM_API XPLMHotKeyID XPLMRegisterHotKey(char inVirtualKey,
                                         XPLMKeyFlags inFlags,
                                         const char* inDescription,
                                         XPLMHotKey_f inCallback,
                                         void* inRefcon);

XPLM_API void XPLMUnregisterHotKey(XPLMHotKeyID inHotKey);

// outDescription must hold at least 512 bytes.
XPLM_API void XPLMGetHotKeyInfo(XPLMHotKeyID inHotKey,
                                char* outVirtualKey,
                                XPLMKeyFlags* outFlags,
                                char* outDescription,
                                XPLMPluginID* outPlugin);

#endif
