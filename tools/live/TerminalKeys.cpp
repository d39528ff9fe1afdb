/*
 * Turns one key read through curses into a virtual key with modifier flags. terminalKey tries the
 * plain characters first, then control characters, function keys and curses' own key codes, and
 * last the key's name; the first match decides. The tables hold key names instead of key codes,
 * and named() resolves those through parseKey, so the script's key names and the typed keys share
 * one vocabulary. Nothing is kept between calls.
 */
#include "tools/live/TerminalKeys.h"

#include <curses.h>

#include <cctype>
#include <cstring>

#include "tools/script/KeyNames.h"

namespace zsim {

namespace {

// The host's flag bits; terminals number their modifiers the same way, one
// above: xterm's "5" in "\e[1;5D" is 1 + CONTROL.
constexpr XPLMKeyFlags kShift = 1, kAlt = 2, kControl = 4;

// Only the key comes from parseKey; the modifiers are the caller's. A name parseKey does not know
// gives nullopt, which terminalKey passes on as a key with no counterpart.
std::optional<TerminalKey> named(const char* name, XPLMKeyFlags flags = 0)
{
    auto key = parseKey(name);
    if (!key)
        return std::nullopt;
    return TerminalKey{*key, flags};
}

struct Char {
    char c;
    const char* name;
    XPLMKeyFlags flags;
};

// Letters and digits are missing here because terminalKey has returned for them before it searches
// this table. A shifted character names the key it sits on: '+' becomes EQUAL with SHIFT.
const Char kChars[] = {
    {' ', "SPACE", 0},       {'=', "EQUAL", 0},          {'-', "MINUS", 0},          {'[', "LBRACE", 0},
    {']', "RBRACE", 0},      {'\'', "QUOTE", 0},         {';', "SEMICOLON", 0},      {'\\', "BACKSLASH", 0},
    {',', "COMMA", 0},       {'/', "SLASH", 0},          {'.', "PERIOD", 0},         {'`', "BACKQUOTE", 0},
    {'+', "EQUAL", kShift},  {'_', "MINUS", kShift},     {'{', "LBRACE", kShift},    {'}', "RBRACE", kShift},
    {'"', "QUOTE", kShift},  {':', "SEMICOLON", kShift}, {'|', "BACKSLASH", kShift}, {'<', "COMMA", kShift},
    {'>', "PERIOD", kShift}, {'?', "SLASH", kShift},     {'~', "BACKQUOTE", kShift}, {'!', "1", kShift},
    {'@', "2", kShift},      {'#', "3", kShift},         {'$', "4", kShift},         {'%', "5", kShift},
    {'^', "6", kShift},      {'&', "7", kShift},         {'*', "8", kShift},         {'(', "9", kShift},
    {')', "0", kShift},
};

struct CursesKey {
    int code;
    const char* name;
    XPLMKeyFlags flags;
};

// KEY_SR and KEY_SF are curses' scroll-backward and scroll-forward keys, read here as SHIFT with
// the up and down arrows.
const CursesKey kCursesKeys[] = {
    {KEY_UP, "UP", 0},
    {KEY_DOWN, "DOWN", 0},
    {KEY_LEFT, "LEFT", 0},
    {KEY_RIGHT, "RIGHT", 0},
    {KEY_SR, "UP", kShift},
    {KEY_SF, "DOWN", kShift},
    {KEY_SLEFT, "LEFT", kShift},
    {KEY_SRIGHT, "RIGHT", kShift},
    {KEY_HOME, "HOME", 0},
    {KEY_END, "END", 0},
    {KEY_PPAGE, "PRIOR", 0},
    {KEY_NPAGE, "NEXT", 0},
    {KEY_IC, "INSERT", 0},
    {KEY_DC, "DELETE", 0},
    {KEY_SHOME, "HOME", kShift},
    {KEY_SEND, "END", kShift},
    {KEY_SPREVIOUS, "PRIOR", kShift},
    {KEY_SNEXT, "NEXT", kShift},
    {KEY_SIC, "INSERT", kShift},
    {KEY_SDC, "DELETE", kShift},
    {KEY_BACKSPACE, "BACK", 0},
    {KEY_ENTER, "NUMPAD_ENT", 0},
    {KEY_BTAB, "TAB", kShift},
    {KEY_HELP, "HELP", 0},
    {KEY_PRINT, "PRINT", 0},
    {KEY_SELECT, "SELECT", 0},
    {KEY_CLEAR, "CLEAR", 0},
};

// The modified cursor keys terminal descriptions name but curses has no
// code for: "kLFT5" is LEFT with xterm's modifier 5.
struct Extended {
    // Without the modifier digit, which terminalKey reads from the character after it.
    const char* prefix;
    const char* name;
};

const Extended kExtended[] = {
    {"kUP", "UP"},   {"kDN", "DOWN"},   {"kLFT", "LEFT"}, {"kRIT", "RIGHT"}, {"kHOM", "HOME"},
    {"kEND", "END"}, {"kPRV", "PRIOR"}, {"kNXT", "NEXT"}, {"kIC", "INSERT"}, {"kDC", "DELETE"},
};

}  // namespace

std::optional<TerminalKey> terminalKey(int code, const std::string& name)
{
    // Both cases give the upper-case code, and only the flag tells them apart: 'a' is 65 with no
    // flags, 'A' is 65 with SHIFT.
    if (code >= 'a' && code <= 'z')
        return TerminalKey{static_cast<unsigned char>(std::toupper(code)), 0};
    if (code >= 'A' && code <= 'Z')
        return TerminalKey{static_cast<unsigned char>(code), kShift};
    if (code >= '0' && code <= '9')
        return TerminalKey{static_cast<unsigned char>(code), 0};
    for (const Char& c : kChars)
        if (code == static_cast<unsigned char>(c.c))
            return named(c.name, c.flags);

    // Control characters. Tab, Enter, Escape and Backspace are the keys
    // themselves; the rest are CONTROL with the key that sends them.
    switch (code) {
    // Codes 8, 9, 10 and 13 also lie in the 1 to 26 range below, so they must be caught first;
    // otherwise Tab would come out as CONTROL+I.
    case '\t': return named("TAB");
    case '\n':
    case '\r': return named("RETURN");
    case 27: return named("ESCAPE");
    case 8:
    case 127: return named("BACK");
    case 0: return named("SPACE", kControl);
    case 28: return named("BACKSLASH", kControl);
    case 29: return named("RBRACE", kControl);
    case 30: return named("6", kControl);
    case 31: return named("MINUS", kControl);
    default: break;
    }
    // Code 3 gives 'A' + 2, so CONTROL+C.
    if (code >= 1 && code <= 26)
        return TerminalKey{static_cast<unsigned char>('A' + code - 1), kControl};

    // Function keys: terminals send the modified ones as further numbers,
    // twelve apiece: F13 is SHIFT+F1, F25 CONTROL+F1, F37 both, F49 ALT.
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        // Counted from zero, so F13 is 12: 12 % 12 + 1 names F1 and 12 / 12 picks SHIFT. F60 gives
        // 59 / 12 = 4, the last entry of kByDozen, so a higher bound above needs a longer table.
        const int n = code - KEY_F0 - 1;
        static const XPLMKeyFlags kByDozen[] = {0, kShift, kControl, kShift | kControl, kAlt};
        return named(("F" + std::to_string(n % 12 + 1)).c_str(), kByDozen[n / 12]);
    }
    for (const CursesKey& k : kCursesKeys)
        if (code == k.code)
            return named(k.name, k.flags);

    for (const Extended& e : kExtended) {
        const std::size_t length = std::strlen(e.prefix);
        // Exactly one character may follow the prefix. Taking '1' from it leaves the flag bits:
        // "kLFT5" gives 4, CONTROL, and '8' gives 7, all three modifiers.
        if (name.size() == length + 1 && name.compare(0, length, e.prefix) == 0 && name[length] >= '2' &&
            name[length] <= '8')
            return named(e.name, static_cast<XPLMKeyFlags>(name[length] - '1'));
    }
    return std::nullopt;
}

}  // namespace zsim
