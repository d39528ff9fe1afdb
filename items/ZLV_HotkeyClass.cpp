/*
 * Starts a hotkey as unconfigured, with no key or flags.
 */
#include "items/ZLV_HotkeyClass.h"

ZLV_Hotkey::ZLV_Hotkey() : VirtualKey(0), KeyFlags(0), Configured(0) {}
