// The SDK functions a plug-in imports, each forwarding to the current host.
// A call made while no host exists is a fault of the caller; it is ignored
// rather than taking the process down. What the host allocates while it
// serves a call is its own, never the calling plug-in's.
#include <cstdio>
#include <cstring>

#include "sim/Host.h"
#include "sim/PluginHeap.h"
#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMMenus.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

using zsim::Host;

// With no host the buffer still becomes an empty string, so a caller that reads it straight away
// does not read leftover bytes.
XPLM_API void XPLMGetSystemPath(char* outSystemPath)
{
    // Declared first so that it is destroyed last: the host's work below, temporaries included,
    // runs with the plug-in flag off. Its destructor puts back the value it found, so nested calls
    // unwind correctly.
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->getSystemPath(outSystemPath);
    else if (outSystemPath != nullptr)
        outSystemPath[0] = '\0';
}

XPLM_API void XPLMDebugString(const char* inString)
{
    zsim::PluginHeap::HostCode serving;
    // A null string is dropped here just as a missing host is, before the log sees it. The text
    // goes on as it came, with no line end added.
    if (Host* h = Host::serving(__func__); h != nullptr && inString != nullptr)
        h->log().append(inString);
}

// Carries over the int accessors and the float reader. The parameters without names (float writer,
// double, array and byte accessors) are not stored, while inDataType is recorded as given,
// whichever accessors came with it.
XPLM_API XPLMDataRef XPLMRegisterDataAccessor(const char* inDataName, XPLMDataTypeID inDataType,
                                              int inIsWritable, XPLMGetDatai_f inReadInt,
                                              XPLMSetDatai_f inWriteInt, XPLMGetDataf_f inReadFloat,
                                              XPLMSetDataf_f, XPLMGetDatad_f, XPLMSetDatad_f, XPLMGetDatavi_f,
                                              XPLMSetDatavi_f, XPLMGetDatavf_f, XPLMSetDatavf_f,
                                              XPLMGetDatab_f, XPLMSetDatab_f, void* inReadRefcon,
                                              void* inWriteRefcon)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    if (h == nullptr || inDataName == nullptr)
        return nullptr;
    zsim::Dataref ref;
    ref.name = inDataName;
    ref.types = inDataType;
    ref.writable = inIsWritable != 0;
    ref.readInt = inReadInt;
    ref.writeInt = inWriteInt;
    ref.readFloat = inReadFloat;
    // The two refcons stay apart, since a plug-in may pass different ones for reading and writing.
    ref.readRefcon = inReadRefcon;
    ref.writeRefcon = inWriteRefcon;
    return h->registerDataAccessor(std::move(ref));
}

XPLM_API void XPLMUnregisterDataAccessor(XPLMDataRef inDataRef)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->unregisterDataAccessor(inDataRef);
}

// Null stands for a missing host or a null name as well as for whatever the host itself answers
// with null.
XPLM_API XPLMDataRef XPLMFindDataRef(const char* inDataRefName)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr && inDataRefName != nullptr ? h->findDataRef(inDataRefName) : nullptr;
}

// Without a host the answer is xplmType_Unknown, which has no type bit set, so a caller testing
// for a type finds none.
XPLM_API XPLMDataTypeID XPLMGetDataRefTypes(XPLMDataRef inDataRef)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->dataRefTypes(inDataRef) : xplmType_Unknown;
}

// The 0 given without a host looks the same as a real reading of 0; the caller cannot tell them
// apart from the result.
XPLM_API int XPLMGetDatai(XPLMDataRef inDataRef)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->getDatai(inDataRef) : 0;
}

XPLM_API float XPLMGetDataf(XPLMDataRef inDataRef)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->getDataf(inDataRef) : 0.0f;
}

XPLM_API void XPLMRegisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop, float inInterval, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->registerFlightLoop(inFlightLoop, inInterval, inRefcon);
}

// Takes the same function and refcon as the registration, so one function registered with two
// refcons can be told apart.
XPLM_API void XPLMUnregisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->unregisterFlightLoop(inFlightLoop, inRefcon);
}

XPLM_API void XPLMSetFlightLoopCallbackInterval(XPLMFlightLoop_f inFlightLoop, float inInterval,
                                                int inRelativeToNow, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->setFlightLoopInterval(inFlightLoop, inInterval, inRelativeToNow, inRefcon);
}

// A null callback is refused with a null id, as there would be nothing to call when the key is
// pressed. The description is passed on without a check here.
XPLM_API XPLMHotKeyID XPLMRegisterHotKey(char inVirtualKey, XPLMKeyFlags inFlags, const char* inDescription,
                                         XPLMHotKey_f inCallback, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::current();
    if (h == nullptr || inCallback == nullptr)
        return nullptr;
    // Where char is signed, a key code such as 0xB0 arrives as -80; the cast makes it 176 again
    // before it can be widened.
    return h->registerHotKey(static_cast<unsigned char>(inVirtualKey), inFlags, inDescription, inCallback,
                             inRefcon);
}

XPLM_API void XPLMUnregisterHotKey(XPLMHotKeyID inHotKey)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::current())
        h->unregisterHotKey(inHotKey);
}

