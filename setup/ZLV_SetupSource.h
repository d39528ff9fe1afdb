// The setup file's bytes as characters for the line reader: opened only
// when it is a regular file, read through a fixed buffer, never past its
// first mebibyte, and decoded from the encodings Windows editors save in.
// A UTF-8 byte-order mark at the very start is skipped; a UTF-16 file with
// its mark (little or big end first) gives the 8-bit text it holds. Every
// other file is read byte by byte as it stands, and the line reader sees CR
// and LF exactly as they are in the file on every platform.
#ifndef ZLV_SETUP_ZLV_SETUPSOURCE_H
#define ZLV_SETUP_ZLV_SETUPSOURCE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Every x86 build the plug-in ships for has SSE2 (the 64-bit ones by
// definition, the 32-bit Mac one by its oldest machine); there the reading
// takes sixteen characters a step where it can. Every other build takes
// eight a step in plain 64-bit arithmetic.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define ZLV_SIXTEEN_A_STEP 1
#else
#define ZLV_SIXTEEN_A_STEP 0
#endif

// Bytes read at most from a setup file; a real one is a few kilobytes.
const long ZLV_SetupFileLimit = 1024L * 1024L;

// The file is read this many bytes a call: a file of the whole limit in
// sixteen reads.
const int ZLV_SetupBufferSize = 64 * 1024;

// An open file as the platform names it: a descriptor, or on Windows a
// handle; ZLV_NoFile when there is none.
typedef intptr_t ZLV_FileHandle;
const ZLV_FileHandle ZLV_NoFile = -1;

// How a path is spelled: UTF-8, as the simulator's native paths and every
// path the tools take are, or in the system's older encoding, as a
// simulator without native paths gives it (on Windows the ANSI code page;
// elsewhere a path is its bytes either way).
enum ZLV_PathEncoding { ZLV_PathUTF8, ZLV_PathSystem };

// Opens `path` for reading, without ever waiting on it, and keeps it only
// when the opened file is a regular file: a FIFO, a device, a folder or a
// name that cannot be opened all give ZLV_NoFile. On Windows the path is
// opened through the wide-character API, which reaches every name the
// system can hold.
ZLV_FileHandle ZLV_OpenRegularFile(const char* path, ZLV_PathEncoding encoding = ZLV_PathUTF8);
// Up to `size` bytes into `into`; the number read, 0 at the end of the
// file, -1 when the read fails.
int ZLV_ReadFile(ZLV_FileHandle file, void* into, int size);
void ZLV_CloseFile(ZLV_FileHandle file);

enum ZLV_SetupEncoding { ZLV_EncodingBytes, ZLV_EncodingUtf16LE, ZLV_EncodingUtf16BE };

// What ZLV_NextSetupChar gives when no character is left: the end of the
// file, the end of its first mebibyte, or a failed read (Failed is then set).
const int ZLV_SetupNoChar = -1;

struct ZLV_SetupSource {
    ZLV_FileHandle File;         // ZLV_NoFile for text handed over in memory
    const unsigned char* Next;   // the next byte not yet taken
    const unsigned char* End;    // the end of the bytes at hand
    long Left;                   // bytes the limit still lets come from the file
    int Encoding;                // ZLV_SetupEncoding
    int Pending;                 // a character handed back, or ZLV_SetupNoChar
    bool Failed;                 // a read failed
    bool Truncated;              // reading met the limit with the file going on
    bool Beyond;                 // text in memory goes on past the limit
    // The first CR, LF and NUL at or after where each was last looked for
    // from, End when the bytes at hand hold none, nullptr until looked for:
    // found once for many lines, and forgotten when the buffer is filled
    // again. Kept by the line reader's look at a line in the buffer; the
    // comment mark, "]" and "=" the same way by the entry reader's look at
    // the line's text (see ZLV_FindAtHand).
    const unsigned char* NextCr;
    const unsigned char* NextLf;
    const unsigned char* NextNul;
    const unsigned char* NextSemicolon;
    const unsigned char* NextClose;
    const unsigned char* NextEquals;
    unsigned char Buffer[ZLV_SetupBufferSize];
};

// Opens the setup file at `path`; false, with nothing open, when it is no
// regular file or cannot be opened, or its first read fails.
bool ZLV_OpenSetupSource(ZLV_SetupSource* source, const char* path,
                         ZLV_PathEncoding encoding = ZLV_PathUTF8);
// Reads the open regular file `file`, which the source then owns; false,
// with the file closed, when its first read fails.
bool ZLV_StartSetupFile(ZLV_SetupSource* source, ZLV_FileHandle file);
// Reads `size` bytes of memory as a setup file's bytes, under the same
// rules; nothing is copied.
void ZLV_StartSetupText(ZLV_SetupSource* source, const void* bytes, size_t size);
void ZLV_CloseSetupSource(ZLV_SetupSource* source);

int ZLV_NextSetupCharSlowly(ZLV_SetupSource* source);

