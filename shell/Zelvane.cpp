// Zelvane: nine animated aircraft parts driven from the keyboard and from the
// simulator's commands, each published as a read-only integer dataref under
// "tamrock/doors/".
//
// Every registration is made in XPluginStart and undone in XPluginStop, in
// reverse order; between the two the host drives everything through the
// callbacks registered here.
#include <stdio.h>

#include "XPLMDefs.h"
#include "XPLMProcessing.h"
#include "items/ZLV_Commands.h"
#include "items/ZLV_Hotkeys.h"
#include "items/ZLV_Items.h"
#include "items/ZLV_Publish.h"
#include "shell/ZLV_Reload.h"
#include "shell/ZLV_Version.h"
#include "setup/ZLV_SetupPath.h"

// The host hands over three buffers of 256 bytes.
static const int kIdentityBufferSize = 256;

PLUGIN_API int XPluginStart(char* outName, char* outSignature, char* outDescription)
{
    snprintf(outName, kIdentityBufferSize, "%s", "Zelvane");
    snprintf(outSignature, kIdentityBufferSize, "%s", "tamrock.projects.zelvane");
    // The simulator's plug-in list shows the description: where pilots look
    // for the version they run.
    snprintf(outDescription, kIdentityBufferSize, "%s",
             "Zelvane " ZLV_PLUGIN_VERSION ": moves nine aircraft parts (stairs, doors, nacelles) "
             "from hotkeys and commands and publishes their positions under tamrock/doors/.");

    ZLV_BuildSetupFilePath();
    ZLV_FindSetupFile();  // beside the plug-in, where the simulator's folder has none
    ZLV_ReadSetupFile();  // a faulty file is logged; start-up goes on
    ZLV_RegisterItemAccessors();
    XPLMRegisterFlightLoopCallback(ZelvaneLoopCB, 1.0f, nullptr);
    ZLV_RegisterItemLoops();
    ZLV_RegisterHotkeys();
    ZLV_RegisterCommands();
    ZLV_RegisterReloadCommand();
    ZLV_CreateMenu();
    ZLV_ResetItems();
    return 1;
}

PLUGIN_API void XPluginStop(void)
{
    ZLV_DestroyMenu();
    ZLV_UnregisterReloadCommand();
    ZLV_UnregisterCommands();
    ZLV_UnregisterHotkeys();
    ZLV_UnregisterItemLoops();
    XPLMUnregisterFlightLoopCallback(ZelvaneLoopCB, nullptr);
    ZLV_UnregisterItemAccessors();
}

PLUGIN_API int XPluginEnable(void)
{
    return 1;
}

PLUGIN_API void XPluginDisable(void)
{
}

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*)
{
}
