// Whether a file given as a setup file is text at all: an executable or a
// binary file is said so in one line, rather than run through the plug-in
// and reported on, its bytes quoted back to the terminal.
#include <algorithm>

#include "tools/check/Check.h"

namespace zsim {

std::optional<std::string> notTextReason(const std::string& bytes)
{
    auto startsWith = [&](const char* magic, std::size_t size) {
        return bytes.size() >= size && bytes.compare(0, size, magic, size) == 0;
    };
    // Text with its encoding marked is the source's to decode.
    if (startsWith("\xEF\xBB\xBF", 3) || startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2))
        return std::nullopt;
    if (startsWith("\x7F"
                   "ELF",
                   4))
        return std::string("an ELF executable");
    if (startsWith("MZ", 2))
        return std::string("a Windows executable");
    for (const char* magic :
         {"\xFE\xED\xFA\xCE", "\xFE\xED\xFA\xCF", "\xCE\xFA\xED\xFE", "\xCF\xFA\xED\xFE", "\xCA\xFE\xBA\xBE"})
        if (startsWith(magic, 4))
            return std::string("a Mach-O executable");
    // A few odd bytes are a slip in a text file; many are no text at all.
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 65536);
    std::size_t nuls = 0, odd = 0;
    for (std::size_t i = 0; i < sample;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        if (c == 0) {
            ++nuls;
        } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1A) ||
                   c == 0x7F) {
            ++odd;
        } else if (c >= 0x80) {
            length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
            bool good = length > 0 && i + length <= sample;
            for (std::size_t k = 1; good && k < length; ++k)
                good = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
            if (!good) {
                ++odd;
                length = 1;
            }
        }
        i += length;
    }
    if (sample > 0 && nuls * 8 > sample)
        return std::to_string(nuls) + " of its first " + std::to_string(sample) + " bytes are NUL bytes";
    if (sample > 0 && (nuls + odd) * 10 > sample)
        return std::to_string(nuls + odd) + " of its first " + std::to_string(sample) +
               " bytes are no text (control characters, or no UTF-8)";
    return std::nullopt;
}

}  // namespace zsim