// With no host the four outputs are left untouched, so a caller has to set them beforehand if it
// reads them regardless.
XPLM_API void XPLMGetHotKeyInfo(XPLMHotKeyID inHotKey, char* outVirtualKey, XPLMKeyFlags* outFlags,
                                char* outDescription, XPLMPluginID* outPlugin)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::current())
        h->getHotKeyInfo(inHotKey, outVirtualKey, outFlags, outDescription, outPlugin);
}

XPLM_API XPLMPluginID XPLMGetMyID(void)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->callingPlugin() : XPLM_NO_PLUGIN_ID;
}

// Unlike XPLMGetSystemPath, this writes nothing to the buffers when there is no host.
XPLM_API void XPLMGetPluginInfo(XPLMPluginID inPlugin, char* outName, char* outFilePath, char* outSignature,
                                char* outDescription)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->getPluginInfo(inPlugin, outName, outFilePath, outSignature, outDescription);
}

XPLM_API XPLMPluginID XPLMFindPluginBySignature(const char* inSignature)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    // The null check has to come before the search: findBySignature() takes a std::string, and
    // building one from null is undefined.
    if (h == nullptr || inSignature == nullptr)
        return XPLM_NO_PLUGIN_ID;
    return h->plugins().findBySignature(inSignature);
}

XPLM_API void XPLMSendMessageToPlugin(XPLMPluginID inPlugin, int inMessage, void* inParam)
{
    zsim::PluginHeap::HostCode serving;
    // The sender is taken from the host's own record of who is calling, not from an argument, so a
    // plug-in cannot name another as the source.
    if (Host* h = Host::serving(__func__))
        h->sendMessage(h->callingPlugin(), inPlugin, inMessage, inParam);
}

XPLM_API int XPLMHasFeature(const char* inFeature)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    // The && chain as a whole is the condition of the ?:, so a missing host, a null name and a
    // feature the host lacks all give 0.
    return h != nullptr && inFeature != nullptr && h->features().has(inFeature) ? 1 : 0;
}

XPLM_API int XPLMIsFeatureEnabled(const char* inFeature)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    // Asks on behalf of the calling plug-in, as the setting is looked up per plug-in, whereas
    // has() above takes the name alone.
    return h != nullptr && inFeature != nullptr && h->features().enabled(h->callingPlugin(), inFeature) ? 1
                                                                                                        : 0;
}

XPLM_API void XPLMEnableFeature(const char* inFeature, int inEnable)
{
    zsim::PluginHeap::HostCode serving;
    // Any nonzero inEnable turns the feature on.
    if (Host* h = Host::serving(__func__))
        h->enableFeature(inFeature, inEnable != 0);
}

XPLM_API XPLMCommandRef XPLMCreateCommand(const char* inName, const char* inDescription)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->createCommand(inName, inDescription) : nullptr;
}

XPLM_API void XPLMRegisterCommandHandler(XPLMCommandRef inCommand, XPLMCommandCallback_f inHandler,
                                         int inBefore, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->registerCommandHandler(inCommand, inHandler, inBefore, inRefcon);
}

// Passes on the same four values as the registration, so a caller has to keep the handler, the
// inBefore and the refcon it registered with.
XPLM_API void XPLMUnregisterCommandHandler(XPLMCommandRef inCommand, XPLMCommandCallback_f inHandler,
                                           int inBefore, void* inRefcon)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->unregisterCommandHandler(inCommand, inHandler, inBefore, inRefcon);
}

// The null given without a host is also the value that marks a menu in the menu bar when used as a
// parent, so a caller should check it before creating a menu under it.
XPLM_API XPLMMenuID XPLMFindPluginsMenu(void)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->findPluginsMenu() : nullptr;
}

// inParentItem is the caller's own number for the item, as XPLMAppendMenuItem returned it, not its
// place among the items of other plug-ins. inMenuRef comes back to inHandler on a click.
XPLM_API XPLMMenuID XPLMCreateMenu(const char* inName, XPLMMenuID inParentMenu, int inParentItem,
                                   XPLMMenuHandler_f inHandler, void* inMenuRef)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->createMenu(inName, inParentMenu, inParentItem, inHandler, inMenuRef) : nullptr;
}

XPLM_API void XPLMDestroyMenu(XPLMMenuID inMenuID)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->destroyMenu(inMenuID);
}

// The last parameter has no name and is ignored. The result is the item's index among the caller's
// own items; -1 without a host matches what Menus::append() gives for no such menu.
XPLM_API int XPLMAppendMenuItem(XPLMMenuID inMenu, const char* inItemName, void* inItemRef, int)
{
    zsim::PluginHeap::HostCode serving;
    Host* h = Host::serving(__func__);
    return h != nullptr ? h->appendMenuItem(inMenu, inItemName, inItemRef) : -1;
}

// Later items of the caller move up: of items 0, 1 and 2, removing 0 turns the old 1 into 0 and
// the old 2 into 1. To remove several by index, go from the highest down.
XPLM_API void XPLMRemoveMenuItem(XPLMMenuID inMenu, int inIndex)
{
    zsim::PluginHeap::HostCode serving;
    if (Host* h = Host::serving(__func__))
        h->removeMenuItem(inMenu, inIndex);
}
