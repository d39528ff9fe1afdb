// The nine animated parts: their table, their state and their stepping.
#ifndef ZLV_ITEMS_ZLV_ITEMS_H
#define ZLV_ITEMS_ZLV_ITEMS_H

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "items/ZLV_Parts.def"

// Item index, used by every per-item table, registration loop, setup key
// and hotkey reference: kTailstairs, kCargoBayDoor and on, in the order of
// ZLV_Parts.def.
enum ZLV_ItemIndex {
#define ZLV_PART(Name, stem, name, words) k##Name,
#include "items/ZLV_Parts.def"
#undef ZLV_PART
    ZLV_ItemCount
};

// Published positions run from ZLV_PositionStart to ZLV_PositionEnd.
const int ZLV_PositionStart = 0;
const int ZLV_PositionEnd = 99;

// Direction of travel kept in TransitItem::Mode.
const int ZLV_ModeUp = 0;    // towards ZLV_PositionEnd
const int ZLV_ModeDown = 1;  // towards ZLV_PositionStart

struct TransitItem {
    int TransitData;    // position, published as the item's dataref
    float TransitTime;  // seconds between two steps; 0 ends the item's timer
    int LoopEnabled;    // 1 while the item moves
    int Mode;           // ZLV_ModeUp or ZLV_ModeDown
    int TransitToggle;  // 1 when the last press (or command) sent the item up
};

extern TransitItem ZLV_TransitItems[ZLV_ItemCount];

// One row per animated part, in item order.
struct ZLV_ItemInfo {
    const char* stem;        // setup-key stem, e.g. "TAILSTAIRS"
    const char* dataref;     // published name, ZLV_DATAREF_PREFIX "<name>" ZLV_DATAREF_SUFFIX
    const char* words;       // the part as a pilot names it: "the tail stairs"
    XPLMGetDatai_f read;     // the item's read accessor
    XPLMFlightLoop_f step;   // the item's stepping callback
    XPLMDataRef* handle;     // where start-up keeps the host handle
};

extern const ZLV_ItemInfo ZLV_Items[ZLV_ItemCount];

// The host handles of the nine published datarefs, one per item:
// gTailstairsTransitDataRef and on.
#define ZLV_PART(Name, stem, name, words) extern XPLMDataRef g##Name##TransitDataRef;
#include "items/ZLV_Parts.def"
#undef ZLV_PART

// One step of an item's travel; returns the delay to its next step.
float ZLV_StepItem(int item);
int ZLV_ReadItem(int item);

// The nine datarefs and the nine stepping timers are registered in item
// order, the timers right after the publication timer. zelvane-sim has no
// other way to tell the parts apart, so it relies on this order: keep it.
void ZLV_RegisterItemAccessors();
void ZLV_UnregisterItemAccessors();
void ZLV_RegisterItemLoops();
void ZLV_UnregisterItemLoops();
// Every part's next step at its TransitTime from now, as after a change of
// intervals: a timer a TransitTime of 0 had ended runs again, and one whose
// TransitTime became 0 ends.
void ZLV_RescheduleItemLoops();

// Every part at its start position, stopped, with its toggle clear.
void ZLV_ResetItems();

#endif
