// The key and modifier names of the plug-in's setup file, read from the same
// list the plug-in is built from, so scripts and reports speak its words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "XPLMDefs.h"

namespace zsim {

// A key name ("F5", "numpad_ent"), a code 0..255, or "#" and a code.
std::optional<unsigned char> parseKey(const std::string& text);
// Modifier names joined by "+" ("SHIFT+CONTROL") or a number of flag bits.
std::optional<XPLMKeyFlags> parseModifiers(const std::string& text);
// "F5", or "#" and the code when the list has no name for it.
std::string keyName(unsigned char code);
// "SHIFT+CONTROL"; "" for no flags; bits the list has no name for as "+N".
std::string modifierText(XPLMKeyFlags flags);
// A key with its modifiers, as every tool shows a binding or a press:
// "F5 SHIFT+CONTROL", or "F5" alone.
std::string keyText(unsigned char code, XPLMKeyFlags flags);

// The flags the plug-in registers a binding with: the file's, with the down
// flag added when they name neither DOWN nor UP, so that the key's first
// message calls it (items/ZLV_Hotkeys.cpp).
XPLMKeyFlags registeredFlags(XPLMKeyFlags fileFlags);
// Which of a key's messages call a binding registered with these flags:
// "on press" (the down message), "on release" (the up), "never" (DOWN and
// UP together, which no message carries), "on every repeat" (neither).
const char* firesWhen(XPLMKeyFlags registered);

// The key names, and the modifier names, in the list's order.
std::vector<std::string> keyNameList();
std::vector<std::string> modifierNameList();
// The bits of the modifier with exactly this name, as the plug-in compares
// names (upper case, no numbers).
std::optional<XPLMKeyFlags> modifierNamed(const std::string& name);

}  // namespace zsim
