#include "setup/ZLV_SetupFile.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "XPLMUtilities.h"
#include "items/ZLV_Hotkeys.h"
#include "items/ZLV_Items.h"
#include "setup/ZLV_KeyTables.h"
#include "setup/ZLV_LogTexts.h"
#include "setup/ZLV_Number.h"
#include "setup/ZLV_SetupPath.h"

SetupEntry ZLV_IniSectionData[ZLV_SetupEntryCount];

// Rows of the table written since it was last all zero. Each entry read
// writes every byte of its row, so after a parse only the rows past its
// last entry that an earlier parse wrote need clearing: that leaves the
// table as clearing all 768 KiB first would, at a small part of the cost.
static int ZLV_RowsWritten;

// The open setup file; in static storage, as all the plug-in's buffers.
static ZLV_SetupSource ZLV_SetupFileSource;

// What a key sets, by the suffix that follows a part's stem.
enum ZLV_SetupField { kTransitTime, kHotKey, kHotKeyModifiers, ZLV_SetupFieldCount };

static constexpr const char* ZLV_SetupSuffixes[ZLV_SetupFieldCount] = {
    ZLV_KEY_TRANSITTIME,
    ZLV_KEY_HOTKEY,
    ZLV_KEY_HOTKEYMODIFIERS,
};

// Bytes that hold every key with its NUL: a key is compared whole as
// these bytes, in a few word compares the compiler writes out, instead of
// a call for its stem and one for each suffix.
const int ZLV_SetupKeyBytes = 40;
static_assert(ZLV_SetupKeyBytes % 8 == 0, "a key is compared eight bytes at a time");

// Every part's keys, stem and suffix joined at compile time and padded
// with zeros, by part and field in the order a key is looked for.
struct ZLV_SetupKeys {
    char key[ZLV_ItemCount][ZLV_SetupFieldCount][ZLV_SetupKeyBytes];
    bool allFit;
    constexpr ZLV_SetupKeys() : key(), allFit(true)
    {
        int item = 0;
#define ZLV_PART(Name, stem, name, words) ZLV_AddPart(item++, stem);
#include "items/ZLV_Parts.def"
#undef ZLV_PART
    }
    constexpr void ZLV_AddPart(int item, const char* stem)
    {
        for (int f = 0; f < ZLV_SetupFieldCount; ++f) {
            int at = 0;
            for (const char* c = stem; *c != '\0' && at < ZLV_SetupKeyBytes - 1; ++c)
                key[item][f][at++] = *c;
            const char* c = ZLV_SetupSuffixes[f];
            for (; *c != '\0' && at < ZLV_SetupKeyBytes - 1; ++c)
                key[item][f][at++] = *c;
            allFit = allFit && *c == '\0';
        }
    }
};

static constexpr ZLV_SetupKeys kZLV_SetupKeys;
static_assert(kZLV_SetupKeys.allFit, "every setup key fits in ZLV_SetupKeyBytes with its NUL");
static_assert(ZLV_SetupKeyBytes <= ZLV_SetupTextSize, "an entry's key holds ZLV_SetupKeyBytes");

// Whether the first `eights` times eight bytes at `a` and `b` are the
// same, compared as numbers: no call, on any build (the i386 Mac build
// would otherwise call the C library's memcmp for 40 bytes).
static bool ZLV_SameEights(const char* a, const char* b, int eights)
{
    for (int i = 0; i < 8 * eights; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, sizeof x);
        memcpy(&y, b + i, sizeof y);
        if (x != y)
            return false;
    }
    return true;
}

// Finds the part and field a key names; false for any other key. The key
// is an entry's, whose bytes past its text are all zero: its first
// ZLV_SetupKeyBytes bytes are then those of a part's key exactly when the
// texts are the same, and a key too long for them is none.
static bool ZLV_FindKey(const char* key, int& item, ZLV_SetupField& field)
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        if (key[0] != kZLV_SetupKeys.key[i][0][0])
            continue;
        for (int f = 0; f < ZLV_SetupFieldCount; ++f) {
            if (ZLV_SameEights(key, kZLV_SetupKeys.key[i][f], ZLV_SetupKeyBytes / 8)) {
                item = i;
                field = static_cast<ZLV_SetupField>(f);
                return true;
            }
        }
    }
    return false;
}

static void ZLV_ApplyEntry(int item, ZLV_SetupField field, char* value)
{
    switch (field) {
    case kTransitTime:
        ZLV_TransitItems[item].TransitTime = ZLV_ReadNumber(value);
        break;
    case kHotKey:
        ZLV_Hotkeys[item].VirtualKey = ZLV_TranslateHotKey(value);
        ZLV_Hotkeys[item].Configured = 1;
        break;
    case kHotKeyModifiers:
        ZLV_Hotkeys[item].KeyFlags = ZLV_TranslateHotKeyModifier(value);
        break;
    case ZLV_SetupFieldCount:
        break;
    }
}

