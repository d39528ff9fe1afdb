#include "items/ZLV_Items.h"

// The host handles of the nine published datarefs, kept by start-up and
// released by stop; the item table points at them.
#define ZLV_PART(Name, stem, name, words) XPLMDataRef g##Name##TransitDataRef;
#include "items/ZLV_Parts.def"
#undef ZLV_PART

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
// is told nothing that names its item: each item has its own pair,
// GetTailstairsTransitDataCallback and TailstairsTransitLoopCB for the tail
// stairs, and so on down the list.
#define ZLV_PART(Name, stem, name, words)                                                   \
    static int Get##Name##TransitDataCallback(void*) { return ZLV_ReadItem(k##Name); }      \
    static float Name##TransitLoopCB(float, float, int, void*) { return ZLV_StepItem(k##Name); }
#include "items/ZLV_Parts.def"
#undef ZLV_PART

const ZLV_ItemInfo ZLV_Items[ZLV_ItemCount] = {
#define ZLV_PART(Name, stem, name, words)                                                   \
    {stem, ZLV_DATAREF_PREFIX name ZLV_DATAREF_SUFFIX, words, Get##Name##TransitDataCallback, \
     Name##TransitLoopCB, &g##Name##TransitDataRef},
#include "items/ZLV_Parts.def"
#undef ZLV_PART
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
