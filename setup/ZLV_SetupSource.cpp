// Large files on the 32-bit builds: without this a file past 2 GiB cannot
// even be opened there, and would count as no file instead of a long one.
#define _FILE_OFFSET_BITS 64

#include "setup/ZLV_SetupSource.h"

#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

ZLV_FileHandle ZLV_OpenRegularFile(const char* path, ZLV_PathEncoding encoding)
{
    // A path longer than this (the setup file's is at most 511 bytes) is
    // past what Windows opens without its long-path prefix anyway.
    wchar_t widePath[1024];
    const UINT codePage = encoding == ZLV_PathUTF8 ? CP_UTF8 : CP_ACP;
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path, -1, widePath, 1024) == 0)
        return ZLV_NoFile;
    HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ZLV_NoFile;
    // Asked of the handle, not the name: whatever the name led to is what
    // would be read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return ZLV_NoFile;
    }
    return reinterpret_cast<ZLV_FileHandle>(file);
}

int ZLV_ReadFile(ZLV_FileHandle file, void* into, int size)
{
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), into, static_cast<DWORD>(size), &got, nullptr))
        return -1;
    return static_cast<int>(got);
}

void ZLV_CloseFile(ZLV_FileHandle file)
{
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

#else

ZLV_FileHandle ZLV_OpenRegularFile(const char* path, ZLV_PathEncoding)
{
    // Opening a FIFO waits for a writer unless the open is told not to.
    int flags = O_RDONLY | O_NONBLOCK;
#if defined(O_CLOEXEC)
    flags |= O_CLOEXEC;
#endif
    const int file = open(path, flags);
    if (file < 0)
        return ZLV_NoFile;
    // Asked of the descriptor, not the name: whatever the name led to when
    // it was opened is what would be read.
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return ZLV_NoFile;
    }
    return file;
}

int ZLV_ReadFile(ZLV_FileHandle file, void* into, int size)
{
    for (;;) {
        const ssize_t got = read(static_cast<int>(file), into, static_cast<size_t>(size));
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
            return -1;
    }
}

void ZLV_CloseFile(ZLV_FileHandle file)
{
    close(static_cast<int>(file));
}

#endif

// Left once the file has nothing more to give.
static const long ZLV_FileDone = -1;

// The places found in the bytes at hand no longer stand once they move.
static void ZLV_ForgetFound(ZLV_SetupSource* source)
{
    source->NextCr = source->NextLf = source->NextNul = nullptr;
    source->NextSemicolon = source->NextClose = source->NextEquals = nullptr;
}

// Reads more of the file after the bytes still at hand; false when nothing
// more came (the end, the limit or a failed read).
static bool ZLV_Refill(ZLV_SetupSource* source)
{
    if (source->File == ZLV_NoFile || source->Left == ZLV_FileDone) {
        if (source->Beyond)
            source->Truncated = true;
        return false;
    }
    const size_t kept = static_cast<size_t>(source->End - source->Next);
    memmove(source->Buffer, source->Next, kept);
    source->Next = source->Buffer;
    source->End = source->Buffer + kept;
    ZLV_ForgetFound(source);

    if (source->Left == 0) {
        // The limit is reached; one byte more tells whether the file goes on.
        unsigned char probe;
        const int got = ZLV_ReadFile(source->File, &probe, 1);
        source->Failed = got < 0;
        source->Truncated = got > 0;
        source->Left = ZLV_FileDone;
        return false;
    }
    long room = static_cast<long>(sizeof source->Buffer - kept);
    if (room > source->Left)
        room = source->Left;
    const int got = ZLV_ReadFile(source->File, source->Buffer + kept, static_cast<int>(room));
    if (got <= 0) {
        source->Failed = got < 0;
        source->Left = ZLV_FileDone;
        return false;
    }
    source->End += got;
    source->Left -= got;
    return true;
}

static int ZLV_NextSetupByte(ZLV_SetupSource* source)
{
    if (source->Next == source->End && !ZLV_Refill(source))
        return ZLV_SetupNoChar;
    return *source->Next++;
}

// Below the line reader, so that lines, terminators and the line length
// are counted in the characters the file holds, whatever its encoding.
static void ZLV_TakeByteOrderMark(ZLV_SetupSource* source)
{
    const unsigned char* b = source->Next;
    const size_t have = static_cast<size_t>(source->End - b);
    if (have >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        source->Next += 3;
    } else if (have >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        source->Encoding = ZLV_EncodingUtf16LE;
        source->Next += 2;
    } else if (have >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        source->Encoding = ZLV_EncodingUtf16BE;
        source->Next += 2;
    }
}

static void ZLV_ResetSource(ZLV_SetupSource* source)
{
    source->File = ZLV_NoFile;
    source->Next = source->End = source->Buffer;
    source->Left = ZLV_FileDone;
    source->Encoding = ZLV_EncodingBytes;
    source->Pending = ZLV_SetupNoChar;
    source->Failed = false;
    source->Truncated = false;
    source->Beyond = false;
    ZLV_ForgetFound(source);
}

bool ZLV_OpenSetupSource(ZLV_SetupSource* source, const char* path, ZLV_PathEncoding encoding)
{
    ZLV_ResetSource(source);
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path, encoding);
    return file != ZLV_NoFile && ZLV_StartSetupFile(source, file);
}

