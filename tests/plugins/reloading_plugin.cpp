// A plug-in with nothing but a reload command, to try the tools that fire
// one against a plug-in that has it: each reload reads the first line of
// Zelvane.ini where the tools install it, logs it, and counts itself in a
// dataref.
#include <cstdio>
#include <cstring>

#include "XPLMDataAccess.h"
#include "XPLMPlugin.h"
#include "XPLMUtilities.h"

static int gReloads;
static XPLMDataRef gReloadsRef;
static XPLMCommandRef gReload;

static int ReadReloads(void*)
{
    return gReloads;
}

static int Reload(XPLMCommandRef, XPLMCommandPhase phase, void*)
{
    if (phase != xplm_CommandBegin)
        return 1;
    ++gReloads;
    char path[512];
    XPLMGetSystemPath(path);
    std::snprintf(path + std::strlen(path), sizeof path - std::strlen(path),
                  "Resources/plugins/Zelvane/Zelvane.ini");
    char line[256] = "(no file)";
    if (std::FILE* f = std::fopen(path, "r")) {
        if (std::fgets(line, sizeof line, f) == nullptr)
            line[0] = '\0';
        std::fclose(f);
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    XPLMDebugString("reloaded: ");
    XPLMDebugString(line);
    XPLMDebugString("\n");
    return 1;
}

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc)
{
    std::snprintf(name, 256, "Reloading");
    std::snprintf(sig, 256, "zelvane.test.reloading");
    std::snprintf(desc, 256, "A reload command and its count");
    // The system path as a file name fopen takes, on a host that would give
    // it in the Mac's colon form otherwise.
    if (XPLMHasFeature("XPLM_USE_NATIVE_PATHS"))
        XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    gReloadsRef = XPLMRegisterDataAccessor("tamrock/doors/reloads", xplmType_Int, 0, ReadReloads, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    gReload = XPLMCreateCommand("tamrock/doors/reload_setup", "Reload Zelvane.ini");
    XPLMRegisterCommandHandler(gReload, Reload, 1, nullptr);
    return 1;
}
PLUGIN_API void XPluginStop(void)
{
    XPLMUnregisterCommandHandler(gReload, Reload, 1, nullptr);
    XPLMUnregisterDataAccessor(gReloadsRef);
}
PLUGIN_API int XPluginEnable(void)
{
    return 1;
}
PLUGIN_API void XPluginDisable(void) {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
