#include "setup/ZLV_KeyTables.h"

#include <stdio.h>
#include <string.h>

#include "XPLMDisplay.h"
#include "items/ZLV_Hotkeys.h"

const ZLV_KeyNameRow ZLV_HotKeyModifiers[ZLV_HotKeyModifierCount] = {
#define ZLV_MODIFIER_NAME(name, bits) {name, bits},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_MODIFIER_NAME
};

const ZLV_KeyNameRow ZLV_HotKeys[ZLV_HotKeyCount] = {
#define ZLV_KEY_NAME(name, code) {name, code},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_KEY_NAME
};

// Longest modifier text: every name and a "+" after each, the last "+"
// becoming the terminator.
static const int ZLV_ModifierTextSize =
    ZLV_HotKeyModifierCount * (int)sizeof(ZLV_HotKeyModifiers[0].Name);

static bool ZLV_IsModifierSeparator(char c)
{
    return c == ' ' || c == '+' || c == '\n';
}

int ZLV_TranslateHotKey(const char* name)
{
    if (name == nullptr)
        return 0;
    // The first two letters told apart before the whole names: most names
    // in the table differ there, and start-up reads many keys.
    for (int i = 0; i < ZLV_HotKeyCount; i++)
    {
        const char* candidate = ZLV_HotKeys[i].Name;
        if (candidate[0] == name[0] && (name[0] == '\0' || candidate[1] == name[1]) &&
            strcmp(candidate, name) == 0)
            return ZLV_HotKeys[i].Value;
    }
    return 0;
}

// Whether `token` is `name`, compared here rather than by a call: a value
// of a hundred one-letter words meets five names each, and most differ at
// the first letter.
static bool ZLV_IsModifierName(const char* name, const char* token)
{
    for (; *name != '\0'; ++name, ++token)
        if (*name != *token)
            return false;
    return *token == '\0';
}

int ZLV_TranslateHotKeyModifier(char* text)
{
    int sum = 0;
    if (text == nullptr)
        return 0;

    char* p = text;
    while (*p != '\0')
    {
        while (ZLV_IsModifierSeparator(*p))
            p++;
        if (*p == '\0')
            break;

        char* token = p;
        while (*p != '\0' && !ZLV_IsModifierSeparator(*p))
            p++;
        // Cutting the token off where it ends lets it be compared whole;
        // the scan resumes after the cut, never past the original end.
        if (*p != '\0')
            *p++ = '\0';

        for (int i = 0; i < ZLV_HotKeyModifierCount; i++)
        {
            if (ZLV_IsModifierName(ZLV_HotKeyModifiers[i].Name, token))
            {
                sum += ZLV_HotKeyModifiers[i].Value;
                break;
            }
        }
    }
    return sum;
}

const char* ZLV_GetHotKeyDescription(int code)
{
    for (int i = 0; i < ZLV_HotKeyCount; i++)
    {
        if (ZLV_HotKeys[i].Value == code)
            return ZLV_HotKeys[i].Name;
    }
    return nullptr;
}

void ZLV_GetHotKeyModifersDescription(int flags, char* dest, int destSize)
{
    if (dest == nullptr || destSize <= 0)
        return;

    // The whole text is formed first, so that a short destination gets the
    // same leading characters a long one would, not a half-joined list.
    char text[ZLV_ModifierTextSize];
    int  length = 0;
    for (int i = 0; i < ZLV_HotKeyModifierCount; i++)
    {
        if ((ZLV_HotKeyModifiers[i].Value & flags) == 0)
            continue;
        int room = ZLV_ModifierTextSize - length;
        int n = snprintf(text + length, (size_t)room, "%s+", ZLV_HotKeyModifiers[i].Name);
        if (n < 0 || n >= room)
            break;
        length += n;
    }
    if (length > 0)
        length--;  // the "+" after the last name
    text[length] = '\0';

    snprintf(dest, (size_t)destSize, "%s", text);
}

void ZLV_GetHotKeyValues(int item, char* keyName, int keyNameSize, char* modifiers,
                         int modifiersSize)
{
    if (keyName != nullptr && keyNameSize > 0)
        keyName[0] = '\0';
    if (modifiers != nullptr && modifiersSize > 0)
        modifiers[0] = '\0';
    // An unbound part's handle was never written; the host is not asked.
    if (item < 0 || item >= ZLV_ItemCount || !ZLV_Hotkeys[item].Configured)
        return;

    char key = 0;
    XPLMKeyFlags flags = 0;
    // The host's documentation asks for 512 bytes of description.
    char description[512];
    XPLMPluginID owner = XPLM_NO_PLUGIN_ID;
    XPLMGetHotKeyInfo(ZLV_HotKey[item], &key, &flags, description, &owner);

    const char* name = ZLV_GetHotKeyDescription(static_cast<unsigned char>(key));
    if (keyName != nullptr && keyNameSize > 0)
        snprintf(keyName, static_cast<size_t>(keyNameSize), "%s", name != nullptr ? name : "");
    ZLV_GetHotKeyModifersDescription(flags, modifiers, modifiersSize);
}
