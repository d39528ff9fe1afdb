// Commands: three per part (toggle, open, close), so that joystick buttons,
// keys bound in the simulator's own settings and clickable cockpit handles
// move the parts as the hotkeys do.
#ifndef ZLV_ITEMS_ZLV_COMMANDS_H
#define ZLV_ITEMS_ZLV_COMMANDS_H

#include "XPLMUtilities.h"
#include "items/ZLV_Items.h"

// What a command does to its part, in the order each part's three are made.
enum ZLV_CommandAction {
    kActionToggle,
    kActionOpen,
    kActionClose,
    ZLV_ActionCount
};

const int ZLV_CommandTextSize = 256;

// One command of one part. Its record is the reference the host hands back
// to the handler, and its texts stay put while the library is loaded.
struct ZLV_Command {
    int item;
    int action;
    XPLMCommandRef ref;  // host handle, from start-up to stop
    char name[ZLV_CommandTextSize];         // "tamrock/doors/tailstairs_toggle"
    char description[ZLV_CommandTextSize];  // "Toggle the tail stairs"
};

extern ZLV_Command ZLV_Commands[ZLV_ItemCount][ZLV_ActionCount];

void ZLV_RegisterCommands();
void ZLV_UnregisterCommands();

// The one handler of all the commands; acts at the press only, so a held
// button does not repeat it and its release does nothing.
int ZLV_CommandHandler(XPLMCommandRef command, XPLMCommandPhase phase, void* refcon);

#endif