// First pass: every key line becomes an entry of the table, up to its
// size; reading stops at the first key line past it, since nothing after
// that can change what is applied. Returns the number of entries stored.
static int ZLV_ReadEntries(ZLV_SetupSource* file)
{
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file);
    int count = 0;
    int line = 0;
    for (;;) {
        if (count == ZLV_SetupEntryCount) {
            SetupEntry beyond;
            if (ZLV_NextSetupEntry(&reader, &beyond, &line))
                XPLMDebugString(ZLV_LOG_ENTRY_LIMIT "\n");
            break;
        }
        if (!ZLV_NextSetupEntry(&reader, &ZLV_IniSectionData[count], &line))
            break;
        ++count;
    }
    if (count < ZLV_RowsWritten)
        memset(&ZLV_IniSectionData[count], 0,
               sizeof(SetupEntry) * static_cast<size_t>(ZLV_RowsWritten - count));
    ZLV_RowsWritten = count;
    if (file->Truncated)
        XPLMDebugString(ZLV_LOG_FILE_LIMIT "\n");
    return count;
}

// Checks the first `count` rows in order, up to the first that fails,
// which is reported; `last` gets, by part and field, the last row before
// it that sets each. Returns the parse's result.
static int ZLV_CheckEntries(int count, int (&last)[ZLV_ItemCount][ZLV_SetupFieldCount])
{
    for (int row = 0; row < count; ++row) {
        const SetupEntry& entry = ZLV_IniSectionData[row];
        // An entry with no section stands before any section line, or under
        // an empty one; ignoring it would drop it and all after it unseen.
        if (entry.Section[0] == '\0') {
            XPLMDebugString(entry.Key);
            XPLMDebugString(ZLV_LOG_OUTSIDE_SECTION "\n");
            return ZLV_SetupBadSection;
        }
        // Its first eight bytes, as for the keys: the section's bytes past
        // its text are zero.
        static const char kConfig[8] = "CONFIG";
        if (!ZLV_SameEights(entry.Section, kConfig, 1)) {
            XPLMDebugString(entry.Section);
            XPLMDebugString(ZLV_LOG_INVALID_SECTION "\n");
            return ZLV_SetupBadSection;
        }
        int item = 0;
        ZLV_SetupField field = kTransitTime;
        if (!ZLV_FindKey(entry.Key, item, field)) {
            // Key, blank and message: up to 273 characters, logged whole.
            char message[ZLV_SetupTextSize + 32];
            snprintf(message, sizeof message, "%s%s", entry.Key, ZLV_LOG_INVALID_FIELD);
            XPLMDebugString(message);
            XPLMDebugString("\n");
            return ZLV_SetupBadKey;
        }
        last[item][field] = row;
    }
    return ZLV_SetupApplied;
}

int ZLV_ParseSetupFile(const char* path, ZLV_PathEncoding encoding)
{
    // Only a regular file is a setup file: a FIFO or a device in its place
    // would hold start-up, waiting on it or reading it for ever.
    ZLV_SetupSource* file = &ZLV_SetupFileSource;
    if (!ZLV_OpenSetupSource(file, path, encoding))
        return ZLV_SetupNoFile;

    ZLV_ClearHotkeys();
    const int count = ZLV_ReadEntries(file);
    // A file whose reading fails part way is as good as none, and none of
    // it is applied.
    const bool unreadable = file->Failed;
    ZLV_CloseSetupSource(file);
    if (unreadable)
        return ZLV_SetupNoFile;

    // Second pass. Text from the file is only ever logged as an argument.
    // Every row is checked in order; of the rows before the first that
    // fails, each key's last is the one whose value stands when the pass
    // ends, since a later entry overrides an earlier one of the same key,
    // and it alone is looked up: so a file that gives one key a thousand
    // times costs a thousand checks and one lookup. What is applied is
    // what applying each row in turn leaves.
    int last[ZLV_ItemCount][ZLV_SetupFieldCount];
    for (int item = 0; item < ZLV_ItemCount; ++item)
        for (int f = 0; f < ZLV_SetupFieldCount; ++f)
            last[item][f] = -1;
    const int result = ZLV_CheckEntries(count, last);
    for (int item = 0; item < ZLV_ItemCount; ++item)
        for (int f = 0; f < ZLV_SetupFieldCount; ++f)
            if (last[item][f] >= 0)
                ZLV_ApplyEntry(item, static_cast<ZLV_SetupField>(f), ZLV_IniSectionData[last[item][f]].Value);
    return result;
}

static void ZLV_LogParseError(const char* where)
{
    char message[64];
    snprintf(message, sizeof message, "%s%s", ZLV_LOG_PARSE_ERROR, where);
    XPLMDebugString(message);
    XPLMDebugString("\n");
}

bool ZLV_GetSetupFileValues()
{
    XPLMDebugString(ZLV_LOG_PARSING "\n");
    ZLV_ClearHotkeys();
    switch (ZLV_ParseSetupFile(ZLV_PluginINIFile, ZLV_PluginINIFileEncoding())) {
    case ZLV_SetupNoFile:
        XPLMDebugString(ZLV_LOG_NO_FILE "\n");
        return false;
    case ZLV_SetupBadSection:
        ZLV_LogParseError(ZLV_LOG_IN_SECTION_NAME);
        return false;
    case ZLV_SetupBadKey:
        ZLV_LogParseError(ZLV_LOG_IN_CONFIG_DATA);
        return false;
    default:
        XPLMDebugString(ZLV_LOG_PARSED "\n");
        return true;
    }
}
