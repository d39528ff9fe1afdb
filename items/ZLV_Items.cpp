#include "items/ZLV_Items.h"

// The host handles of the nine published datarefs, kept by start-up and
// released by stop; the item table points at them.
XPLMDataRef gTailstairsTransitDataRef;
XPLMDataRef gCargoBayDoorTransitDataRef;
XPLMDataRef gBoardingDoorTransitDataRef;
XPLMDataRef gCabinCargoBoardingDoorTransitDataRef;
XPLMDataRef gEngineNacelle1TransitDataRef;
XPLMDataRef gEngineNacelle2TransitDataRef;
XPLMDataRef gSpareDoor1TransitDataRef;
XPLMDataRef gSpareDoor2TransitDataRef;
XPLMDataRef gSpareDoor3TransitDataRef;

TransitItem ZLV_TransitItems[ZLV_ItemCount];

float ZLV_StepItem(int item)
{
    TransitItem& it = ZLV_TransitItems[item];
    // An interval of 0 ends the item's timer at its first call; a press
    // before that call must not move it either, or it would stick there.
    if (it.LoopEnabled == 0 || it.TransitTime == 0.0f)
        return it.TransitTime;

    // Animations are keyed to 0..99, so every item comes to rest exactly at
    // an end, even when a press sends it past the end it stands at.
    if (it.Mode == ZLV_ModeUp) {
        it.TransitData += 1;
        if (it.TransitData >= ZLV_PositionEnd) {
            it.TransitData = ZLV_PositionEnd;
            it.LoopEnabled = 0;
        }
    } else if (it.Mode == ZLV_ModeDown) {
        it.TransitData -= 1;
        if (it.TransitData <= ZLV_PositionStart) {
            it.TransitData = ZLV_PositionStart;
            it.LoopEnabled = 0;
        }
    }
    return it.TransitTime;
}

int ZLV_ReadItem(int item)
{
    return ZLV_TransitItems[item].TransitData;
}

// Every accessor and timer is registered with no reference, so a callback
// is told nothing that names its item: each item has its own pair.
static int GetTailstairsTransitDataCallback(void*) { return ZLV_ReadItem(kTailstairs); }
static int GetCargoBayDoorTransitDataCallback(void*) { return ZLV_ReadItem(kCargoBayDoor); }
static int GetBoardingDoorTransitDataCallback(void*) { return ZLV_ReadItem(kBoardingDoor); }
static int GetCabinCargoBoardingDoorTransitDataCallback(void*) { return ZLV_ReadItem(kCabinCargoBoardingDoor); }
static int GetEngineNacelle1TransitDataCallback(void*) { return ZLV_ReadItem(kEngineNacelle1); }
static int GetEngineNacelle2TransitDataCallback(void*) { return ZLV_ReadItem(kEngineNacelle2); }
static int GetSpareDoor1TransitDataCallback(void*) { return ZLV_ReadItem(kSpareDoor1); }
static int GetSpareDoor2TransitDataCallback(void*) { return ZLV_ReadItem(kSpareDoor2); }
static int GetSpareDoor3TransitDataCallback(void*) { return ZLV_ReadItem(kSpareDoor3); }

static float TailstairsTransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kTailstairs); }
static float CargoBayDoorTransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kCargoBayDoor); }
static float BoardingDoorTransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kBoardingDoor); }
static float CabinCargoBoardingDoorTransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kCabinCargoBoardingDoor); }
static float EngineNacelle1TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kEngineNacelle1); }
static float EngineNacelle2TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kEngineNacelle2); }
static float SpareDoor1TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kSpareDoor1); }
static float SpareDoor2TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kSpareDoor2); }
static float SpareDoor3TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(kSpareDoor3); }

const ZLV_ItemInfo ZLV_Items[ZLV_ItemCount] = {
    {"TAILSTAIRS", "tamrock/doors/tailstairs_transit", "the tail stairs",
     GetTailstairsTransitDataCallback, TailstairsTransitLoopCB, &gTailstairsTransitDataRef},
    {"CARGOBAYDOOR", "tamrock/doors/cargo_bay_door_transit", "the cargo bay door",
     GetCargoBayDoorTransitDataCallback, CargoBayDoorTransitLoopCB, &gCargoBayDoorTransitDataRef},
    {"BOARDINGDOOR", "tamrock/doors/boarding_door_transit", "the boarding door",
     GetBoardingDoorTransitDataCallback, BoardingDoorTransitLoopCB, &gBoardingDoorTransitDataRef},
    {"CABINCARGOBOARDINGDOOR", "tamrock/doors/cabin_cargo_boarding_door_transit",
     "the cabin cargo/boarding door",
     GetCabinCargoBoardingDoorTransitDataCallback, CabinCargoBoardingDoorTransitLoopCB,
     &gCabinCargoBoardingDoorTransitDataRef},
    {"ENGINENACELLE1", "tamrock/doors/engine_nacelle1_transit", "engine nacelle 1",
     GetEngineNacelle1TransitDataCallback, EngineNacelle1TransitLoopCB, &gEngineNacelle1TransitDataRef},
    {"ENGINENACELLE2", "tamrock/doors/engine_nacelle2_transit", "engine nacelle 2",
     GetEngineNacelle2TransitDataCallback, EngineNacelle2TransitLoopCB, &gEngineNacelle2TransitDataRef},
    {"SPAREDOOR1", "tamrock/doors/sparedoor1_transit", "spare door 1",
     GetSpareDoor1TransitDataCallback, SpareDoor1TransitLoopCB, &gSpareDoor1TransitDataRef},
    {"SPAREDOOR2", "tamrock/doors/sparedoor2_transit", "spare door 2",
     GetSpareDoor2TransitDataCallback, SpareDoor2TransitLoopCB, &gSpareDoor2TransitDataRef},
    {"SPAREDOOR3", "tamrock/doors/sparedoor3_transit", "spare door 3",
     GetSpareDoor3TransitDataCallback, SpareDoor3TransitLoopCB, &gSpareDoor3TransitDataRef},
};

void ZLV_RegisterItemAccessors()
{
    for (const ZLV_ItemInfo& info : ZLV_Items) {
        *info.handle = XPLMRegisterDataAccessor(info.dataref, xplmType_Int, 0,
                                                info.read, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
    }
}

// The host would otherwise keep calling into a library it has unloaded, and
// a second start would find the names already taken.
void ZLV_UnregisterItemAccessors()
{
    for (const ZLV_ItemInfo& info : ZLV_Items) {
        if (*info.handle != nullptr)
            XPLMUnregisterDataAccessor(*info.handle);
        *info.handle = nullptr;
    }
}

void ZLV_RegisterItemLoops()
{
    for (const ZLV_ItemInfo& info : ZLV_Items)
        XPLMRegisterFlightLoopCallback(info.step, 0.01f, nullptr);
}

void ZLV_UnregisterItemLoops()
{
    for (const ZLV_ItemInfo& info : ZLV_Items)
        XPLMUnregisterFlightLoopCallback(info.step, nullptr);
}

void ZLV_RescheduleItemLoops()
{
    for (int i = 0; i < ZLV_ItemCount; ++i)
        XPLMSetFlightLoopCallbackInterval(ZLV_Items[i].step, ZLV_TransitItems[i].TransitTime, 1,
                                          nullptr);
}

void ZLV_ResetItems()
{
    for (TransitItem& it : ZLV_TransitItems) {
        it.TransitData = ZLV_PositionStart;
        it.LoopEnabled = 0;
        it.TransitToggle = 0;
    }
}
