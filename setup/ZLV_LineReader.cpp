#include "setup/ZLV_LineReader.h"

// The partner that may follow a line-ending character: CR LF and LF CR each
// end one line, so the second character of the pair must not start another.
static int ZLV_LineEndPartner(int terminator)
{
    return terminator == '\r' ? '\n' : '\r';
}

char* ZLV_fgets_multiplatform(char* dest, int size, ZLV_SetupSource* file)
{
    return ZLV_ReadSetupLine(dest, size, file) < 0 ? nullptr : dest;
}

int ZLV_ReadSetupLine(char* dest, int size, ZLV_SetupSource* file)
{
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
        stored += ZLV_TakeBufferedChars(file, dest + stored, size - 1 - stored, &terminator);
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
    return stored;
}
