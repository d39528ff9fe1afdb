// One second after start-up the nine dataref names are announced to the
// dataref browsers authors use, when they are loaded.
#ifndef ZLV_ITEMS_ZLV_PUBLISH_H
#define ZLV_ITEMS_ZLV_PUBLISH_H

// The message both browsers take: its parameter is one dataref name.
const int ZLV_MsgAddDataRef = 0x01000000;

float ZelvaneLoopCB(float sinceLastCall, float sinceLastFlightLoop, int counter, void* refcon);

#endif