bool ZLV_StartSetupFile(ZLV_SetupSource* source, ZLV_FileHandle file)
{
    ZLV_ResetSource(source);
    source->File = file;
    source->Left = ZLV_SetupFileLimit;
    // Enough of the file at hand to see its byte-order mark.
    while (source->End - source->Next < 3 && ZLV_Refill(source)) {
    }
    if (source->Failed) {
        ZLV_CloseSetupSource(source);
        return false;
    }
    ZLV_TakeByteOrderMark(source);
    return true;
}

void ZLV_StartSetupText(ZLV_SetupSource* source, const void* bytes, size_t size)
{
    ZLV_ResetSource(source);
    source->Next = static_cast<const unsigned char*>(bytes);
    source->Beyond = size > static_cast<size_t>(ZLV_SetupFileLimit);
    source->End = source->Next + (source->Beyond ? static_cast<size_t>(ZLV_SetupFileLimit) : size);
    ZLV_TakeByteOrderMark(source);
}

void ZLV_CloseSetupSource(ZLV_SetupSource* source)
{
    if (source->File != ZLV_NoFile)
        ZLV_CloseFile(source->File);
    source->File = ZLV_NoFile;
    source->Next = source->End = source->Buffer;
    source->Left = ZLV_FileDone;
    ZLV_ForgetFound(source);
}

int ZLV_NextSetupCharSlowly(ZLV_SetupSource* source)
{
    if (source->Pending != ZLV_SetupNoChar) {
        const int c = source->Pending;
        source->Pending = ZLV_SetupNoChar;
        return c;
    }
    if (source->Encoding == ZLV_EncodingBytes)
        return ZLV_NextSetupByte(source);

    const int first = ZLV_NextSetupByte(source);
    if (first == ZLV_SetupNoChar)
        return ZLV_SetupNoChar;
    const int second = ZLV_NextSetupByte(source);
    if (second == ZLV_SetupNoChar)
        return ZLV_SetupNoChar;  // half a character at the end is none
    const int unit = source->Encoding == ZLV_EncodingUtf16LE ? first | second << 8 : first << 8 | second;
    // Every setting is ASCII; a character beyond 8 bits ends its line's text.
    return unit < 256 ? unit : 0;
}

// Eight bytes as one word, to be compared whole.
static uint64_t ZLV_Word(const char* eight)
{
    uint64_t word;
    memcpy(&word, eight, sizeof word);
    return word;
}

long ZLV_TakeBlankLines(ZLV_SetupSource* source)
{
    if (source->Pending != ZLV_SetupNoChar)
        return 0;
    const bool bytes = source->Encoding == ZLV_EncodingBytes;
    const long width = bytes ? 1 : 2;
    // Most lines start with no line end: nothing more to look at.
    if (source->End - source->Next < 2 * width ||
        !ZLV_IsLineEnd(bytes ? *source->Next : ZLV_Utf16Char(source, source->Next)))
        return 0;
    // Eight bytes of one line end again and again, or of pairs of them:
    // CR, LF, CR LF and LF CR in the file's encoding.
    static const char* const kRuns[3][4] = {
        {"\r\r\r\r\r\r\r\r", "\n\n\n\n\n\n\n\n", "\r\n\r\n\r\n\r\n", "\n\r\n\r\n\r\n\r"},
        {"\r\0\r\0\r\0\r\0", "\n\0\n\0\n\0\n\0", "\r\0\n\0\r\0\n\0", "\n\0\r\0\n\0\r\0"},
        {"\0\r\0\r\0\r\0\r", "\0\n\0\n\0\n\0\n", "\0\r\0\n\0\r\0\n", "\0\n\0\r\0\n\0\r"},
    };
    const char* const* runs = kRuns[source->Encoding];
    const uint64_t sameCr = ZLV_Word(runs[0]), sameLf = ZLV_Word(runs[1]);
    const uint64_t pairsCr = ZLV_Word(runs[2]), pairsLf = ZLV_Word(runs[3]);
    const unsigned char* next = source->Next;
    const unsigned char* const end = source->End;
    long lines = 0;
    for (;;) {
        // A run of one line end: the unit after it is the last one's
        // partner when it is the other end. A run of pairs ends on a
        // partner. Both need a unit after the eight bytes at hand.
        while (end - next >= 8 + width) {
            uint64_t word;
            memcpy(&word, next, sizeof word);
            const bool same = word == sameCr || word == sameLf;
            if (!same && word != pairsCr && word != pairsLf)
                break;
            // As many words of the same eight bytes as follow.
            const unsigned char* run = next + 8;
            for (uint64_t following; end - run >= 8 + width; run += 8) {
                memcpy(&following, run, sizeof following);
                if (following != word)
                    break;
            }
            lines += (run - next) / (same ? width : 2 * width);
            next = run;
            if (same) {
                const int last = word == sameCr ? '\r' : '\n';
                const int after = bytes ? *next : ZLV_Utf16Char(source, next);
                if (after == (last == '\r' ? '\n' : '\r'))
                    next += width;
            }
        }
        // One line end at a time, where its partner would be at hand.
        if (end - next < 2 * width)
            break;
        const int c = bytes ? *next : ZLV_Utf16Char(source, next);
        if (c != '\r' && c != '\n')
            break;
        next += width;
        ++lines;
        const int after = bytes ? *next : ZLV_Utf16Char(source, next);
        if (after == (c == '\r' ? '\n' : '\r'))
            next += width;
    }
    source->Next = next;
    return lines;
}
