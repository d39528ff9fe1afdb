// Finding other plug-ins and messaging them.
#ifndef ZLV_SDK_XPLMPLUGIN_H
#define ZLV_SDK_XPLMPLUGIN_H

#include "XPLMDefs.h"

// The calling plug-in's own id.
XPLM_API XPLMPluginID XPLMGetMyID(void);

// A plug-in's name, the full path of its file, its signature and its
// description, each into a buffer of at least 256 bytes; any may be null.
XPLM_API void XPLMGetPluginInfo(XPLMPluginID inPlugin,
                                char* outName,
                                char* outFilePath,
                                char* outSignature,
                                char* outDescription);

// XPLM_NO_PLUGIN_ID when no loaded plug-in has the signature.
XPLM_API XPLMPluginID XPLMFindPluginBySignature(const char* inSignature);

XPLM_API void XPLMSendMessageToPlugin(XPLMPluginID inPlugin, int inMessage, void* inParam);

// Messages the simulator (XPLM_PLUGIN_XPLANE) sends every enabled plug-in.
// The pilot's aircraft crashed.
#define XPLM_MSG_PLANE_CRASHED 101
// An aircraft was loaded; the parameter is its index, XPLM_USER_AIRCRAFT
// for the pilot's own.
#define XPLM_MSG_PLANE_LOADED 102
// A new flight began at an airport.
#define XPLM_MSG_AIRPORT_LOADED 103
// An aircraft was unloaded; the parameter is its index.
#define XPLM_MSG_PLANE_UNLOADED 106
#define XPLM_USER_AIRCRAFT 0

// Features: behaviours of the host that a plug-in asks for by name, each
// enabled or not for that plug-in alone. "XPLM_USE_NATIVE_PATHS" has the host
// name files in the system's own form, UTF-8 with "/" between folders.

// 1 when the host has the feature, 0 when it does not know it.
XPLM_API int XPLMHasFeature(const char* inFeature);

// 1 when the feature is enabled for the calling plug-in.
XPLM_API int XPLMIsFeatureEnabled(const char* inFeature);

// Enables (inEnable nonzero) or disables the feature for the calling plug-in.
XPLM_API void XPLMEnableFeature(const char* inFeature, int inEnable);

#endif