// The next character, 0 to 255, or ZLV_SetupNoChar. A UTF-16 character
// beyond 8 bits comes as a NUL, which ends the text of its line as a NUL
// byte in an 8-bit file does.
inline int ZLV_NextSetupChar(ZLV_SetupSource* source)
{
    if (source->Next != source->End && source->Encoding == ZLV_EncodingBytes &&
        source->Pending == ZLV_SetupNoChar)
        return *source->Next++;
    return ZLV_NextSetupCharSlowly(source);
}

// Hands `c` back, to be the next character read; one at a time.
inline void ZLV_PutBackSetupChar(ZLV_SetupSource* source, int c)
{
    source->Pending = c;
}

// The first `c` at or after `from`, a place in the bytes at hand no
// earlier than where `known` was last looked for from; End when none is at
// hand. Looked for up to End once, then known until `from` passes it, so
// that the bytes at hand are searched about once for `c`, not once a line.
static inline const unsigned char* ZLV_FindAtHand(const ZLV_SetupSource* source, const unsigned char** known,
                                                  const unsigned char* from, int c)
{
    if (*known == nullptr || *known < from) {
        const void* found = memchr(from, c, static_cast<size_t>(source->End - from));
        *known = found != nullptr ? static_cast<const unsigned char*>(found) : source->End;
    }
    return *known;
}

// Takes the lines that are a line end alone (with its partner) whole in the
// buffer at the very start of the text, and returns how many; the line
// reader would give each as a line of that one character. A line end
// whose partner may lie past the buffer is left for the line reader, and
// none is taken while a character is handed back.
long ZLV_TakeBlankLines(ZLV_SetupSource* source);

// The UTF-16 unit at `at` as the character ZLV_NextSetupChar gives for it.
inline int ZLV_Utf16Char(const ZLV_SetupSource* source, const unsigned char* at)
{
    const int unit = source->Encoding == ZLV_EncodingUtf16LE ? at[0] | at[1] << 8 : at[0] << 8 | at[1];
    return unit < 256 ? unit : 0;
}

// Takes the next character only when it is `c`, leaving any other to be
// read next; where the character is whole in the buffer, a look at it with
// nothing handed back.
inline void ZLV_TakeSetupCharIf(ZLV_SetupSource* source, int c)
{
    if (source->Pending == ZLV_SetupNoChar) {
        const long have = source->End - source->Next;
        if (source->Encoding == ZLV_EncodingBytes && have >= 1) {
            if (*source->Next == c)
                ++source->Next;
            return;
        }
        if (source->Encoding != ZLV_EncodingBytes && have >= 2) {
            if (ZLV_Utf16Char(source, source->Next) == c)
                source->Next += 2;
            return;
        }
    }
    const int next = ZLV_NextSetupChar(source);
    if (next != ZLV_SetupNoChar && next != c)
        ZLV_PutBackSetupChar(source, next);
}

inline bool ZLV_IsLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

// Whether a 64-bit number's first byte in memory is its lowest, as on every
// machine the plug-in ships for; elsewhere the bytes are taken one by one.
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZLV_LOW_BYTE_FIRST 1
#else
#define ZLV_LOW_BYTE_FIRST 0
#endif

// Eight bytes as one number, the first byte its lowest, whatever the
// machine's byte order. Static: see ZLV_TakeBufferedChars.
static inline uint64_t ZLV_LoadEight(const unsigned char* at)
{
    uint64_t word = 0;
#if ZLV_LOW_BYTE_FIRST
    memcpy(&word, at, sizeof word);
#else
    for (int i = 7; i >= 0; --i)
        word = word << 8 | at[i];
#endif
    return word;
}

