// Finding other plug-ins and messaging them.
#ifndef ZLV_SDK_XPLMPLUGIN_H
#define ZLV_SDK_XPLMPLUGIN_H

#include "XPLMDefs.h"

// XPLM_NO_PLUGIN_ID when no loaded plug-in has the signature.
XPLM_API XPLMPluginID XPLMFindPluginBySignature(const char* inSignature);

XPLM_API void XPLMSendMessageToPlugin(XPLMPluginID inPlugin, int inMessage, void* inParam);

#endif
