#include "ZLV_SetupFile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "XPLMUtilities.h"
#include "ZLV_Hotkeys.h"
#include "ZLV_Items.h"
#include "ZLV_KeyTables.h"
#include "ZLV_LineReader.h"
#include "ZLV_SetupPath.h"

SetupEntry ZLV_IniSectionData[ZLV_SetupEntryCount];

// What a key sets, by the suffix that follows a part's stem.
enum ZLV_SetupField { kTransitTime, kHotKey, kHotKeyModifiers, ZLV_SetupFieldCount };

static const char* const ZLV_SetupSuffixes[ZLV_SetupFieldCount] = {
    "TRANSITTIME",
    "HOTKEY",
    "HOTKEYMODIFIERS",
};

void ZLV_RemoveSpaces(const char* source, char* destination)
{
    memset(destination, 0, ZLV_SetupTextSize);
    int out = 0;
    for (const char* c = source; *c != '\0' && out < ZLV_SetupTextSize - 1; ++c) {
        if (*c != ' ')
            destination[out++] = *c;
    }
}

static void ZLV_UpperCase(char* text)
{
    for (char* c = text; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
}

// The reader leaves the one character that ended the line; a CR LF pair
// leaves only the CR.
static void ZLV_StripLineEnd(char* line)
{
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
}

// Copies `count` characters of `from` as NUL-terminated text.
static void ZLV_CopySpan(char* to, const char* from, size_t count)
{
    if (count > static_cast<size_t>(ZLV_SetupTextSize - 1))
        count = ZLV_SetupTextSize - 1;
    memcpy(to, from, count);
    to[count] = '\0';
}

// Finds the part and field a key names; false for any other key.
static bool ZLV_FindKey(const char* key, int& item, ZLV_SetupField& field)
{
    for (int i = 0; i < ZLV_ItemCount; ++i) {
        const size_t stemLength = strlen(ZLV_Items[i].stem);
        if (strncmp(key, ZLV_Items[i].stem, stemLength) != 0)
            continue;
        for (int f = 0; f < ZLV_SetupFieldCount; ++f) {
            if (strcmp(key + stemLength, ZLV_SetupSuffixes[f]) == 0) {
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
        ZLV_TransitItems[item].TransitTime = static_cast<float>(atof(value));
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

// First pass: every key line becomes an entry (section, key, value), with
// blanks removed. Returns the number of entries stored.
static int ZLV_ReadEntries(FILE* file)
{
    char line[ZLV_SetupTextSize];
    char section[ZLV_SetupTextSize] = "";
    char key[ZLV_SetupTextSize];
    char value[ZLV_SetupTextSize];
    int count = 0;
    bool overflowReported = false;

    while (ZLV_fgets_multiplatform(line, sizeof line, file) != nullptr) {
        ZLV_UpperCase(line);
        ZLV_StripLineEnd(line);
        if (strchr(line, ';') != nullptr)
            continue;  // a comment, whole

        if (const char* close = strrchr(line, ']')) {
            // The first character is taken for the "[" whatever it is.
            const size_t end = static_cast<size_t>(close - line);
            ZLV_CopySpan(section, line + 1, end > 1 ? end - 1 : 0);
            continue;
        }

        const char* equals = strrchr(line, '=');
        if (equals == nullptr)
            continue;
        // The key ends one character before the "=": the blank the file
        // format puts there, or whatever stands in its place.
        const size_t p = static_cast<size_t>(equals - line);
        ZLV_CopySpan(key, line, p > 1 ? p - 1 : 0);
        ZLV_CopySpan(value, equals + 1, strlen(equals + 1));

        if (count == ZLV_SetupEntryCount) {
            if (!overflowReported)
                XPLMDebugString("Zelvane - setup file has more than 1024 entries; the rest are ignored\n");
            overflowReported = true;
            continue;
        }
        SetupEntry& entry = ZLV_IniSectionData[count++];
        ZLV_RemoveSpaces(section, entry.Section);
        ZLV_RemoveSpaces(key, entry.Key);
        ZLV_RemoveSpaces(value, entry.Value);
    }
    return count;
}

int ZLV_ParseSetupFile(const char* path)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return ZLV_SetupNoFile;

    ZLV_ClearHotkeys();
    memset(ZLV_IniSectionData, 0, sizeof ZLV_IniSectionData);
    const int count = ZLV_ReadEntries(file);
    // A folder in the file's place opens, then fails its first read; a file
    // that cannot be read is as good as none, and none of it is applied.
    const bool unreadable = ferror(file) != 0;
    fclose(file);
    if (unreadable)
        return ZLV_SetupNoFile;

    // Second pass. Text from the file is only ever logged as an argument.
    for (int row = 0; row < count; ++row) {
        SetupEntry& entry = ZLV_IniSectionData[row];
        // An entry with no section stands before any section line, or under
        // an empty one; ignoring it would drop it and all after it unseen.
        if (entry.Section[0] == '\0') {
            XPLMDebugString(entry.Key);
            XPLMDebugString(" is outside a named section\n");
            return ZLV_SetupBadSection;
        }
        if (strcmp(entry.Section, "CONFIG") != 0) {
            XPLMDebugString(entry.Section);
            XPLMDebugString(" is an invalid section name\n");
            return ZLV_SetupBadSection;
        }
        int item = 0;
        ZLV_SetupField field = kTransitTime;
        if (!ZLV_FindKey(entry.Key, item, field)) {
            // Key, blank and message: up to 273 characters, logged whole.
            char message[ZLV_SetupTextSize + 32];
            snprintf(message, sizeof message, "%s %s", entry.Key, "is an invalid field");
            XPLMDebugString(message);
            XPLMDebugString("\n");
            return ZLV_SetupBadKey;
        }
        ZLV_ApplyEntry(item, field, entry.Value);
    }
    return ZLV_SetupApplied;
}

static void ZLV_LogParseError(const char* where)
{
    char message[64];
    snprintf(message, sizeof message, "Parse Error in %s", where);
    XPLMDebugString(message);
    XPLMDebugString("\n");
}

bool ZLV_GetSetupFileValues()
{
    XPLMDebugString("Zelvane - parsing setup file\n");
    ZLV_ClearHotkeys();
    switch (ZLV_ParseSetupFile(ZLV_PluginINIFile)) {
    case ZLV_SetupNoFile:
        XPLMDebugString("Zelvane - No Zelvane.ini file found, will use defaults\n");
        return false;
    case ZLV_SetupBadSection:
        ZLV_LogParseError("Section Name");
        return false;
    case ZLV_SetupBadKey:
        ZLV_LogParseError("Config data");
        return false;
    default:
        XPLMDebugString("Zelvane - parsing successful\n");
        return true;
    }
}
