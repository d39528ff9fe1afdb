#include "setup/ZLV_SetupEntries.h"

#include <string.h>

#include "setup/ZLV_LineReader.h"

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

// Whether the text the reader stored in a zeroed buffer ended its line. A
// NUL byte inside the line hides its end from strlen, so the last byte
// stored is looked for from the back of the buffer.
static bool ZLV_EndsLine(const char* buffer, int size)
{
    for (int i = size - 2; i >= 0; --i) {
        if (buffer[i] != '\0')
            return buffer[i] == '\n' || buffer[i] == '\r';
    }
    return false;
}

// Copies `count` characters of `from` as NUL-terminated text.
static void ZLV_CopySpan(char* to, const char* from, size_t count)
{
    if (count > static_cast<size_t>(ZLV_SetupTextSize - 1))
        count = ZLV_SetupTextSize - 1;
    memcpy(to, from, count);
    to[count] = '\0';
}

void ZLV_StartSetupReader(ZLV_SetupReader* reader, ZLV_SetupSource* file)
{
    reader->File = file;
    reader->Section[0] = '\0';
    reader->Line = 1;
}

bool ZLV_NextSetupEntry(ZLV_SetupReader* reader, SetupEntry* entry, int* line)
{
    char text[ZLV_SetupTextSize];
    char key[ZLV_SetupTextSize];
    char value[ZLV_SetupTextSize];

    for (;;) {
        memset(text, 0, sizeof text);
        if (ZLV_fgets_multiplatform(text, sizeof text, reader->File) == nullptr)
            return false;
        const int lineNumber = reader->Line;
        if (ZLV_EndsLine(text, sizeof text))
            ++reader->Line;  // a longer line goes on in the next piece

        ZLV_UpperCase(text);
        ZLV_StripLineEnd(text);
        if (strchr(text, ';') != nullptr)
            continue;  // a comment, whole

        if (const char* close = strrchr(text, ']')) {
            // The first character is taken for the "[" whatever it is.
            const size_t end = static_cast<size_t>(close - text);
            ZLV_CopySpan(reader->Section, text + 1, end > 1 ? end - 1 : 0);
            continue;
        }

        const char* equals = strrchr(text, '=');
        if (equals == nullptr)
            continue;
        // The key ends one character before the "=": the blank the file
        // format puts there, or whatever stands in its place.
        const size_t p = static_cast<size_t>(equals - text);
        ZLV_CopySpan(key, text, p > 1 ? p - 1 : 0);
        ZLV_CopySpan(value, equals + 1, strlen(equals + 1));

        ZLV_RemoveSpaces(reader->Section, entry->Section);
        ZLV_RemoveSpaces(key, entry->Key);
        ZLV_RemoveSpaces(value, entry->Value);
        *line = lineNumber;
        return true;
    }
}
