// Key-name and modifier tables: the words a setup file uses for keys and
// modifiers, and the host's virtual-key codes and key-flag bits they stand
// for. The rows come from ZLV_KeyNames.def, the list the simulated host
// reads as well.
#ifndef ZLV_KEYTABLES_H
#define ZLV_KEYTABLES_H

// One name with its host value. The name is NUL-terminated upper-case text.
struct ZLV_KeyNameRow {
    char Name[80];
    int  Value;
};

// Counted from the list itself, so adding a row cannot leave a stale number.
constexpr int ZLV_HotKeyModifierCount = 0
#define ZLV_MODIFIER_NAME(name, bits) + 1
#include "setup/ZLV_KeyNames.def"
#undef ZLV_MODIFIER_NAME
    ;

constexpr int ZLV_HotKeyCount = 0
#define ZLV_KEY_NAME(name, code) + 1
#include "setup/ZLV_KeyNames.def"
#undef ZLV_KEY_NAME
    ;

// Setup files written for the plug-in rely on exactly this set of names.
static_assert(ZLV_HotKeyModifierCount == 5, "the modifier list has 5 rows");
static_assert(ZLV_HotKeyCount == 111, "the key list has 111 rows");

extern const ZLV_KeyNameRow ZLV_HotKeyModifiers[ZLV_HotKeyModifierCount];
extern const ZLV_KeyNameRow ZLV_HotKeys[ZLV_HotKeyCount];

// Code of the key row whose name equals the text exactly, in table order;
// 0 when none does.
int ZLV_TranslateHotKey(const char* name);

// Sum of the modifier values named in the text. Names are separated by
// blanks, "+" or LF. The text is cut in place: the separator after each
// name is overwritten with NUL.
int ZLV_TranslateHotKeyModifier(char* text);

// Name of the first key row with the code, or nullptr when no row has it.
const char* ZLV_GetHotKeyDescription(int code);

// Writes the modifier names whose bits the flags share, joined by "+", as
// NUL-terminated text of at most destSize bytes; a short destination gets
// the leading part. All five names need 26 bytes.
void ZLV_GetHotKeyModifersDescription(int flags, char* dest, int destSize);

// Describes part `item`'s live binding: its key name (empty when the table
// has no name for the code) and its modifier text. A part with no binding
// gets two empty texts. Key names need 11 bytes, modifier texts 26.
void ZLV_GetHotKeyValues(int item, char* keyName, int keyNameSize, char* modifiers,
                         int modifiersSize);

#endif
