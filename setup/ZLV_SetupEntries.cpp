#include "setup/ZLV_SetupEntries.h"

#include <stdint.h>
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

// The walk over a line upper-cases its letters; only what is copied out of
// it needs them, so they are upper-cased as they are copied.
static char ZLV_Upper(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return static_cast<char>(u - (static_cast<unsigned char>(u - 'a') < 26u ? 'a' - 'A' : 0));
}

// `word` with its letters upper-cased: in each byte, the high bit of the
// sums below is set from "a" and from past "z" on (of its low seven bits,
// which no sum carries out of), and a byte with its own high bit clear
// between the two loses its 0x20.
static uint64_t ZLV_UpperEight(uint64_t word)
{
    const uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const uint64_t kFromA = 0x1F1F1F1F1F1F1F1Full, kPastZ = 0x0505050505050505ull;
    const uint64_t low = word & kLow7;
    const uint64_t lower = (low + kFromA) & ~(low + kPastZ) & ~word & kHigh;
    return word ^ lower >> 2;
}

// For each choice of bytes to drop from eight, the bytes that move in each
// of three steps: a kept byte moves down by the number of dropped ones
// below it, in steps of one, two and four bytes by that number's bits,
// smallest first, which never puts two kept bytes in one place; each
// step's bytes as they stand after the steps before it.
struct ZLV_DropSteps {
    uint64_t moving[256][3];
    unsigned char count[256];  // of dropped bytes
    constexpr ZLV_DropSteps() : moving(), count()
    {
        for (int dropped = 0; dropped < 256; ++dropped) {
            // Where each kept byte stands, and by how much it is still to
            // move; -1 for a dropped one.
            int at[8] = {}, still[8] = {};
            int below = 0;
            for (int i = 0; i < 8; ++i) {
                const bool gone = (dropped >> i & 1) != 0;
                at[i] = gone ? -1 : i;
                still[i] = below;
                below += gone ? 1 : 0;
            }
            count[dropped] = static_cast<unsigned char>(below);
            for (int step = 0; step < 3; ++step) {
                for (int i = 0; i < 8; ++i) {
                    if (at[i] >= 0 && (still[i] >> step & 1) != 0) {
                        moving[dropped][step] |= 0xFFull << (8 * at[i]);
                        at[i] -= 1 << step;
                    }
                }
            }
        }
    }
};

static constexpr ZLV_DropSteps kZLV_DropSteps;

// Upper-cases the `count` characters at `text` in place, eight at a time
// (each byte on its own, whatever the machine's byte order).
static void ZLV_UpperInPlace(char* text, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        memcpy(&word, text + i, sizeof word);
        word = ZLV_UpperEight(word);
        memcpy(text + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        text[i] = ZLV_Upper(text[i]);
}

// `word`'s bytes that `gone` (0x01 in each byte to drop, 0 in each to keep)
// keeps, moved down over the dropped ones in their order, with zeros above.
static uint64_t ZLV_DropBytes(uint64_t word, uint64_t gone)
{
    const uint64_t kOnes = 0x0101010101010101ull;
    // The bytes' 0x01 bits gathered into one byte, the first byte's lowest:
    // each lands on its own bit of the top byte, with no carry.
    const uint64_t* const moving = kZLV_DropSteps.moving[gone * 0x0102040810204080ull >> 56];
    uint64_t kept = word & (gone ^ kOnes) * 0xFF;
    for (int step = 0; step < 3; ++step) {
        const uint64_t move = kept & moving[step];
        kept = (kept ^ move) | move >> (8 << step);
    }
    return kept;
}

#if ZLV_SIXTEEN_A_STEP
// The blank-free copy's steps for sixteen characters at once, while sixteen
// more are at hand and fit: the characters at `*in`, upper-cased, their
// blanks dropped within each half of eight as ZLV_DropBytes drops them (a
// byte moves down by the dropped ones below it in its half, so none
// crosses into the other half), each half stored at once. Returns the
// number stored at `to`, and moves `*in` past what it took.
// Clears the `bytes` bytes at `at`, a multiple of sixteen known where it
// is called, in sixteen-byte stores written out: the string instruction
// a plain clear of that size becomes costs more to start than the stores.
static inline void ZLV_ClearSixteens(void* at, size_t bytes)
{
    char* const to = static_cast<char*>(at);
#pragma GCC unroll 48
    for (size_t i = 0; i < bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_setzero_si128());
}

// The two 64-bit numbers at `low` and `high` as the low and high halves.
static inline __m128i ZLV_Halves(const uint64_t* low, const uint64_t* high)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
}

