#include "items/ZLV_Commands.h"

#include <stdio.h>
#include <string.h>

#include "items/ZLV_Hotkeys.h"

ZLV_Command ZLV_Commands[ZLV_ItemCount][ZLV_ActionCount];

struct ZLV_ActionInfo {
    const char* suffix;  // ends the command's name
    const char* verb;    // starts its description
    void (*act)(int item);
};

static const ZLV_ActionInfo ZLV_Actions[ZLV_ActionCount] = {
    {ZLV_COMMAND_TOGGLE, ZLV_VERB_TOGGLE, ZLV_ToggleItem},
    {ZLV_COMMAND_OPEN, ZLV_VERB_OPEN, ZLV_OpenItem},
    {ZLV_COMMAND_CLOSE, ZLV_VERB_CLOSE, ZLV_CloseItem},
};

// The commands are named after the dataref: its name without its suffix.
static const char ZLV_DatarefSuffix[] = ZLV_DATAREF_SUFFIX;

static int ZLV_CommandStemLength(const char* dataref)
{
    const size_t length = strlen(dataref);
    const size_t suffix = sizeof ZLV_DatarefSuffix - 1;
    if (length >= suffix && strcmp(dataref + length - suffix, ZLV_DatarefSuffix) == 0)
        return static_cast<int>(length - suffix);
    return static_cast<int>(length);
}

// Our own commands have no handling of the simulator's to come before or
// after, so the handlers go first.
static const int ZLV_HandlerBefore = 1;

void ZLV_RegisterCommands()
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        const ZLV_ItemInfo& info = ZLV_Items[i];
        for (int a = 0; a < ZLV_ActionCount; ++a) {
            ZLV_Command& c = ZLV_Commands[i][a];
            c.item = i;
            c.action = a;
            snprintf(c.name, sizeof c.name, "%.*s_%s", ZLV_CommandStemLength(info.dataref),
                     info.dataref, ZLV_Actions[a].suffix);
            snprintf(c.description, sizeof c.description, "%s %s", ZLV_Actions[a].verb,
                     info.words);
            // A second start finds the commands the first one made.
            c.ref = XPLMCreateCommand(c.name, c.description);
            XPLMRegisterCommandHandler(c.ref, ZLV_CommandHandler, ZLV_HandlerBefore, &c);
        }
    }
}

void ZLV_UnregisterCommands()
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        for (int a = 0; a < ZLV_ActionCount; ++a) {
            ZLV_Command& c = ZLV_Commands[i][a];
            if (c.ref == nullptr)
                continue;
            XPLMUnregisterCommandHandler(c.ref, ZLV_CommandHandler, ZLV_HandlerBefore, &c);
            c.ref = nullptr;
        }
    }
}

int ZLV_CommandHandler(XPLMCommandRef, XPLMCommandPhase phase, void* refcon)
{
    const ZLV_Command* c = static_cast<const ZLV_Command*>(refcon);
    if (phase == xplm_CommandBegin && c != nullptr && c->item >= 0 && c->item < ZLV_ItemCount &&
        c->action >= 0 && c->action < ZLV_ActionCount)
        ZLV_Actions[c->action].act(c->item);
    return 1;  // other handlers of the same command still get it
}
