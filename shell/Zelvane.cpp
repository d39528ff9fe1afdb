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
#include "Zelvane.h"
#include "ZLV_Commands.h"
#include "ZLV_Hotkeys.h"
#include "ZLV_Items.h"
#include "ZLV_Publish.h"
#include "ZLV_SetupFile.h"
#include "ZLV_SetupPath.h"

XPLMDataRef gTailstairsTransitDataRef;
XPLMDataRef gCargoBayDoorTransitDataRef;
XPLMDataRef gBoardingDoorTransitDataRef;
XPLMDataRef gCabinCargoBoardingDoorTransitDataRef;
XPLMDataRef gEngineNacelle1TransitDataRef;
XPLMDataRef gEngineNacelle2TransitDataRef;
XPLMDataRef gSpareDoor1TransitDataRef;
XPLMDataRef gSpareDoor2TransitDataRef;
XPLMDataRef gSpareDoor3TransitDataRef;

// The host hands over three buffers of 256 bytes.
static const int kIdentityBufferSize = 256;

PLUGIN_API int XPluginStart(char* outName, char* outSignature, char* outDescription)
{
    snprintf(outName, kIdentityBufferSize, "%s", "Zelvane");
    snprintf(outSignature, kIdentityBufferSize, "%s", "tamrock.projects.zelvane");
    snprintf(outDescription, kIdentityBufferSize, "%s",
             "Moves nine aircraft parts (stairs, doors, nacelles) from hotkeys and commands "
             "and publishes their positions under tamrock/doors/.");

    ZLV_BuildSetupFilePath();
    ZLV_GetSetupFileValues();  // a faulty file is logged; start-up goes on
    ZLV_RegisterItemAccessors();
    XPLMRegisterFlightLoopCallback(ZelvaneLoopCB, 1.0f, nullptr);
    ZLV_RegisterItemLoops();
    ZLV_RegisterHotkeys();
    ZLV_RegisterCommands();
    ZLV_ResetItems();
    return 1;
}

PLUGIN_API void XPluginStop(void)
{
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