static size_t ZLV_CopySixteens(unsigned char* to, const unsigned char** in, const unsigned char* end)
{
    const size_t room = static_cast<size_t>(ZLV_SetupTextSize - 1);
    const __m128i blanks = _mm_set1_epi8(' ');
    // "a" to "z" moved to the lowest 26 signed bytes, which no other byte
    // lands on.
    const __m128i toLowest = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i pastZ = _mm_set1_epi8(static_cast<char>(-128 + 26));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const unsigned char* from = *in;
    size_t stored = 0;
    while (stored + 16 <= room && end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        from += 16;
        const __m128i blank = _mm_cmpeq_epi8(bytes, blanks);
        const __m128i lower = _mm_cmplt_epi8(_mm_add_epi8(bytes, toLowest), pastZ);
        __m128i kept = _mm_andnot_si128(blank, _mm_sub_epi8(bytes, _mm_and_si128(lower, caseBit)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(blank));
        const uint64_t* const low = kZLV_DropSteps.moving[mask & 0xFF];
        const uint64_t* const high = kZLV_DropSteps.moving[mask >> 8];
        __m128i move = _mm_and_si128(kept, ZLV_Halves(low + 0, high + 0));
        kept = _mm_or_si128(_mm_xor_si128(kept, move), _mm_srli_si128(move, 1));
        move = _mm_and_si128(kept, ZLV_Halves(low + 1, high + 1));
        kept = _mm_or_si128(_mm_xor_si128(kept, move), _mm_srli_si128(move, 2));
        move = _mm_and_si128(kept, ZLV_Halves(low + 2, high + 2));
        kept = _mm_or_si128(_mm_xor_si128(kept, move), _mm_srli_si128(move, 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + stored), kept);
        stored += 8 - kZLV_DropSteps.count[mask & 0xFF];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + stored), _mm_srli_si128(kept, 8));
        stored += 8 - kZLV_DropSteps.count[mask >> 8];
    }
    *in = from;
    return stored;
}
#endif

// Copies `count` characters of `from`, upper-cased and without their
// blanks, into a text of ZLV_SetupTextSize bytes that is all zero, so that
// the rest of it is left as ZLV_RemoveSpaces leaves its destination. A
// text with blanks goes eight characters a step, their blanks dropped
// within the step and the rest stored at once, so that it costs about one
// pass whatever its blanks, while eight more fit; the last few that fit a
// character at a time.
static void ZLV_CopyWithoutSpaces(char* to, const char* from, size_t count)
{
    const size_t room = static_cast<size_t>(ZLV_SetupTextSize - 1);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(from);
    const unsigned char* const end = in + count;
    unsigned char* const out = reinterpret_cast<unsigned char*>(to);
    const uint64_t kOnes = 0x0101010101010101ull;
    // A value starts with the blank after its "=", and most texts have no
    // other.
    while (in < end && *in == ' ')
        ++in;
    size_t stored = 0;
    if (memchr(in, ' ', static_cast<size_t>(end - in)) == nullptr) {
        // Copied as it stands, then upper-cased in place.
        stored = static_cast<size_t>(end - in) < room ? static_cast<size_t>(end - in) : room;
        memcpy(out, in, stored);
        out[stored] = '\0';
        ZLV_UpperInPlace(to, stored);
        return;
    }
#if ZLV_SIXTEEN_A_STEP
    stored = ZLV_CopySixteens(out, &in, end);
#endif
    while (stored + 8 <= room && in < end) {
        const size_t have = static_cast<size_t>(end - in);
        uint64_t word = 0;
        // Bytes past the text count as blanks.
        uint64_t gone = 0;
        if (have >= 8) {
            word = ZLV_LoadEight(in);
            in += 8;
        } else {
            for (size_t i = have; i-- > 0;)
                word = word << 8 | in[i];
            gone = kOnes << (8 * have);
            in = end;
        }
        gone |= ZLV_ZeroBytes(word ^ (kOnes * ' ')) >> 7;
        ZLV_StoreLow(out + stored, ZLV_DropBytes(ZLV_UpperEight(word), gone), 8);
        // The count of dropped bytes is the top byte of their running sum.
        stored += 8 - static_cast<size_t>(gone * kOnes >> 56);
    }
    // Each character is stored, and kept only when it is no blank; the
    // last one stored may be a blank, which the terminator then covers.
    for (; in < end && stored < room; ++in) {
        out[stored] = static_cast<unsigned char>(ZLV_Upper(static_cast<char>(*in)));
        stored += *in != ' ' ? 1 : 0;
    }
    out[stored] = '\0';
}

