// Keys typed in a terminal, as the simulator's virtual keys and flags. A
// terminal sends characters and escape sequences; curses turns the
// sequences its terminal description knows into key codes, and names the
// modified cursor keys it has no code for ("kLFT5" is CONTROL+LEFT). Shifted
// punctuation is read as on a US keyboard ("+" is SHIFT and EQUAL).
#pragma once

#include <optional>
#include <string>

#include "XPLMDefs.h"

namespace zsim {

struct TerminalKey {
    unsigned char key;
    XPLMKeyFlags flags;
};

// `code` as curses' getch() returns it, `name` as its keyname() gives it.
// nullopt for keys the simulator has no virtual key for.
std::optional<TerminalKey> terminalKey(int code, const std::string& name);

}  // namespace zsim
