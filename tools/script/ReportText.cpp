// Words the check and the aircraft's report both write.
#include "tools/script/ReportText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/script/KeyNames.h"

namespace zsim {

std::string secondsText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

long long framesOf(float interval)
{
    return std::max(1LL, std::llround(-double(interval)));
}

std::string bindingText(const Binding& b)
{
    // Code 0 is no key: it is named as a number, its modifiers as any key's.
    const std::string text = keyText(b.key, b.flags);
    return b.key == 0 ? "code 0" + text.substr(keyName(0).size()) : text;
}

// JSON text is UTF-8: a well-formed sequence goes as it stands, with only
// what JSON requires escaped, and the control characters (C1 too), which
// would steer a terminal showing it. A byte that is no UTF-8 (a name in an
// 8-bit code page) has no code point of its own; it goes as the one of the
// same number.
std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = bytes[i];
        const std::size_t length = utf8Length(bytes + i, s.size() - i);
        char esc[8];
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (length == 2 && c == 0xc2 && bytes[i + 1] < 0xa0) {
            std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(bytes[i + 1]));
            out += esc;
        } else if (length == 0 || c < 0x20 || c == 0x7f) {
            std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
            out += esc;
        } else {
            out.append(s, i, length);
        }
        i += length == 0 ? 1 : length;
    }
    return out + "\"";
}

std::string measuredRangeText(double shortest, double longest)
{
    const double middle = (shortest + longest) / 2.0;
    const double step = middle >= 1.0 ? 0.1 : 0.01;
    // A range within 2% is the frames' own jitter: one figure.
    if (longest - shortest <= 0.02 * middle)
        return secondsText(std::round(middle / step) * step);
    // Else the ends outward, so the range holds every session.
    return secondsText(std::floor(shortest / step + 1e-9) * step) + "-" +
           secondsText(std::ceil(longest / step - 1e-9) * step);
}

}  // namespace zsim
