// The plug-in's own globals: the host handles of the nine published
// datarefs, kept by start-up and released by stop.
#ifndef ZLV_SHELL_ZELVANE_H
#define ZLV_SHELL_ZELVANE_H

#include "XPLMDataAccess.h"

extern XPLMDataRef gTailstairsTransitDataRef;
extern XPLMDataRef gCargoBayDoorTransitDataRef;
extern XPLMDataRef gBoardingDoorTransitDataRef;
extern XPLMDataRef gCabinCargoBoardingDoorTransitDataRef;
extern XPLMDataRef gEngineNacelle1TransitDataRef;
extern XPLMDataRef gEngineNacelle2TransitDataRef;
extern XPLMDataRef gSpareDoor1TransitDataRef;
extern XPLMDataRef gSpareDoor2TransitDataRef;
extern XPLMDataRef gSpareDoor3TransitDataRef;

#endif
