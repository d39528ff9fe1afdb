/*
 * Turns what the plug-in made of a part's hot key and modifier settings into warnings, each with a
 * hint at what was meant where one can be found. The three checks read the binding the host holds
 * for a part in the report and set it beside the setup entry in force for that part. checkKeyName
 * looks at bindings to code 0, checkModifiers reads the modifier text again and compares flags,
 * and checkSharedBindings compares parts with one another. The helpers above them only work out
 * hints, and they go from sure slips to a guess by nearest name. The checks leave the bindings as
 * they are and add warnings through warn.
 */
#include "tools/check/CheckRules.h"

#include <algorithm>
#include <sstream>

#include "tools/script/KeyNames.h"
#include "tools/session/Suggest.h"

namespace zsim {

namespace {

// Words pilots write for a modifier the plug-in names otherwise.
std::optional<std::string> modifierSlip(const std::string& word)
{
    // CONTROL is looked up first, so the hint does not offer a name the plug-in's own list lacks.
    if (word == "CTRL" && modifierNamed("CONTROL"))
        return std::string("CONTROL");
    return std::nullopt;
}

// The modifier a word names, by its own name or a known slip; the
// direction flags are left out, for a pilot writes no key's "UP".
std::optional<std::string> modifierMeant(const std::string& word)
{
    // A name that carries a direction flag gives none at once and is not tried as a slip. DOWN and
    // UP therefore stay out of all the hints built on this function.
    if (const auto bits = modifierNamed(word))
        return (*bits & (xplm_DownFlag | xplm_UpFlag)) == 0 ? std::optional<std::string>(word) : std::nullopt;
    return modifierSlip(word);
}

// Every word modifierMeant takes, the longest first.
std::vector<std::string> modifierWords()
{
    std::vector<std::string> words;
    for (const std::string& name : modifierNameList())
        if (modifierMeant(name))
            words.push_back(name);
    words.push_back("CTRL");
    // The searches below take the first word that fits, so a short name that begins a longer one
    // must come after it. Otherwise the short one would match and leave a tail that fits no name.
    // Names of one length keep the list's order.
    std::stable_sort(words.begin(), words.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return words;
}

// Modifier names written one after the other, as "SHIFT CONTROL" reads
// once the plug-in has removed its blanks: each name, or none.
std::optional<std::vector<std::string>> runOfModifiers(const std::string& text)
{
    // The text is eaten from the left with no going back: "SHIFTCONTROL" gives SHIFT at 0, then
    // CONTROL at 5, and ends at 12. One stretch that fits no word makes the whole result none. An
    // empty text gives an empty list, not none, so callers must look at the size as well.
    const std::vector<std::string> words = modifierWords();
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto word = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
            return text.compare(at, w.size(), w) == 0;
        });
        if (word == words.end())
            return std::nullopt;
        // The meant name is stored but the written word's length is skipped: CTRL goes out as
        // CONTROL and moves on by 4.
        names.push_back(*modifierMeant(*word));
        at += word->size();
    }
    return names;
}

std::string joinedWithPlus(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : "+") + n;
    return out;
}

// The modifier a word that is none was meant to be.
std::string modifierHint(const std::string& word)
{
    if (const auto slip = modifierSlip(word))
        return "did you mean " + *slip + "?";
    // "SHIFT,CTRL" becomes the hint SHIFT+CONTROL. Empty pieces, as from a doubled comma, are
    // passed over, but one piece that is no modifier drops this hint and leaves the word to the
    // tests below.
    if (word.find(',') != std::string::npos) {
        std::vector<std::string> names;
        std::stringstream pieces(word);
        bool all = true;
        for (std::string piece; std::getline(pieces, piece, ',');)
            if (!piece.empty()) {
                const auto m = modifierMeant(piece);
                all = all && m.has_value();
                if (m)
                    names.push_back(*m);
            }
        if (all && !names.empty())
            return "join modifier names with \"+\", not a comma: " + joinedWithPlus(names);
    }
    // A run of a single name has nothing to join, so two or more are asked for.
    if (const auto run = runOfModifiers(word); run && run->size() > 1)
        return "the plug-in removes blanks, so names only a blank apart run together; join them with "
               "\"+\": " +
               joinedWithPlus(*run);
    // Spelling distance comes last because it is the weakest evidence; the tests above know what
    // was written.
    if (const auto nearest = onlyNearestName(word, modifierNameList(), slipEdits(word)))
        return "did you mean " + *nearest + "?";
    return "";
}

}  // namespace

