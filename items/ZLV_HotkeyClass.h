// One part's configured hotkey, as the setup file gives it.
#ifndef ZLV_ITEMS_ZLV_HOTKEYCLASS_H
#define ZLV_ITEMS_ZLV_HOTKEYCLASS_H

class ZLV_Hotkey {
public:
    ZLV_Hotkey();

    int VirtualKey;  // host virtual-key code; only its low 8 bits reach the host
    int KeyFlags;    // sum of host key-flag bits
    int Configured;  // nonzero when the setup file named a key for the part
};

#endif
