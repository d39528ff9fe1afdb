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

// Bytes that hold any key name with its NUL and room to spare: a name is
// compared whole as these bytes, NUL-padded, in one compare the compiler
// writes out, instead of a call a character at a time.
const int ZLV_KeyNameBytes = 16;

// The key rows by their first letter: the first row with each, and the
// next row after each with the same, so that a name is compared only with
// the rows that start as it does, in table order; and each row's name
// padded to ZLV_KeyNameBytes.
struct ZLV_KeyRowsByLetter {
    short first[256];
    short next[ZLV_HotKeyCount];
    char padded[ZLV_HotKeyCount][ZLV_KeyNameBytes];
    bool allFit;
    constexpr ZLV_KeyRowsByLetter() : first(), next(), padded(), allFit(true)
    {
        short last[256] = {};
        for (int c = 0; c < 256; ++c)
            first[c] = last[c] = -1;
        short row = 0;
#define ZLV_KEY_NAME(name, code) ZLV_ChainRow(name, row++, last);
#include "setup/ZLV_KeyNames.def"
#undef ZLV_KEY_NAME
    }
    constexpr void ZLV_ChainRow(const char* name, short row, short* last)
    {
        const unsigned char letter = static_cast<unsigned char>(name[0]);
        next[row] = -1;
        if (last[letter] < 0)
            first[letter] = row;
        else
            next[last[letter]] = row;
        last[letter] = row;
        int i = 0;
        for (; name[i] != '\0' && i < ZLV_KeyNameBytes - 1; ++i)
            padded[row][i] = name[i];
        allFit = allFit && name[i] == '\0';
    }
};

static constexpr ZLV_KeyRowsByLetter kZLV_KeyRowsByLetter;
static_assert(kZLV_KeyRowsByLetter.allFit, "every key name fits in ZLV_KeyNameBytes with its NUL");

int ZLV_TranslateHotKey(const char* name)
{
    if (name == nullptr)
        return 0;
    // A text longer than every row's name equals none of them.
    char padded[ZLV_KeyNameBytes] = {};
    for (int i = 0; name[i] != '\0'; ++i) {
        if (i == ZLV_KeyNameBytes - 1)
            return 0;
        padded[i] = name[i];
    }
    for (int i = kZLV_KeyRowsByLetter.first[static_cast<unsigned char>(name[0])]; i >= 0;
         i = kZLV_KeyRowsByLetter.next[i])
    {
        if (memcmp(kZLV_KeyRowsByLetter.padded[i], padded, sizeof padded) == 0)
            return ZLV_HotKeys[i].Value;
    }
    return 0;
}

// What the modifier scan needs of each character, read from one table a
// character: whether it ends the text, separates words (blank, "+", LF) or
// belongs to a word; and, for a word's first character, the first
// modifier row whose name starts with it, with the next row after each
// that starts the same and each name's length, so that a word is compared
// only with the names it could be, in table order.
enum ZLV_ModifierCharKind : unsigned char { kModifierEnd, kModifierSeparator, kModifierWord };

struct ZLV_ModifierChars {
    unsigned char kind[256];
    signed char first[256];
    signed char next[ZLV_HotKeyModifierCount];
    unsigned char nameLength[ZLV_HotKeyModifierCount];
    constexpr ZLV_ModifierChars() : kind(), first(), next(), nameLength()
    {
        signed char last[256] = {};
        for (int c = 0; c < 256; ++c) {
            kind[c] = c == 0 ? kModifierEnd : c == ' ' || c == '+' || c == '\n' ? kModifierSeparator : kModifierWord;
            first[c] = last[c] = -1;
        }
        signed char row = 0;
#define ZLV_MODIFIER_NAME(name, bits) ZLV_AddRow(name, row++, last);
#include "setup/ZLV_KeyNames.def"
#undef ZLV_MODIFIER_NAME
    }
    constexpr void ZLV_AddRow(const char* name, signed char row, signed char* last)
    {
        const unsigned char letter = static_cast<unsigned char>(name[0]);
        next[row] = -1;
        if (last[letter] < 0)
            first[letter] = row;
        else
            next[last[letter]] = row;
        last[letter] = row;
        int length = 0;
        while (name[length] != '\0')
            ++length;
        nameLength[row] = static_cast<unsigned char>(length);
    }
};

static_assert(ZLV_HotKeyModifierCount <= 127, "a modifier row's index fits a signed char");
static constexpr ZLV_ModifierChars kZLV_ModifierChars;

// Whether the `length` characters at `word` are `name`, of that length,
// compared here rather than by a call: a value may hold sixty words that
// each are a name.
static bool ZLV_IsModifierName(const char* name, const unsigned char* word, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) != word[i])
            return false;
    return true;
}

int ZLV_TranslateHotKeyModifier(char* text)
{
    int sum = 0;
    if (text == nullptr)
        return 0;

    const unsigned char* const kind = kZLV_ModifierChars.kind;
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    for (;;)
    {
        while (kind[*p] == kModifierSeparator)
            p++;
        if (*p == '\0')
            break;

        const unsigned char* const word = p;
        while (kind[*++p] == kModifierWord)
        {
        }
        const size_t length = static_cast<size_t>(p - word);
        // Cutting the word off where it ends lets it be read whole; the
        // scan resumes after the cut, never past the original end.
        if (*p != '\0')
            *p++ = '\0';

        for (int i = kZLV_ModifierChars.first[word[0]]; i >= 0; i = kZLV_ModifierChars.next[i])
        {
            if (kZLV_ModifierChars.nameLength[i] == length &&
                ZLV_IsModifierName(ZLV_HotKeyModifiers[i].Name, word, length))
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