// Code 0 is the sign of a name the plug-in did not know. A part with no binding at all is left to
// checkModifiers and the interval check.
void EntryChecker::checkKeyName(std::size_t part)
{
    const PartView& p = r_.parts[part];
    if (!p.binding || p.binding->key != 0)
        return;
    const FileEntry* hk = inForce(part, SetupField::HotKey);
    // A tab changes the warning's kind and takes the place of the name hint, since the tab is then
    // the reason the name does not match.
    const bool tab = hk && hasTab(hk->value);
    warn(tab ? "tab" : "unknown-key-name", hk ? hk->line : 0, {p.name}, {hk ? hk->key : ""},
         p.name + ": " + (hk ? entryText(*hk) : "its key") +
             (hk && hk->value.empty() ? ""
              : tab ? std::string(" is no key name, for the tab is kept as part of it (") + kTabKept + ")"
                    : " is no key name" + (hk ? keyNameHint(*hk) : std::string())) +
             ": bound to code 0, which no key sends");
}

// Reads the modifier text a second time, the way the plug-in does, to learn which names it knew
// and which flags they ought to give. Parts with no modifier text are passed over.
void EntryChecker::checkModifiers(std::size_t part)
{
    const PartView& p = r_.parts[part];
    const FileEntry* mk = inForce(part, SetupField::HotKeyModifiers);
    if (mk == nullptr || mk->value.empty())
        return;
    if (!p.binding) {
        // The missing hot key's name is built from the stem of the modifier entry, so the message
        // names the setting that belongs beside it.
        const std::string key = setupKey(splitSetupKey(mk->key)->stem, SetupField::HotKey);
        warn("modifiers-without-key", mk->line, {p.name}, {mk->key},
             p.name + ": " + entryText(*mk) + " but no " + key + " is applied" + meantFor(key, mk->line) +
                 ": the part is not bound");
        return;
    }
    // The plug-in splits the text at "+" (blanks are gone by now) and
    // adds the bits of every name it knows, once per mention.
    std::vector<std::string> unknown;
    // Bits are joined with OR here, so a repeated name counts once, while the plug-in adds them.
    // SHIFT+SHIFT gives 1 here and 2, which is ALT, in the plug-in; that difference is what
    // reveals the repeat further down.
    XPLMKeyFlags named = 0;
    std::stringstream tokens(mk->value);
    std::string token;
    while (std::getline(tokens, token, '+')) {
        // "SHIFT++CONTROL" yields an empty token between the signs, which is no unknown name.
        if (token.empty())
            continue;
        if (auto bits = modifierNamed(token))
            named |= *bits;
        else if (std::find(unknown.begin(), unknown.end(), token) == unknown.end())
            unknown.push_back(token);
    }
    const std::string bound = "; bound to " + bindingText(*p.binding);
    std::vector<std::string> unknownShown;
    for (const std::string& u : unknown)
        unknownShown.push_back(shown(u));
    const bool tab = hasTab(mk->value);
    std::string hints;
    // A single unknown name gets its hint bare; with several, each hint starts with the word it
    // belongs to.
    for (const std::string& u : unknown)
        if (const std::string hint = modifierHint(u); !hint.empty())
            hints += (hints.empty() ? "" : "; ") + (unknown.size() == 1 ? hint : shown(u) + ": " + hint);
    // The flags are compared only when every name was known, so a line with an unknown name gets
    // that warning and none about a repeat.
    if (!unknown.empty())
        warn(tab ? "tab" : "unknown-modifier", mk->line, {p.name}, {mk->key},
             p.name + ": " + entryText(*mk) + ": " + joinNames(unknownShown) +
                 (unknown.size() == 1 ? " is no modifier name" : " are no modifier names") +
                 (unknown.size() == 1 ? " and adds nothing" : " and add nothing") +
                 (tab              ? std::string(" (the tab is kept as part of the name: ") + kTabKept + ")"
                  : !hints.empty() ? " (" + hints + ")"
                                   : std::string()) +
                 bound);
    else if (p.binding->flags != registeredFlags(named))
        warn("unknown-modifier", mk->line, {p.name}, {mk->key},
             p.name + ": " + entryText(*mk) + ": a name given twice is added twice, so the flags are " +
                 modifierText(p.binding->flags) + ", not " + modifierText(registeredFlags(named)) + bound);
    // Tested apart from the chain above, so this warning can come on top of either of the others.
    if ((p.binding->flags & (xplm_DownFlag | xplm_UpFlag)) == (xplm_DownFlag | xplm_UpFlag))
        warn("never-fires", mk->line, {p.name}, {mk->key},
             p.name + ": " + entryText(*mk) +
                 ": the simulator sends a key's first message with DOWN and its last with UP, never "
                 "both, so the key never moves the part (DOWN alone: on press; UP alone: on release)" +
                 bound);
}

