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

// Copies `count` characters of `from` without their blanks into a text of
// ZLV_SetupTextSize bytes that is all zero, so that the rest of it is left
// as ZLV_RemoveSpaces leaves its destination.
static void ZLV_CopyWithoutSpaces(char* to, const char* from, size_t count)
{
    size_t out = 0;
    for (size_t i = 0; i < count && out < static_cast<size_t>(ZLV_SetupTextSize - 1); ++i) {
        if (from[i] != ' ')
            to[out++] = from[i];
    }
}

// Copies `count` characters of `from` as NUL-terminated text.
static void ZLV_CopySpan(char* to, const char* from, size_t count)
{
    if (count > static_cast<size_t>(ZLV_SetupTextSize - 1))
        count = ZLV_SetupTextSize - 1;
    memcpy(to, from, count);
    to[count] = '\0';
}

// What the walk over a line looks for, by character: one look in a table
// for each, where most characters need nothing done.
enum { kZLV_Plain, kZLV_End, kZLV_Lower, kZLV_Comment, kZLV_Close, kZLV_Equals };

struct ZLV_CharKinds {
    unsigned char of[256];
    constexpr ZLV_CharKinds() : of()
    {
        of[0] = kZLV_End;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = kZLV_Lower;
        of[static_cast<unsigned char>(';')] = kZLV_Comment;
        of[static_cast<unsigned char>(']')] = kZLV_Close;
        of[static_cast<unsigned char>('=')] = kZLV_Equals;
    }
};

static constexpr ZLV_CharKinds kZLV_CharKinds;

void ZLV_StartSetupReader(ZLV_SetupReader* reader, ZLV_SetupSource* file)
{
    reader->File = file;
    reader->Section[0] = '\0';
    reader->Line = 1;
}

bool ZLV_NextSetupEntry(ZLV_SetupReader* reader, SetupEntry* entry, int* line)
{
    char text[ZLV_SetupTextSize];

    for (;;) {
        const int stored = ZLV_ReadSetupLine(text, sizeof text, reader->File);
        if (stored < 0)
            return false;
        // A line that is nothing but its end holds nothing to look at; a
        // file of blank lines is read at the speed of its lines.
        if (stored == 1 && (text[0] == '\n' || text[0] == '\r')) {
            ++reader->Line;
            continue;
        }
        const int lineNumber = reader->Line;
        // The character that ended the line is the last one stored; a piece
        // of a longer line has none, and the line goes on in the next piece.
        if (stored > 0 && (text[stored - 1] == '\n' || text[stored - 1] == '\r'))
            ++reader->Line;

        // One walk over the text up to its first NUL (a NUL byte ends what
        // is looked at): upper case, and where the comment mark, the last
        // "]" and the last "=" stand.
        bool comment = false;
        const char* close = nullptr;
        const char* equals = nullptr;
        char* end = text;
        for (;; ++end) {
            const unsigned char c = static_cast<unsigned char>(*end);
            const unsigned char kind = kZLV_CharKinds.of[c];
            if (kind == kZLV_Plain)
                continue;
            if (kind == kZLV_End)
                break;
            if (kind == kZLV_Lower)
                *end = static_cast<char>(c - 'a' + 'A');
            else if (kind == kZLV_Comment)
                comment = true;
            else if (kind == kZLV_Close)
                close = end;
            else
                equals = end;
        }
        // The reader leaves the one character that ended the line; a CR LF
        // pair leaves only the CR.
        if (end > text && end[-1] == '\r')
            *--end = '\0';
        if (end > text && end[-1] == '\n')
            *--end = '\0';
        if (comment)
            continue;  // a comment, whole

        if (close != nullptr) {
            // The first character is taken for the "[" whatever it is.
            const size_t at = static_cast<size_t>(close - text);
            ZLV_CopySpan(reader->Section, text + 1, at > 1 ? at - 1 : 0);
            continue;
        }
        if (equals == nullptr)
            continue;

        // The key ends one character before the "=": the blank the file
        // format puts there, or whatever stands in its place.
        const size_t p = static_cast<size_t>(equals - text);
        // The whole entry cleared at once: one clear costs about what each
        // of three would to start.
        memset(entry, 0, sizeof *entry);
        ZLV_CopyWithoutSpaces(entry->Section, reader->Section, strlen(reader->Section));
        ZLV_CopyWithoutSpaces(entry->Key, text, p > 1 ? p - 1 : 0);
        ZLV_CopyWithoutSpaces(entry->Value, equals + 1, static_cast<size_t>(end - equals - 1));
        *line = lineNumber;
        return true;
    }
}
