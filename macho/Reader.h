// The reading every Mach-O reader of ours shares: a piece of the file that
// every read is held to, the ULEB and SLEB numbers and NUL-terminated names
// of dyld's opcode streams, read never past their end, a hexadecimal
// number for a message, and the one error a reader reports: one line
// saying what is wrong and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zlv::macho {

// "0x1f": lower-case digits, no leading zeros.
std::string hex(std::uint64_t value);

// A segment's or section's name: 16 bytes, NUL-terminated only when shorter.
inline std::string name16(const char (&name)[16])
{
    return std::string(name, strnlen(name, sizeof name));
}

// Whether [offset, offset + length) lies within `size` bytes.
inline bool inRange(std::uint64_t size, std::uint64_t offset, std::uint64_t length)
{
    return offset <= size && length <= size - offset;
}

// A piece of a file that every read is held to.
struct Span {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    bool has(std::uint64_t offset, std::uint64_t length) const { return inRange(size, offset, length); }
    template <typename T>
    bool read(std::uint64_t offset, T& out) const
    {
        if (!has(offset, sizeof(T)))
            return false;
        std::memcpy(&out, data + offset, sizeof(T));
        return true;
    }
};

// What went wrong, one line; the first failure is the one kept.
struct Error {
    std::string what;

    // Always false, for `return error.fail(...)`.
    bool fail(const std::string& why)
    {
        if (what.empty())
            what = why;
        return false;
    }
};

// How reading a number or a name ended.
enum class Fault {
    none,
    numberPastEnd,   // the stream ends inside a number
    numberTooLarge,  // a number longer than 64 bits
    namePastEnd,     // no NUL before the stream's end
    unknownOpcode,
};
// The fault in a few words ("number runs past the end").
const char* describe(Fault fault);

// How strictly a ULEB's tenth byte is read: as dyld reads it, where bits
// past the 64th make the number too large, or as the link tools read the
// linker's output, where they are dropped.
enum class Bits { exact, dropped };

// Reads [p, end), never past `end`.
struct Cursor {
    const unsigned char* p;
    const unsigned char* end;

    bool atEnd() const { return p == end; }
    Fault uleb(std::uint64_t& out, Bits bits = Bits::exact);
    Fault sleb(std::int64_t& out);
    // A NUL-terminated name, its bytes left where they are; the cursor
    // steps past its NUL.
    Fault name(const unsigned char*& start, std::size_t& length);
};

}  // namespace zlv::macho
