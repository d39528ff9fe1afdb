// Menus: the simulator's Plugins menu, menus a plug-in hangs on its items,
// and the items a pilot clicks.
#ifndef ZLV_SDK_XPLMMENUS_H
#define ZLV_SDK_XPLMMENUS_H

#include "XPLMDefs.h"

typedef void* XPLMMenuID;

// Called when an item of a menu is clicked, with the reference the menu was
// created with and the one the item was appended with.
typedef void (*XPLMMenuHandler_f)(void* inMenuRef, void* inItemRef);

// The simulator's Plugins menu, where plug-ins hang their own.
XPLM_API XPLMMenuID XPLMFindPluginsMenu(void);

// A menu on item inParentItem of inParentMenu (an index among the items the
// calling plug-in appended there); a null parent puts it in the menu bar.
XPLM_API XPLMMenuID XPLMCreateMenu(const char* inName,
                                   XPLMMenuID inParentMenu,
                                   int inParentItem,
                                   XPLMMenuHandler_f inHandler,
                                   void* inMenuRef);

// Takes the menu and its items away; the parent's item it hung on stays.
XPLM_API void XPLMDestroyMenu(XPLMMenuID inMenuID);

// Returns the new item's index among the calling plug-in's items of that
// menu. The last argument is ignored by the simulator; pass 1.
XPLM_API int XPLMAppendMenuItem(XPLMMenuID inMenu,
                                const char* inItemName,
                                void* inItemRef,
                                int inDeprecatedAndIgnored);

// Takes away the calling plug-in's item at that index; its later items
// move up one.
XPLM_API void XPLMRemoveMenuItem(XPLMMenuID inMenu, int inIndex);

#endif
