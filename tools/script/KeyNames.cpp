/*
 * Translates key and modifier names into XPLM codes and flag bits and back, by linear search
 * through two constant tables. Both are filled from one list, included twice with a different
 * macro defined each time, so the list must not guard against a second inclusion. The parse
 * functions fold their input to upper case before comparing and return nullopt for text they
 * cannot read; the text functions go the other way and fall back to numbers for values the list
 * leaves unnamed.
 */
#include "tools/script/KeyNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace zsim {

namespace {

struct Name {
    const char* name;
    int value;
};

const Name kKeys[] = {
#define ZLV_KEY_NAME(name, code) {name, code},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_KEY_NAME
};

const Name kModifiers[] = {
#define ZLV_MODIFIER_NAME(name, bits) {name, bits},
#include "setup/ZLV_KeyNames.def"
#undef ZLV_MODIFIER_NAME
};

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Base 0 lets strtol take decimal, hex and octal, so "0x1F" is 31 and "010" is 8. Anything left
// over fails the whole text: "12a" gives nullopt, not 12.
std::optional<long> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<unsigned char> parseKey(const std::string& text)
{
    const std::string u = upper(text);
    for (const Name& k : kKeys)
        if (u == k.name)
            return static_cast<unsigned char>(k.value);
    // Names were tried first, so a digit that is also a key's name means that key; a leading #
    // keeps it from matching and makes it a code.
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (auto v = number(digits); v && *v >= 0 && *v <= 255)
        return static_cast<unsigned char>(*v);
    return std::nullopt;
}

std::optional<XPLMKeyFlags> parseModifiers(const std::string& text)
{
    if (auto v = number(text); v && *v >= 0)
        return static_cast<XPLMKeyFlags>(*v);
    XPLMKeyFlags flags = 0;
    std::stringstream words(upper(text));
    std::string word;
    // Empty words are skipped, so "" gives no flags and "SHIFT++CONTROL" equals "SHIFT+CONTROL",
    // but one unknown word rejects the whole text.
    while (std::getline(words, word, '+')) {
        if (word.empty())
            continue;
        auto it = std::find_if(std::begin(kModifiers), std::end(kModifiers),
                               [&](const Name& m) { return word == m.name; });
        if (it == std::end(kModifiers))
            return std::nullopt;
        flags |= it->value;
    }
    return flags;
}

std::string keyName(unsigned char code)
{
    // Where two names share a code, the one listed first is returned.
    for (const Name& k : kKeys)
        if (k.value == code)
            return k.name;
    // "0" would read as the digit key.
    return "#" + std::to_string(code);
}

std::string modifierText(XPLMKeyFlags flags)
{
    std::string out;
    XPLMKeyFlags named = 0;
    for (const Name& m : kModifiers) {
        if (flags & m.value) {
            out += out.empty() ? "" : "+";
            out += m.name;
            named |= m.value;
        }
    }
    // Bits no name covered are added as one decimal number, so unnamed bits 64 and 128 together
    // end the text with 192.
    if (XPLMKeyFlags rest = flags & ~named)
        out += (out.empty() ? "" : "+") + std::to_string(rest);
    return out;
}

std::vector<std::string> keyNameList()
{
    std::vector<std::string> out;
    for (const Name& k : kKeys)
        out.push_back(k.name);
    return out;
}

XPLMKeyFlags registeredFlags(XPLMKeyFlags fileFlags)
{
    return (fileFlags & (xplm_DownFlag | xplm_UpFlag)) == 0 ? fileFlags | xplm_DownFlag : fileFlags;
}

const char* firesWhen(XPLMKeyFlags registered)
{
    // Modifier bits are masked off so that the equality tests see only DOWN and UP.
    const XPLMKeyFlags message = registered & (xplm_DownFlag | xplm_UpFlag);
    return message == xplm_DownFlag ? "on press"
           : message == xplm_UpFlag ? "on release"
           : message == 0           ? "on every repeat"
                                    : "never";
}

std::vector<std::string> modifierNameList()
{
    std::vector<std::string> out;
    for (const Name& m : kModifiers)
        out.push_back(m.name);
    return out;
}

std::optional<XPLMKeyFlags> modifierNamed(const std::string& name)
{
    for (const Name& m : kModifiers)
        if (name == m.name)
            return static_cast<XPLMKeyFlags>(m.value);
    return std::nullopt;
}

std::string keyText(unsigned char code, XPLMKeyFlags flags)
{
    const std::string mods = modifierText(flags);
    return keyName(code) + (mods.empty() ? "" : " " + mods);
}

}  // namespace zsim
