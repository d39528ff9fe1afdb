#include "shell/ZLV_Reload.h"

#include "XPLMMenus.h"
#include "XPLMUtilities.h"
#include "items/ZLV_Hotkeys.h"
#include "items/ZLV_Items.h"
#include "items/ZLV_Parts.def"
#include "setup/ZLV_SetupFile.h"
#include "setup/ZLV_SetupPath.h"

void ZLV_ReadSetupFile()
{
    ZLV_LogSetupFileLocation();
    ZLV_GetSetupFileValues();  // a faulty file is logged; the plug-in goes on
}

void ZLV_ReloadSetup()
{
    // The old bindings go first: the file may move a part to another key,
    // or name no key at all.
    ZLV_UnregisterHotkeys();
    // Looked for afresh, as start-up looks: a pilot's file put in the
    // simulator's folder in flight comes first, and the aircraft's is read
    // where that one is gone. Every line start-up logs about the path comes
    // again with it.
    ZLV_BuildSetupFilePath();
    ZLV_FindSetupFile();
    ZLV_ReadSetupFile();
    ZLV_RegisterHotkeys();
    ZLV_RescheduleItemLoops();
}

static XPLMCommandRef gReloadCommand;

// As the part commands: handled before the simulator's own handling.
static const int ZLV_ReloadHandlerBefore = 1;

// Acts at the press only, so a held button reads the file once.
static int ZLV_ReloadCommandHandler(XPLMCommandRef, XPLMCommandPhase phase, void*)
{
    if (phase == xplm_CommandBegin)
        ZLV_ReloadSetup();
    return 1;
}

void ZLV_RegisterReloadCommand()
{
    gReloadCommand = XPLMCreateCommand(ZLV_RELOAD_COMMAND, ZLV_RELOAD_TEXT);
    XPLMRegisterCommandHandler(gReloadCommand, ZLV_ReloadCommandHandler, ZLV_ReloadHandlerBefore,
                               nullptr);
}

void ZLV_UnregisterReloadCommand()
{
    if (gReloadCommand == nullptr)
        return;
    XPLMUnregisterCommandHandler(gReloadCommand, ZLV_ReloadCommandHandler,
                                 ZLV_ReloadHandlerBefore, nullptr);
    gReloadCommand = nullptr;
}

static XPLMMenuID gPluginsMenu;
static int gPluginsMenuItem = -1;  // our item's index among our items there
static XPLMMenuID gZelvaneMenu;

// The one item's reference: its address tells the handler which item it is.
static char ZLV_ReloadItem;

static void ZLV_MenuHandler(void*, void* itemRef)
{
    if (itemRef == &ZLV_ReloadItem)
        ZLV_ReloadSetup();
}

void ZLV_CreateMenu()
{
    gPluginsMenu = XPLMFindPluginsMenu();
    if (gPluginsMenu == nullptr)
        return;
    gPluginsMenuItem = XPLMAppendMenuItem(gPluginsMenu, ZLV_MENU_NAME, nullptr, 1);
    if (gPluginsMenuItem < 0)
        return;
    gZelvaneMenu = XPLMCreateMenu(ZLV_MENU_NAME, gPluginsMenu, gPluginsMenuItem, ZLV_MenuHandler,
                                  nullptr);
    if (gZelvaneMenu != nullptr)
        XPLMAppendMenuItem(gZelvaneMenu, ZLV_RELOAD_TEXT, &ZLV_ReloadItem, 1);
}

// The Plugins menu's item outlives our menu unless it is removed too, and
// every restart would add another.
void ZLV_DestroyMenu()
{
    if (gZelvaneMenu != nullptr)
        XPLMDestroyMenu(gZelvaneMenu);
    gZelvaneMenu = nullptr;
    if (gPluginsMenu != nullptr && gPluginsMenuItem >= 0)
        XPLMRemoveMenuItem(gPluginsMenu, gPluginsMenuItem);
    gPluginsMenuItem = -1;
    gPluginsMenu = nullptr;
}
