/*
 * Reads a number in two steps: the form is walked by index, and only text that passes goes to a
 * string stream for its value. The walk refuses what the stream might take by itself, such as a
 * leading "+". The words for infinity and not-a-number are answered before it and never reach the
 * stream.
 */
#include "tools/aircraft/DecimalText.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace zsim {

namespace {

bool sameLetters(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
            return false;
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns `i` itself when no digit stands there, which is how the caller tells an empty exponent.
std::size_t digitsFrom(std::string_view text, std::size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

}  // namespace

std::optional<double> decimalFromTextOwn(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view body = text.substr(negative ? 1 : 0);
    const double sign = negative ? -1.0 : 1.0;
    if (sameLetters(body, "inf") || sameLetters(body, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (sameLetters(body, "nan"))
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    // "nan()" passes, as the part between the brackets may be empty.
    if (body.size() > 4 && sameLetters(body.substr(0, 4), "nan(") && body.back() == ')') {
        for (const char c : body.substr(4, body.size() - 5))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return std::nullopt;
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    }

    // [digits][.digits] with a digit somewhere, then e[sign]digits.
    std::size_t i = digitsFrom(body, 0);
    // Counts digits on both sides of the point, so "5." and ".5" pass with one each while "." has
    // none and is refused.
    std::size_t mantissaDigits = i;
    if (i < body.size() && body[i] == '.') {
        const std::size_t after = digitsFrom(body, i + 1);
        mantissaDigits += after - (i + 1);
        i = after;
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-'))
            ++j;
        // An "e" must be followed by digits: "1e" and "1e+" give no value, not 1.
        const std::size_t end = digitsFrom(body, j);
        if (end == j)
            return std::nullopt;
        i = end;
    }
    if (i != body.size())
        return std::nullopt;

    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double v = 0;
    in >> std::noskipws >> v;
    // A number too large for a double, such as "1e999", gives none; infinity comes only from its
    // words above.
    if (in.fail() || std::isinf(v))
        return std::nullopt;
    return v;
}

}  // namespace zsim