// The lowest `count` bytes of `word` stored from `at` on, the lowest first.
static inline void ZLV_StoreLow(unsigned char* at, uint64_t word, int count)
{
#if ZLV_LOW_BYTE_FIRST
    if (count == 8) {
        memcpy(at, &word, sizeof word);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        at[i] = static_cast<unsigned char>(word >> (8 * i));
}

// 0x80 in each byte of `word` that is zero, 0 in every other: exact, as no
// byte's sum carries into the next.
static inline uint64_t ZLV_ZeroBytes(uint64_t word)
{
    const uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    return ~(((word & kLow7) + kLow7) | word) & kHigh;
}

// The bytes 0, 2, 4 and 6 of `word`, whose others are zero, as its bytes 0
// to 3.
static inline uint64_t ZLV_PackLowHalves(uint64_t word)
{
    word = (word | word >> 8) & 0x0000FFFF0000FFFFull;
    return (word | word >> 16) & 0x00000000FFFFFFFFull;
}

// Copies the UTF-16 units at `from` into `into` as characters, eight at a
// time, at most `room`, while all eight are 8-bit and none is a control
// character (CR and LF among them), which are left to be read one at a
// time; returns how many. `high` is the byte of a unit that holds its high
// half, given as a constant so that each byte order has a loop of its own.
// Eight units are two numbers of four: with the high halves all zero, the
// low halves shifted into the low bytes are the units, and a unit below
// the blank sets the top bit of its 16 bits less 0x20 (a borrow reaches
// only the units above one that is below).
static inline int ZLV_TakeEightUnits(const unsigned char* from, char* into, int room, int high)
{
    const uint64_t kLowHalves = 0x00FF00FF00FF00FFull, kTops = 0x8000800080008000ull;
    const uint64_t kBlanks = 0x0020002000200020ull;
    const uint64_t highHalves = high == 1 ? ~kLowHalves : kLowHalves;
    const int lowShift = high == 1 ? 0 : 8;
    int taken = 0;
#if ZLV_SIXTEEN_A_STEP
    // Sixteen units as two vectors of eight 16-bit numbers, the bytes of
    // each swapped where the high half comes first: all are in 0x20 to
    // 0xFF exactly when each number is above 0x1F and below 0x100 (a unit
    // from 0x8000 on is below as a signed number), and then they pack into
    // sixteen bytes as they stand.
    const __m128i belowBlank = _mm_set1_epi16(0x1F), past8Bits = _mm_set1_epi16(0x100);
    for (; room - taken >= 16; taken += 16, from += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        if (high == 0) {
            a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
            b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
        }
        const __m128i inA = _mm_and_si128(_mm_cmpgt_epi16(a, belowBlank), _mm_cmplt_epi16(a, past8Bits));
        const __m128i inB = _mm_and_si128(_mm_cmpgt_epi16(b, belowBlank), _mm_cmplt_epi16(b, past8Bits));
        if (_mm_movemask_epi8(_mm_and_si128(inA, inB)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into + taken), _mm_packus_epi16(a, b));
    }
#endif
    for (; room - taken >= 8; taken += 8, from += 16) {
        const uint64_t first = ZLV_LoadEight(from), second = ZLV_LoadEight(from + 8);
        const uint64_t a = (first >> lowShift) & kLowHalves, b = (second >> lowShift) & kLowHalves;
        if ((((first | second) & highHalves) | (((a - kBlanks) | (b - kBlanks)) & kTops)) != 0)
            break;
        ZLV_StoreLow(reinterpret_cast<unsigned char*>(into + taken),
                     ZLV_PackLowHalves(a) | (ZLV_PackLowHalves(b) << 32), 8);
    }
    return taken;
}

// Copies the characters whole in the buffer into `into`, at most `room`,
// up to and with the first CR or LF, whose value `ended` then gets (else
// 0); returns how many. `nul` is set when a NUL may be among them (it is
// left as it was when none can be). Nothing is handed back or read from the file, so
// none are taken while a character is handed back. Through pointers of its
// own: a store through `into` may alias anything, so the source's fields
// would be loaded again after every character. Static: the compiler may
// keep it out of line, and the i386 Mac linker misplaces a call to the weak
// symbol an inline function then becomes.
static inline int ZLV_TakeBufferedChars(ZLV_SetupSource* source, char* into, int room, int* ended, bool* nul)
{
    *ended = 0;
    if (source->Pending != ZLV_SetupNoChar || room <= 0)
        return 0;
    const unsigned char* next = source->Next;
    const int width = source->Encoding == ZLV_EncodingBytes ? 1 : 2;
    long whole = (source->End - next) / width;
    if (whole > room)
        whole = room;
    int taken = 0;
    if (width == 1) {
        // The first line end is looked for with the C library's search,
        // the LF only before the first CR; then all up to it is one copy.
        const size_t span = static_cast<size_t>(whole);
        const unsigned char* found = static_cast<const unsigned char*>(memchr(next, '\r', span));
        const unsigned char* lf =
            static_cast<const unsigned char*>(memchr(next, '\n', found != nullptr ? static_cast<size_t>(found - next) : span));
        if (lf != nullptr)
            found = lf;
        taken = found != nullptr ? static_cast<int>(found - next) + 1 : static_cast<int>(whole);
        memcpy(into, next, static_cast<size_t>(taken));
        *nul = *nul || taken > 0;
        next += taken;
        if (found != nullptr)
            *ended = *found;
    } else {
        // The byte that holds a unit's high half, and the low half's.
        const int high = source->Encoding == ZLV_EncodingUtf16LE ? 1 : 0, low = 1 - high;
        // Eight at a time where they can be, and eight one at a time
        // where they cannot.
        const int room8 = static_cast<int>(whole);
        while (taken < room8 && *ended == 0) {
            const int fast = high == 1 ? ZLV_TakeEightUnits(next, into + taken, room8 - taken, 1)
                                       : ZLV_TakeEightUnits(next, into + taken, room8 - taken, 0);
            taken += fast;
            next += 2 * fast;
            for (const int slow = taken + 8; taken < room8 && taken < slow;) {
                const int unit = next[high] << 8 | next[low];
                const int c = unit < 256 ? unit : 0;
                next += 2;
                into[taken++] = static_cast<char>(c);
                *nul = *nul || c == 0;
                if (c == '\n' || c == '\r') {
                    *ended = c;
                    break;
                }
            }
        }
    }
    source->Next = next;
    return taken;
}

#endif