// Copies `count` characters of `from`, upper-cased, as NUL-terminated
// text; returns how many it copied.
static size_t ZLV_CopySpan(char* to, const char* from, size_t count)
{
    if (count > static_cast<size_t>(ZLV_SetupTextSize - 1))
        count = ZLV_SetupTextSize - 1;
    for (size_t i = 0; i < count; ++i)
        to[i] = ZLV_Upper(from[i]);
    to[count] = '\0';
    return count;
}

// Whether any of the eight bytes at `at` is `c`: a byte of the difference
// is zero exactly where the text has `c`, and only a zero byte keeps its
// high bit clear through adding 0x7F to its low seven bits and or-ing in
// the byte itself.
static bool ZLV_EightHold(const char* at, char c)
{
    const uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    uint64_t word;
    memcpy(&word, at, sizeof word);
    const uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    return (~(((x & kLow7) + kLow7) | x) & kHigh) != 0;
}

// The last `c` among the first `length` characters of `text`, or nullptr.
// The first two are found by the C library's search, as a line holds its
// mark once or not at all; past two, the last is looked for from the end,
// eight bytes at a time, so that a line of nothing but marks costs about
// what one of none does, not a search a mark.
// The last `c` in [second, end), given that `second` is one.
static const char* ZLV_LastFrom(const char* second, const char* end, char c)
{
    const char* const after = second + 1;
    const char* at = end;
    while (at - after >= 8 && !ZLV_EightHold(at - 8, c))
        at -= 8;
    while (at > after) {
        if (*--at == c)
            return at;
    }
    return second;
}

static const char* ZLV_LastOf(const char* text, size_t length, char c)
{
    const char* const end = text + length;
    const char* const first = static_cast<const char*>(memchr(text, c, length));
    if (first == nullptr)
        return nullptr;
    const char* const second =
        static_cast<const char*>(memchr(first + 1, c, static_cast<size_t>(end - first - 1)));
    return second == nullptr ? first : ZLV_LastFrom(second, end, c);
}

// For a line's text [text, end) that lies in the bytes at hand: true when
// it holds the comment mark; else `close` gets its last "]" and, where it
// has none, `equals` its last "=" (nullptr for none). Each mark is found
// through where it was last found in the bytes at hand, so that a run of
// lines without it costs one search, not one a line: the first in the
// line, then whether a second follows it there; a line with two is looked
// at again from its end.
static bool ZLV_FindMarks(ZLV_SetupSource* file, const char* text, const char* end, const char** close,
                          const char** equals)
{
    const unsigned char* const from = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const stop = reinterpret_cast<const unsigned char*>(end);
    if (ZLV_FindAtHand(file, &file->NextSemicolon, from, ';') < stop)
        return true;
    const unsigned char** known = &file->NextClose;
    char c = ']';
    const char** last = close;
    const unsigned char* first = ZLV_FindAtHand(file, known, from, c);
    if (first >= stop) {
        known = &file->NextEquals;
        c = '=';
        last = equals;
        first = ZLV_FindAtHand(file, known, from, c);
        if (first >= stop)
            return false;
    }
    const char* const second = reinterpret_cast<const char*>(ZLV_FindAtHand(file, known, first + 1, c));
    *last = second >= end ? reinterpret_cast<const char*>(first) : ZLV_LastFrom(second, end, c);
    return false;
}

