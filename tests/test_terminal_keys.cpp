// What a key typed in a terminal becomes for the host: curses' codes and
// key names, turned into the simulator's virtual keys and flags.
#include "tools/live/TerminalKeys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tools/script/KeyNames.h"

namespace {

// Feeds pairs of a curses code and a key name to terminalKey and compares the simulator key and
// flags that come back. Each row of kCases becomes one test; a row whose key is nullptr expects no
// key at all. Key and flags are compared as text, through keyName and modifierText, so the
// expected columns must be spelled the way those functions spell them.
struct KeyCase {
    const char* what;
    int code;
    const char* name;  // keyname(), for the keys only it tells apart
    const char* key;   // nullptr: no simulator key
    const char* modifiers;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, ReachTheHostAsTheSimulatorsKey)
{
    const KeyCase& c = GetParam();
    const std::optional<zsim::TerminalKey> k = zsim::terminalKey(c.code, c.name);
    if (c.key == nullptr) {
        // The message is evaluated only when the expectation fails, and then k holds a value, so
        // k->key can be read here.
        EXPECT_FALSE(k.has_value()) << zsim::keyName(k->key);
        return;
    }
    // ASSERT, not EXPECT: the next two lines dereference k, so the test has to end here if it is
    // empty.
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(zsim::keyName(k->key), c.key);
    EXPECT_EQ(zsim::modifierText(k->flags), c.modifiers);
}

// Function keys run in blocks of twelve, one block for each set of modifiers: KEY_F(21) is 21 - 12
// = F9 with SHIFT, KEY_F(48) is 48 - 36 = F12 with SHIFT+CONTROL. Codes above KEY_MAX match no
// curses constant, so in those rows the name alone decides.
const KeyCase kCases[] = {
    {"lower_letter", 'f', "f", "F", ""},
    {"upper_letter_is_shifted", 'F', "F", "F", "SHIFT"},
    {"digit", '7', "7", "7", ""},
    {"control_letter", 11, "^K", "K", "CONTROL"},
    {"tab", '\t', "^I", "TAB", ""},
    {"enter", '\r', "^M", "RETURN", ""},
    {"line_feed", '\n', "^J", "RETURN", ""},
    {"backspace_as_delete", 127, "^?", "BACK", ""},
    {"escape", 27, "^[", "ESCAPE", ""},
    {"space", ' ', " ", "SPACE", ""},
    {"control_space", 0, "^@", "SPACE", "CONTROL"},
    {"punctuation", '/', "/", "SLASH", ""},
    {"shifted_punctuation", '?', "?", "SLASH", "SHIFT"},
    {"shifted_digit", '(', "(", "9", "SHIFT"},
    {"plus_is_shifted_equal", '+', "+", "EQUAL", "SHIFT"},
    {"function_key", KEY_F(5), "KEY_F(5)", "F5", ""},
    {"function_key_twelve", KEY_F(12), "KEY_F(12)", "F12", ""},
    {"shifted_function_key", KEY_F(21), "KEY_F(21)", "F9", "SHIFT"},
    {"control_function_key", KEY_F(25), "KEY_F(25)", "F1", "CONTROL"},
    {"shift_control_function_key", KEY_F(48), "KEY_F(48)", "F12", "SHIFT+CONTROL"},
    {"alt_function_key", KEY_F(53), "KEY_F(53)", "F5", "ALT"},
    {"arrow", KEY_LEFT, "KEY_LEFT", "LEFT", ""},
    {"shifted_arrow", KEY_SR, "KEY_SR", "UP", "SHIFT"},
    {"control_arrow_by_name", KEY_MAX + 40, "kLFT5", "LEFT", "CONTROL"},
    {"shift_alt_control_home_by_name", KEY_MAX + 41, "kHOM8", "HOME", "SHIFT+ALT+CONTROL"},
    {"page_down", KEY_NPAGE, "KEY_NPAGE", "NEXT", ""},
    {"shift_delete", KEY_SDC, "KEY_SDC", "DELETE", "SHIFT"},
    {"back_tab", KEY_BTAB, "KEY_BTAB", "TAB", "SHIFT"},
    {"keypad_enter", KEY_ENTER, "KEY_ENTER", "NUMPAD_ENT", ""},
    {"a_mouse_event_is_no_key", KEY_MOUSE, "KEY_MOUSE", nullptr, ""},
    {"an_unknown_extended_name", KEY_MAX + 42, "kxIN", nullptr, ""},
    {"a_modifier_number_terminals_do_not_send", KEY_MAX + 43, "kLFT9", nullptr, ""},
    {"high_bytes_are_no_keys", 0xe9, "M-i", nullptr, ""},
};

// The what column becomes the test's name, so it may hold only letters, digits and underscores,
// and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Keys, TerminalKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