// Parts are grouped by key code and flags together, so the same key with other modifiers is no
// clash. Code 0 stays out: no key sends it, and checkKeyName has its own warning for it.
void EntryChecker::checkSharedBindings()
{
    std::map<std::pair<int, XPLMKeyFlags>, std::vector<std::size_t>> byKey;
    for (std::size_t part = 0; part < r_.parts.size(); ++part)
        if (const auto& b = r_.parts[part].binding; b && b->key != 0)
            byKey[{b->key, b->flags}].push_back(part);
    for (const auto& [key, parts] : byKey) {
        if (parts.size() < 2)
            continue;
        std::vector<std::string> names, keys, where;
        int line = 0;
        for (std::size_t part : parts) {
            names.push_back(name(part));
            // A part without an entry is still named in the message but adds no key and no line.
            if (const FileEntry* hk = inForce(part, SetupField::HotKey)) {
                keys.push_back(hk->key);
                where.push_back(hk->key + " line " + std::to_string(hk->line));
                line = std::max(line, hk->line);
            }
        }
        warn("shared-binding", line, names, keys,
             joinNames(names) + (names.size() == 2 ? " are both" : " are all") + " bound to " +
                 bindingText(*r_.parts[parts[0]].binding) + " (" + joinNames(where) + "): one press moves " +
                 (names.size() == 2 ? "both" : "all of them"));
    }
}

// The key a name that is none was meant to be: a known slip, a
// modifier written into it ("F5 SHIFT", blanks gone), or the one name
// nearest it.
std::string EntryChecker::keyNameHint(const FileEntry& hk) const
{
    struct Slip {
        const char* written;
        const char* name;
        const char* what;  // the key, where its name does not say
    };
    // A slip counts only on an exact match, and only when the plug-in's key list holds the name it
    // leads to.
    static const Slip kSlips[] = {
        {"ESC", "ESCAPE", nullptr},      {"PAGEUP", "PRIOR", "Page Up"},     {"PGUP", "PRIOR", "Page Up"},
        {"PAGE_UP", "PRIOR", "Page Up"}, {"PAGEDOWN", "NEXT", "Page Down"},  {"PGDN", "NEXT", "Page Down"},
        {"PGDOWN", "NEXT", "Page Down"}, {"PAGE_DOWN", "NEXT", "Page Down"},
    };
    const std::string& value = hk.value;
    const std::vector<std::string> keys = keyNameList();
    auto isKey = [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    for (const Slip& slip : kSlips)
        if (value == slip.written && isKey(slip.name))
            return std::string(" (did you mean ") + slip.name +
                   (slip.what ? std::string(", the plug-in's name for ") + slip.what : std::string()) + "?)";
    // Modifiers taken off either end, with or without a "+".
    std::string rest = value;
    std::vector<std::string> modifiers;
    // Each turn takes one word off and starts again with the longest, until a turn takes nothing.
    // "F5SHIFT" becomes F5 with SHIFT set aside, and the next turn ends the loop.
    for (bool took = true; took && !rest.empty();) {
        took = false;
        for (const std::string& w : modifierWords()) {
            const std::size_t n = w.size();
            // The rest must be longer than the word. That makes rest[n] a valid character and
            // keeps a value that is nothing but a modifier whole, for the test further down.
            if (rest.size() > n && rest.compare(0, n, w) == 0) {
                rest = rest.substr(rest[n] == '+' ? n + 1 : n);
            } else if (rest.size() > n && rest.compare(rest.size() - n, n, w) == 0) {
                rest.resize(rest.size() - n);
                if (!rest.empty() && rest.back() == '+')
                    rest.pop_back();
            } else {
                continue;
            }
            // A name given twice would be added twice (SHIFT+SHIFT is ALT).
            if (std::find(modifiers.begin(), modifiers.end(), *modifierMeant(w)) == modifiers.end())
                modifiers.insert(modifiers.begin(), *modifierMeant(w));
            took = true;
            break;
        }
    }
    const std::string modifiersKey = setupKey(splitSetupKey(hk.key)->stem, SetupField::HotKeyModifiers);
    // What is left must be a real key name, or the split is dropped and the tests below go back to
    // the whole value.
    if (!modifiers.empty() && isKey(rest))
        return " (a modifier goes in its own setting: write " + hk.key + " = " + rest + " and " +
               modifiersKey + " = " + joinedWithPlus(modifiers) + ")";
    // CTRL alone as a hot key ends here and is named as CONTROL, the word the modifier setting
    // takes.
    if (const auto modifier = modifierMeant(value))
        return " (" + *modifier + " is a modifier: it goes in " + modifiersKey + ", and a key here)";
    if (const auto nearest = onlyNearestName(value, keys, slipEdits(value)))
        return " (did you mean " + *nearest + "?)";
    return "";
}

}  // namespace zsim
