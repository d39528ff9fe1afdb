#include "items/ZLV_Hotkeys.h"

#include <stdio.h>
#include <stdlib.h>

ZLV_Hotkey ZLV_Hotkeys[ZLV_ItemCount];
XPLMHotKeyID ZLV_HotKey[ZLV_ItemCount];
char ZLV_TempBuffer[ZLV_ItemCount][ZLV_HotkeyTextSize];

void ZLV_ClearHotkeys()
{
    for (ZLV_Hotkey& key : ZLV_Hotkeys)
        key = ZLV_Hotkey();
}

// The flags a binding is registered with. The simulator sends a key as a
// series of messages (the first with the down flag, the repeats while it is
// held with neither, the last with the up flag) and calls a binding for the
// messages with exactly its flags; flags that name neither would match
// only the repeats, so a tap would do nothing and a held key would toggle
// the part on every repeat. Such a binding is made to fire on the key's
// first message; one that names DOWN or UP is taken as it stands.
static XPLMKeyFlags ZLV_RegisteredFlags(int flags)
{
    if ((flags & (xplm_DownFlag | xplm_UpFlag)) == 0)
        flags |= xplm_DownFlag;
    return flags;
}

void ZLV_RegisterHotkeys()
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        if (!ZLV_Hotkeys[i].Configured)
            continue;
        snprintf(ZLV_TempBuffer[i], sizeof ZLV_TempBuffer[i], "%02d", i);
        // Codes above 127 reach the host as the char with the same bits.
        const char key = static_cast<char>(static_cast<unsigned char>(ZLV_Hotkeys[i].VirtualKey & 0xFF));
        ZLV_HotKey[i] = XPLMRegisterHotKey(key, ZLV_RegisteredFlags(ZLV_Hotkeys[i].KeyFlags),
                                           ZLV_TempBuffer[i], ZLV_HotKeyCallback, ZLV_TempBuffer[i]);
    }
}

void ZLV_UnregisterHotkeys()
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        if (!ZLV_Hotkeys[i].Configured)
            continue;
        XPLMUnregisterHotKey(ZLV_HotKey[i]);
        ZLV_Hotkeys[i] = ZLV_Hotkey();
    }
}

// The one place a part is set moving. A part sent to the end it stands at
// stays there: its next step clamps it and stops it.
static void ZLV_SendItem(int item, int up)
{
    TransitItem& it = ZLV_TransitItems[item];
    it.TransitToggle = up ? 1 : 0;
    it.LoopEnabled = 1;
    it.Mode = up ? ZLV_ModeUp : ZLV_ModeDown;
}

void ZLV_ToggleItem(int item)
{
    ZLV_SendItem(item, ZLV_TransitItems[item].TransitToggle ? 0 : 1);
}

void ZLV_OpenItem(int item)
{
    ZLV_SendItem(item, 1);
}

void ZLV_CloseItem(int item)
{
    ZLV_SendItem(item, 0);
}

void ZLV_HotKeyCallback(void* refcon)
{
    const int item = atoi(static_cast<const char*>(refcon));
    if (item < 0 || item >= ZLV_ItemCount)
        return;
    ZLV_ToggleItem(item);
}
