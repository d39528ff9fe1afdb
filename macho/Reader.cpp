#include "macho/Reader.h"

#include <algorithm>

namespace zlv::macho {

std::string hex(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + out;
}

const char* describe(Fault fault)
{
    switch (fault) {
    case Fault::none: return "no fault";
    case Fault::numberPastEnd: return "number runs past the end";
    case Fault::numberTooLarge: return "number too large";
    case Fault::namePastEnd: return "name runs past the end";
    case Fault::unknownOpcode: return "unknown opcode";
    }
    return "unknown fault";
}

Fault Cursor::uleb(std::uint64_t& out, Bits bits)
{
    out = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (p == end)
            return Fault::numberPastEnd;
        const unsigned char byte = *p++;
        if (shift >= 64 || (bits == Bits::exact && shift == 63 && (byte & 0x7E) != 0))
            return Fault::numberTooLarge;
        out |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return Fault::none;
    }
}

Fault Cursor::sleb(std::int64_t& out)
{
    std::uint64_t value = 0;
    unsigned shift = 0;
    unsigned char byte = 0;
    do {
        if (p == end)
            return Fault::numberPastEnd;
        if (shift >= 64)
            return Fault::numberTooLarge;
        byte = *p++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40))
        value |= ~std::uint64_t{0} << shift;
    out = static_cast<std::int64_t>(value);
    return Fault::none;
}

Fault Cursor::name(const unsigned char*& start, std::size_t& length)
{
    const unsigned char* nul = std::find(p, end, 0);
    if (nul == end)
        return Fault::namePastEnd;
    start = p;
    length = static_cast<std::size_t>(nul - p);
    p = nul + 1;
    return Fault::none;
}

}  // namespace zlv::macho
