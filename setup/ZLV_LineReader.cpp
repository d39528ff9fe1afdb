#include "setup/ZLV_LineReader.h"

#include <string.h>

// The partner that may follow a line-ending character: CR LF and LF CR each
// end one line, so the second character of the pair must not start another.
static int ZLV_LineEndPartner(int terminator)
{
    return terminator == '\r' ? '\n' : '\r';
}

// The first `c` at or after the next byte not yet taken, End when none is
// at hand.
static const unsigned char* ZLV_FindAhead(const ZLV_SetupSource* file, const unsigned char** known, int c)
{
    return ZLV_FindAtHand(file, known, file->Next, c);
}

int ZLV_TakeBufferedLine(const char** text, int* looked, int size, ZLV_SetupSource* file)
{
    if (size < 2 || file->Pending != ZLV_SetupNoChar || file->Encoding != ZLV_EncodingBytes)
        return 0;
    const unsigned char* const start = file->Next;
    const long have = file->End - start;
    const long room = size - 1;
    const unsigned char* const cr = ZLV_FindAhead(file, &file->NextCr, '\r');
    const unsigned char* const lf = ZLV_FindAhead(file, &file->NextLf, '\n');
    const long ending = (cr < lf ? cr : lf) - start;
    long stored = 0;
    const unsigned char* next = nullptr;
    if (ending < room && ending + 1 < have) {
        // The line end fits, and the byte after it is at hand to be its
        // partner or not.
        stored = ending + 1;
        next = start + stored;
        if (*next == ZLV_LineEndPartner(start[ending]))
            ++next;
    } else if (ending >= room && have >= room) {
        // No line end among the characters that fit: a piece of a longer
        // line, with no look-ahead.
        stored = room;
        next = start + room;
    } else {
        return 0;
    }
    const long nul = ZLV_FindAhead(file, &file->NextNul, '\0') - start;
    *text = reinterpret_cast<const char*>(start);
    *looked = static_cast<int>(nul < stored ? nul : stored);
    file->Next = next;
    return static_cast<int>(stored);
}

char* ZLV_fgets_multiplatform(char* dest, int size, ZLV_SetupSource* file)
{
    return ZLV_ReadSetupLine(dest, size, file) < 0 ? nullptr : dest;
}

int ZLV_ReadSetupLine(char* dest, int size, ZLV_SetupSource* file)
{
    int looked = 0;
    return ZLV_ReadSetupLineLooking(dest, size, file, &looked);
}

int ZLV_ReadSetupLineLooking(char* dest, int size, ZLV_SetupSource* file, int* looked)
{
    // Where no NUL can have come, the NUL that ends the text is the first;
    // else it is looked for.
    bool nul = false;
    *looked = 0;
    if (size < 1) {
        return -1;
    }
    if (size == 1) {
        dest[0] = '\0';
        return 0;
    }

    int stored = 0;
    for (;;) {
        // What the buffer holds comes in one go; the character-by-character
        // read below fills it again, and hands out what it cannot.
        int terminator = 0;
        stored += ZLV_TakeBufferedChars(file, dest + stored, size - 1 - stored, &terminator, &nul);
        if (terminator != 0) {
            ZLV_TakeSetupCharIf(file, ZLV_LineEndPartner(terminator));
            break;
        }
        if (stored == size - 1) {
            break;
        }

        const int c = ZLV_NextSetupChar(file);
        if (c == ZLV_SetupNoChar) {
            if (file->Failed) {
                return -1;  // a failed read, not the end of the text
            }
            if (stored == 0) {
                return -1;  // nothing read: the caller's buffer keeps what it had
            }
            break;
        }

        dest[stored++] = static_cast<char>(c);
        nul = nul || c == 0;

        // Tested before the room left, so a terminator that only just fits
        // still swallows its partner instead of leaving it to read as an
        // empty line of its own.
        if (c == '\n' || c == '\r') {
            ZLV_TakeSetupCharIf(file, ZLV_LineEndPartner(c));
            break;
        }

        if (stored == size - 1) {
            break;
        }
    }

    dest[stored] = '\0';
    *looked = nul ? static_cast<int>(strlen(dest)) : stored;
    return stored;
}