void ZLV_StartSetupReader(ZLV_SetupReader* reader, ZLV_SetupSource* file)
{
    reader->File = file;
    reader->Section[0] = '\0';
    reader->SectionLength = 0;
    reader->Kept = false;
    reader->Line = 1;
}

bool ZLV_NextSetupEntry(ZLV_SetupReader* reader, SetupEntry* entry, int* line)
{
    char copy[ZLV_SetupTextSize];

    for (;;) {
        // A line that is nothing but its end holds nothing to look at; a
        // file of blank lines is read at the speed of its bytes, and the
        // ones the buffer cannot settle are read as any other line.
        reader->Line += static_cast<int>(ZLV_TakeBlankLines(reader->File));
        // Looked at where it stands in the buffer, or else read into a copy.
        // What is looked at is the text up to its first NUL (a NUL byte
        // ends it): whether it holds the comment mark, and where its last
        // "]" and its last "=" stand.
        const char* text = nullptr;
        int looked = 0;
        int stored = ZLV_TakeBufferedLine(&text, &looked, sizeof copy, reader->File);
        const bool atHand = stored != 0;
        if (stored == 0) {
            stored = ZLV_ReadSetupLineLooking(copy, sizeof copy, reader->File, &looked);
            if (stored < 0)
                return false;
            text = copy;
        }
        if (stored == 1 && (text[0] == '\n' || text[0] == '\r')) {
            ++reader->Line;
            continue;
        }
        const int lineNumber = reader->Line;
        // The character that ended the line is the last one stored; a piece
        // of a longer line has none, and the line goes on in the next piece.
        if (stored > 0 && (text[stored - 1] == '\n' || text[stored - 1] == '\r'))
            ++reader->Line;

        const char* end = text + looked;
        // The reader leaves the one character that ended the line; a CR LF
        // pair leaves only the CR.
        if (end > text && end[-1] == '\r')
            --end;
        if (end > text && end[-1] == '\n')
            --end;
        const size_t length = static_cast<size_t>(end - text);
        // A comment, whole; most comment lines start with their mark.
        if (length > 0 && text[0] == ';')
            continue;
        const char* close = nullptr;
        const char* equals = nullptr;
        if (atHand) {
            if (ZLV_FindMarks(reader->File, text, end, &close, &equals))
                continue;
        } else {
            if (memchr(text, ';', length) != nullptr)
                continue;
            close = ZLV_LastOf(text, length, ']');
            equals = close != nullptr ? nullptr : ZLV_LastOf(text, length, '=');
        }

        if (close != nullptr) {
            // The first character is taken for the "[" whatever it is.
            const size_t at = static_cast<size_t>(close - text);
            reader->SectionLength = ZLV_CopySpan(reader->Section, text + 1, at > 1 ? at - 1 : 0);
            reader->Kept = false;
            continue;
        }
        if (equals == nullptr)
            continue;

        // The key ends one character before the "=": the blank the file
        // format puts there, or whatever stands in its place.
        const size_t p = static_cast<size_t>(equals - text);
        // The whole entry cleared at once (one clear costs about what each
        // of two would to start), then its section copied in whole.
#if ZLV_SIXTEEN_A_STEP
        ZLV_ClearSixteens(entry, sizeof *entry);
#else
        memset(entry, 0, sizeof *entry);
#endif
        // The section as an entry gets it, made once a section and only
        // for a section that has entries.
        if (!reader->Kept) {
#if ZLV_SIXTEEN_A_STEP
            ZLV_ClearSixteens(reader->SectionKept, sizeof reader->SectionKept);
#else
            memset(reader->SectionKept, 0, sizeof reader->SectionKept);
#endif
            ZLV_CopyWithoutSpaces(reader->SectionKept, reader->Section, reader->SectionLength);
            reader->Kept = true;
        }
        memcpy(entry->Section, reader->SectionKept, sizeof entry->Section);
        ZLV_CopyWithoutSpaces(entry->Key, text, p > 1 ? p - 1 : 0);
        ZLV_CopyWithoutSpaces(entry->Value, equals + 1, static_cast<size_t>(end - equals - 1));
        *line = lineNumber;
        return true;
    }
}
