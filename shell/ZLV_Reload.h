// Reading Zelvane.ini, at start-up and again in flight, from a command and
// from the plug-in's own menu under the simulator's Plugins menu.
#ifndef ZLV_SHELL_ZLV_RELOAD_H
#define ZLV_SHELL_ZLV_RELOAD_H

// Reads the setup file ZLV_FindSetupFile found and logs the outcome, naming
// the file first when it is the one beside the plug-in.
void ZLV_ReadSetupFile();

// Looks for the setup file and reads it again as start-up does (the
// simulator's file first, then the one beside the plug-in, with the same
// log lines), and applies it to the running parts: the bindings become
// those the file names now, intervals it leaves out keep their value, every
// part keeps its position, direction and toggle, and every part's timer
// runs on at its interval from now.
void ZLV_ReloadSetup();

// "tamrock/doors/reload_setup" and its handler.
void ZLV_RegisterReloadCommand();
void ZLV_UnregisterReloadCommand();

// The "Zelvane" item of the Plugins menu, its menu and that menu's
// "Reload Zelvane.ini" item.
void ZLV_CreateMenu();
void ZLV_DestroyMenu();

#endif
