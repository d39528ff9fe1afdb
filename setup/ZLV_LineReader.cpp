#include "setup/ZLV_LineReader.h"

// The partner that may follow a line-ending character: CR LF and LF CR each
// end one line, so the second character of the pair must not start another.
static int ZLV_LineEndPartner(int terminator)
{
    return terminator == '\r' ? '\n' : '\r';
}

char* ZLV_fgets_multiplatform(char* dest, int size, ZLV_SetupSource* file)
{
    if (size < 1) {
        return nullptr;
    }
    if (size == 1) {
        dest[0] = '\0';
        return dest;
    }

    int stored = 0;
    for (;;) {
        const int c = ZLV_NextSetupChar(file);
        if (c == ZLV_SetupNoChar) {
            if (file->Failed) {
                return nullptr;  // a failed read, not the end of the text
            }
            if (stored == 0) {
                return nullptr;  // nothing read: the caller's buffer keeps what it had
            }
            break;
        }

        dest[stored++] = static_cast<char>(c);

        // Tested before the room left, so a terminator that only just fits
        // still swallows its partner instead of leaving it to read as an
        // empty line of its own.
        if (c == '\n' || c == '\r') {
            const int next = ZLV_NextSetupChar(file);
            if (next != ZLV_SetupNoChar && next != ZLV_LineEndPartner(c)) {
                ZLV_PutBackSetupChar(file, next);
            }
            break;
        }

        if (stored == size - 1) {
            break;
        }
    }

    dest[stored] = '\0';
    return dest;
}
