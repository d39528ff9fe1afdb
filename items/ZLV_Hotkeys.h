// Hotkeys: one host binding per configured part; a press reverses the part
// and sets it moving.
#ifndef ZLV_ITEMS_ZLV_HOTKEYS_H
#define ZLV_ITEMS_ZLV_HOTKEYS_H

#include "XPLMDisplay.h"
#include "items/ZLV_HotkeyClass.h"
#include "items/ZLV_Items.h"

const int ZLV_HotkeyTextSize = 256;

extern ZLV_Hotkey ZLV_Hotkeys[ZLV_ItemCount];
// Host handles; entry i is written only when part i is bound.
extern XPLMHotKeyID ZLV_HotKey[ZLV_ItemCount];
// Text i is the part's index as "%02d": the binding's description and the
// reference the host hands back on a press, so it stays put while bound.
// zelvane-sim tells which part a binding moves by this description alone,
// so it stays the bare index.
extern char ZLV_TempBuffer[ZLV_ItemCount][ZLV_HotkeyTextSize];

void ZLV_ClearHotkeys();
void ZLV_RegisterHotkeys();
void ZLV_UnregisterHotkeys();

// What a press of the part's hotkey does: the first press after start-up
// sends it up, the next down, and so on, wherever it stands.
void ZLV_ToggleItem(int item);
// Send the part up (towards ZLV_PositionEnd) or down, whatever its last
// press did, leaving its toggle as a press that way would, so the next press
// of its hotkey sends it back.
void ZLV_OpenItem(int item);
void ZLV_CloseItem(int item);
void ZLV_HotKeyCallback(void* refcon);

#endif
